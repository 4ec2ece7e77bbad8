// The match actions of the scripted driver: the lobby's selection of the next match and the debug
// tools' formation change.
#include "app/MatchScript.h"

#include <charconv>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/World.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "lobby/RibbonText.h"
#include "match/gameScene.h"
#include "realtime/MGSocket.h"
#include "realtime/MiniGame.h"
#include "tools/playdriver/PlayDriver.h"

namespace app {

namespace {

// Registers the script actions that select a match, change its formation, steer the play driver,
// drop the realtime link and log the ribbon. Each action is a pair: a check that sees only the
// arguments, and a function that runs it. Both return an empty string for success and a reason
// otherwise. The running half validates the arguments again and then looks at live state, such as
// a running match or an open link. Both halves use the same parsers, so they agree on what a word
// means.
constexpr const char* kDriverObject = "PlayDriver";

// FormationByName compares these names exactly, case included, before it tries the word as a
// number. A mask without a name here can still be given as a number.
constexpr std::pair<const char*, std::int64_t> kFormations[] = {
    {"FORMATION0", Gameplay::FORMATION::FORMATION0},
    {"FORMATION1", Gameplay::FORMATION::FORMATION1},
    {"FORMATION2", Gameplay::FORMATION::FORMATION2},
    {"FORMATION3", Gameplay::FORMATION::FORMATION3},
    {"FORMATION4", Gameplay::FORMATION::FORMATION4},
    {"FORMATION_PG_1", Gameplay::FORMATION::FORMATION_PG_1},
    {"FORMATION_FULL_SET", Gameplay::FORMATION::FORMATION_FULL_SET},
};

// True only when the entire text is a number in the given base. A leading minus is accepted, so
// callers test the sign themselves. On false, out may already hold a partial result ("12x" stores
// 12) and must not be used. Base 16 expects the digits without "0x".
bool Whole(std::string_view text, std::int64_t& out, int base) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc() && end == text.data() + text.size();
}

// Mode ids the room table knows: freestyle, classic one against one, classic four players.
bool KnownMode(const std::string& id) { return id == "1" || id == "2" || id == "4"; }

// The arguments are positional, so a later one can be given only with all those before it: a room
// code needs a mode and a room id. The first fault found is the one reported.
std::string CheckMatch(const engine::ScriptAction& action) {
    if (action.args.empty() || action.args.size() > 4)
        return "match needs a type and an optional mode, room id and room code";
    if (!MatchTypeByName(action.args[0])) return "match: no match type '" + action.args[0] + "'";
    if (action.args.size() > 1 && !KnownMode(action.args[1]))
        return "match: no mode id '" + action.args[1] + "' (1, 2 or 4)";
    std::int64_t room = 0;
    if (action.args.size() > 2 && (!Whole(action.args[2], room, 10) || room < 0))
        return "match: the room id must be a whole number, not '" + action.args[2] + "'";
    // A private table's code as the room cards make them: the mode's digit and a number, 6 or 7 digits.
    std::int64_t code = 0;
    // The length counts characters, not digits, so the sign needs its own test: "-12345" has six
    // characters and parses, and is refused for being negative.
    if (action.args.size() > 3 &&
        (action.args[3].size() < 6 || action.args[3].size() > 7 || !Whole(action.args[3], code, 10) || code < 0))
        return "match: the room code must be 6 or 7 digits, not '" + action.args[3] + "'";
    return {};
}

// "both" is the two seats of a one-against-one table; seat numbers name seats (0 bottom, 1 top,
// 2 left, 3 right); "off" plays none.
// A trailing "rest <milliseconds>" is no seat: see DriverRest.
std::size_t DriverSeatWords(const engine::ScriptAction& action) {
    // For "bottom rest 1200" n is 3 and the word before the last is "rest", so one seat word
    // remains. "bottom rest" has no such pair; both words count as seats and DriverSeats refuses
    // them.
    const std::size_t n = action.args.size();
    return n >= 2 && action.args[n - 2] == "rest" ? n - 2 : n;
}

// The driver's rest before the pull and the fire, in milliseconds (at most a minute); 0 when none is given.
std::optional<std::int64_t> DriverRest(const engine::ScriptAction& action) {
    // Equal counts mean that no rest was given. That 0 is a valid result, unlike nullopt for a bad
    // number, so callers must test the optional and not its value.
    if (DriverSeatWords(action) == action.args.size()) return 0;
    std::int64_t ms = -1;
    if (!Whole(action.args.back(), ms, 10) || ms < 0 || ms > 60000) return std::nullopt;
    return ms;
}

// Nothing means that the words are wrong, while an empty list is the valid answer for "off".
// Callers have to keep the two apart.
std::optional<std::vector<std::int32_t>> DriverSeats(const engine::ScriptAction& action) {
    const std::size_t words = DriverSeatWords(action);
    // The names count only when they stand alone: "both 2" goes on to the number loop and fails
    // there. A single number such as "2" matches no name and also goes on, giving seat 2.
    if (words == 1) {
        const std::string& word = action.args[0];
        if (word == "both") return std::vector<std::int32_t>{0, 1};
        if (word == "bottom") return std::vector<std::int32_t>{0};
        if (word == "top") return std::vector<std::int32_t>{1};
        if (word == "off") return std::vector<std::int32_t>{};
    }
    std::vector<std::int32_t> seats;
    for (std::size_t i = 0; i < words; ++i) {
        const std::string& word = action.args[i];
        std::int64_t seat = -1;
        if (!Whole(word, seat, 10) || seat < 0 || seat > 3) return std::nullopt;
        seats.push_back(static_cast<std::int32_t>(seat));
    }
    // Reached with no seat words at all, as in "driver rest 1200", where the rest pair uses up
    // both arguments.
    if (seats.empty()) return std::nullopt;
    return seats;
}

std::string CheckDriver(const engine::ScriptAction& action) {
    if (!DriverSeats(action)) return "driver needs both, bottom, top, off or seat numbers from 0 to 3";
    if (!DriverRest(action)) return "driver: the rest must be 0 to 60000 milliseconds";
    return {};
}

std::string CheckFormation(const engine::ScriptAction& action) {
    if (action.args.size() != 1) return "formation needs one formation name or mask";
    if (!FormationByName(action.args[0])) return "formation: no formation '" + action.args[0] + "'";
    return {};
}

// The watchdog's reconnect delay, in milliseconds: at most an hour.
std::optional<std::int32_t> DisconnectDelay(const engine::ScriptAction& action) {
    std::int64_t delay = -1;
    if (action.args.size() != 1 || !Whole(action.args[0], delay, 10) || delay < 0 || delay > 3600000)
        return std::nullopt;
    // The limit of 3600000 checked above keeps this narrowing to 32 bits exact.
    return static_cast<std::int32_t>(delay);
}

std::string CheckDisconnect(const engine::ScriptAction& action) {
    return DisconnectDelay(action) ? std::string()
                                   : "disconnect needs the reconnect delay in milliseconds (0 to 3600000)";
}

std::string CheckRibbon(const engine::ScriptAction& action) {
    return action.args.empty() ? std::string() : "ribbon takes no arguments";
}

}  // namespace

std::optional<Gameplay::GAMEPLAY_TYPE> MatchTypeByName(const std::string& word) {
    const int count = static_cast<int>(Gameplay::GAMEPLAY_TYPE::GAMEPLAY_MAX);
    std::int64_t number = -1;
    // A word that is wholly a number is settled here and never compared with the names.
    // GAMEPLAY_MAX itself is out of range, as valid numbers end at count - 1.
    if (Whole(word, number, 10)) {
        if (number < 0 || number >= count) return std::nullopt;
        return static_cast<Gameplay::GAMEPLAY_TYPE>(number);
    }
    for (int i = 0; i < count; ++i) {
        auto type = static_cast<Gameplay::GAMEPLAY_TYPE>(i);
        if (Gameplay::TypeName(type) == word) return type;
    }
    return std::nullopt;
}

std::optional<std::int64_t> FormationByName(const std::string& word) {
    for (const auto& [name, mask] : kFormations)
        if (word == name) return mask;
    std::int64_t mask = -1;
    // The prefix is cut off before parsing because from_chars does not take it: "0x7F" becomes
    // "7F" in base 16, which is 127. A bare "0x" is too short to count as hexadecimal and fails as
    // a decimal.
    const bool hex = word.size() > 2 && (word.rfind("0x", 0) == 0 || word.rfind("0X", 0) == 0);
    if (!(hex ? Whole(std::string_view(word).substr(2), mask, 16) : Whole(word, mask, 10))) return std::nullopt;
    if (mask < 0 || mask > Gameplay::FORMATION::FORMATION_FULL_SET) return std::nullopt;
    return mask;
}

void RegisterMatchActions(engine::ScriptDriver& driver) {
    driver.RegisterAction(
        "match",
        [](const engine::ScriptAction& action) -> std::string {
            // A passed check is what makes dereferencing MatchTypeByName's result below valid.
            if (std::string why = CheckMatch(action); !why.empty()) return why;
            if (!engine::SceneManager::HasScene("gameScene")) return "match: there is no scene gameScene";
            // What a room card of the lobby does: the selection, then the scene.
            gameScene::SetGamePlayType(*MatchTypeByName(action.args[0]),
                                       action.args.size() > 3 ? action.args[3] : Globals::DEFAULT_ROOM_CODE);
            // The ids are handed on as the script wrote them: CheckMatch parses the room id only
            // to judge it, so "007" stays "007".
            gameScene::SetModeId(action.args.size() > 1 ? action.args[1] : "2");
            gameScene::SetRoomId(action.args.size() > 2 ? action.args[2] : "0");
            Utils::LoadScene("gameScene", false, false);
            return {};
        },
        CheckMatch);
    driver.RegisterAction(
        "formation",
        [](const engine::ScriptAction& action) -> std::string {
            // Both the mask lookup below and the use of args[0] depend on this check having
            // passed.
            if (std::string why = CheckFormation(action); !why.empty()) return why;
            Gameplay* match = Gameplay::GetInstance();
            if (!match) return "formation: no match is running";
            // As the debug tools change it: the solver takes the mask, then the board is laid anew.
            match->SetFormation(*FormationByName(action.args[0]));
            match->ResetGameBoard();
            engine::Log::Info("Script line " + std::to_string(action.line) + ": formation " + action.args[0]);
            return {};
        },
        CheckFormation);
    driver.RegisterAction(
        "driver",
        [](const engine::ScriptAction& action) -> std::string {
            auto seats = DriverSeats(action);
            auto rest = DriverRest(action);
            // CheckDriver is called only for its message. It uses the same two parsers, so it
            // cannot return the empty string, which would count as success, when either result is
            // missing.
            if (!seats || !rest) return CheckDriver(action);
            // One driver kept across scene loads follows whichever match is live.
            engine::GameObject* holder = engine::FindInWorld(kDriverObject, false);
            // Only the first driver line creates the object. Later lines find it by name and just
            // set new seats and a new rest, so a second PlayDriver never starts beside the first.
            if (!holder) {
                holder = &engine::GameObject::Create(kDriverObject);
                engine::GameObject::DontDestroyOnLoad(holder);
                holder->AddComponent<playdriver::PlayDriver>();
            }
            auto* play = holder->GetComponent<playdriver::PlayDriver>();
            play->SetSeats(*seats);
            // The script gives milliseconds and SetRest gets a thousandth of that: 1200 becomes
            // 1.2. Dividing as double keeps the fraction.
            play->SetRest(static_cast<double>(*rest) / 1000.0);
            std::string names;
            for (auto seat : *seats) names += " " + std::to_string(seat);
            engine::Log::Info("Script line " + std::to_string(action.line) + ": the play driver plays seats" +
                              (names.empty() ? " none" : names) +
                              (*rest > 0 ? ", resting " + std::to_string(*rest) + " ms before the pull and the fire"
                                         : std::string()));
            return {};
        },
        CheckDriver);
    driver.RegisterAction(
        "disconnect",
        [](const engine::ScriptAction& action) -> std::string {
            auto delay = DisconnectDelay(action);
            if (!delay) return CheckDisconnect(action);
            auto game = Globals::GetMg();
            // The order matters: each test guards the dereference in the next.
            if (!game || !game->mgSocket || !game->mgSocket->ws().IsOpen())
                return "disconnect: the realtime link is not open";
            // What the in-game debug tool does: a lost link that comes back only after the delay.
            game->SimulateBadDisconnect(*delay);
            engine::Log::Info("Script line " + std::to_string(action.line) +
                              ": the realtime link drops and reconnects after " + std::to_string(*delay) + " ms");
            return {};
        },
        CheckDisconnect);
    driver.RegisterAction(
        "ribbon",
        [](const engine::ScriptAction& action) -> std::string {
            if (std::string why = CheckRibbon(action); !why.empty()) return why;
            // A run in another process reads the ribbon from the log, hidden as well as shown.
            const RibbonText* ribbon = RibbonText::instance;
            const std::string line = "Script line " + std::to_string(action.line) + ": ";
            // No ribbon, a ribbon not showing and an empty message are all logged as hidden. The
            // action succeeds in each case, so a reader of the log finds exactly one of two lines.
            if (ribbon && ribbon->IsShowing() && !ribbon->message.empty())
                engine::Log::Info(line + "the ribbon shows \"" + ribbon->message + "\"");
            else
                engine::Log::Info(line + "the ribbon is hidden");
            return {};
        },
        CheckRibbon);
}

}  // namespace app
