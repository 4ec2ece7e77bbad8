// The checked-in run scripts of scripts/, played by the built client with back-to-back frames
// against the stand-in servers on loopback (a free port of their own, so runs never meet): each
// road ends by itself with status 0 and its log shows the steps it promises.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/devserver/BackendRoutes.h"
#include "tools/devserver/ContentRoutes.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/GameServer.h"
#include "tools/devserver/Rendezvous.h"

namespace {

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Outcome {
    int status = -1;
    std::string output;
    bool Shows(const std::string& text) const { return output.find(text) != std::string::npos; }
    // Where text first shows in the log, or npos.
    std::size_t At(const std::string& text, std::size_t from = 0) const { return output.find(text, from); }
    std::size_t Count(const std::string& text) const {
        std::size_t n = 0;
        for (auto at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
        return n;
    }
};

// The command's whole output and exit status (-1 when it did not exit, or could not start).
Outcome RunCommand(const std::string& command) {
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 4096> buffer{};
    while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) outcome.output.append(buffer.data(), n);
    const int raw = pclose(pipe);
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return outcome;
}

// scripts/run-online.script plays two games (the second after play again); each has one winner and
// one loser, though either client may win either game.
void ExpectOneWinnerPerGame(const Outcome& first, const Outcome& second, std::size_t games) {
    EXPECT_EQ(first.Count("bz-client : Show Ribbon - You Won") + second.Count("bz-client : Show Ribbon - You Won"),
              games);
    EXPECT_EQ(
        first.Count("bz-client : Show Ribbon - Opponent Won") + second.Count("bz-client : Show Ribbon - Opponent Won"),
        games);
    for (const Outcome* run : {&first, &second})
        EXPECT_EQ(
            run->Count("bz-client : Show Ribbon - You Won") + run->Count("bz-client : Show Ribbon - Opponent Won"),
            games);
}

// The lobby end of scripts/run-online.script, in its log: the first game's silver chest in slot 1
// priced at 18 gems, opened card by card (250 coins, two cards still hidden, the puck card, "Comet"
// with 5 fragments, "Tap to Exit") and the 18 gems gone from the top bar, every action done.
void ExpectTheFirstChestOpenedCardByCard(const Outcome& run) {
    const std::string popup = "Canvas/PopupController/PopupChestUnlock/Panel/";
    const std::string cards = "Canvas/PopupController/ChestPanel/ChestRewardManager/";
    std::size_t at = 0;
    for (const std::string& shown :
         {popup + "ChestName shows \"Silver Chest\"", popup + "GemButton/Amount shows \"18\"",
          cards + "CardHolder/RewardCard0/Amount shows \"250\"", cards + "CardCountBG/CardAmount shows \"2\"",
          cards + "CardHolder/PuckCard/EquipmentName shows ",
          cards + "CardHolder/StrickerCard/EquipmentName shows \"Comet\"",
          cards + "CardHolder/StrickerCard/FragmentHolder/FragmentAmountText shows \"x 5\"",
          cards + "TapToOpen shows \"Tap to Exit\"", std::string("TopPanel/GemInfo/GemText shows \"32\"")}) {
        at = run.At(shown, at);
        ASSERT_NE(at, std::string::npos) << shown << "\n" << run.output;
    }
    EXPECT_TRUE(run.Shows(" actions performed, 0 failed")) << run.output;
}

// In the stand-in's records of the two players: each paid 18 gems for a gem unlock and opened the
// first game's chest (slot 1; the rare card went to "Comet"), and the second game's is still held.
void ExpectEachPlayerOpenedOneChest(devserver::BackendRoutes& backend, const std::set<std::string>& pids) {
    const auto newPlayer = nlohmann::json::parse(ReadText(devserver::BackendRoutes::DefaultDataFile()))["newPlayer"];
    const std::int64_t gems = newPlayer["economy"]["gems"].get<std::int64_t>();
    const std::int64_t fragments = newPlayer["equipment"]["Comet"]["fragments"].get<std::int64_t>();
    ASSERT_EQ(pids.size(), 2u);
    for (const std::string& pid : pids) {
        SCOPED_TRACE(pid);
        auto player = backend.players().find(pid);
        ASSERT_TRUE(player);
        EXPECT_EQ(player->profile["economy"].value("gems", std::int64_t{-1}), gems - 18);
        EXPECT_EQ(player->profile["equipment"]["Comet"].value("fragments", std::int64_t{-1}), fragments + 5);
        const nlohmann::json& chests = player->profile["chests"];
        ASSERT_TRUE(chests.is_object());
        ASSERT_EQ(chests.size(), 1u) << chests.dump();
        EXPECT_EQ(chests.begin()->value("slotId", 0), 2) << chests.dump();
    }
}

class RunScript : public ::testing::Test {
  protected:
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brinzel-run-script-" + std::to_string(::getpid()));
    devserver::DevServer server;
    std::unique_ptr<devserver::BackendRoutes> backend;
    std::unique_ptr<devserver::ContentRoutes> content;
    devserver::Rendezvous rendezvous;
    // A fixture of its own may serve other data (set before SetUp).
    devserver::BackendOptions backendOptions;

    void SetUp() override {
        std::filesystem::create_directories(folder / "data");
        backend = std::make_unique<devserver::BackendRoutes>(server, backendOptions);
        content = std::make_unique<devserver::ContentRoutes>(server, devserver::ContentOptions{});
        server.start();
        rendezvous.start(server.port());
        // The packaged settings, pointed at this server.
        std::string settings = ReadText(BRINZEL_SOURCE_DIR "/assets/twsdk/twsdkconfig/config");
        const std::string packaged = "http://127.0.0.1:18080";
        const std::string base = server.baseUrl();
        for (auto at = settings.find(packaged); at != std::string::npos; at = settings.find(packaged, at))
            settings.replace(at, packaged.size(), base), at += base.size();
        std::ofstream(folder / "settings.json") << settings;
    }
    void TearDown() override {
        rendezvous.stop();
        server.stop();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // A script of the test's own, after the guest road to the lobby.
    std::string Write(const std::string& afterLobby) {
        const auto file = folder / "test.script";
        std::ofstream(file) << "1 wait 1200 object Canvas/LoginView/AndroidView/GuestButton\n"
                               "1 press Canvas/LoginView/AndroidView/GuestButton\n"
                               "10 dialog 1\n"
                               "10 wait 1200 scene lobbyScene\n"
                            << afterLobby;
        return file.string();
    }

    // The client on a fresh player, bounded in game time by frames and in wall time by timeout.
    // A script named without a folder is one of scripts/.
    Outcome Play(const std::string& script, std::int64_t frames, const std::string& extra = "") {
        const std::string file =
            script.find('/') == std::string::npos ? std::string(BRINZEL_SOURCE_DIR "/scripts/") + script : script;
        const std::string command = "timeout 180 " + Quote(BRINZEL_APP_PATH) + " --data-dir " +
                                    Quote((folder / "data").string()) + " --assets " +
                                    Quote(BRINZEL_SOURCE_DIR "/assets") + " --config " +
                                    Quote((folder / "settings.json").string()) + " --fixed-step --frames " +
                                    std::to_string(frames) + " --script " + Quote(file) + " " + extra + " 2>&1";
        return RunCommand(command);
    }
};

// The long two-client runs come in two forms each (rendezvous answering or silent, a way of joining,
// a kind of table); each form is its own test, so each stays within one test's time bound.
template <class Fixture>
class Twice : public Fixture, public ::testing::WithParamInterface<bool> {};
using RunScriptTwice = Twice<RunScript>;
INSTANTIATE_TEST_SUITE_P(BothForms, RunScriptTwice, ::testing::Bool());

TEST_F(RunScript, TheGuestRoadReachesTheLobby) {
    Outcome run = Play("run-guest.script", 3600);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Shows("login suceeded.")) << run.output;
    EXPECT_TRUE(run.Shows("Script: reached lobbyScene")) << run.output;
}

// The frames a wait of the script took, from its "waited N frames" line; -1 when absent.
int WaitedFrames(const Outcome& run, const std::string& what) {
    for (std::size_t at = run.At("waited "); at != std::string::npos; at = run.At("waited ", at + 1)) {
        const std::size_t end = run.output.find('\n', at);
        const std::string line = run.output.substr(at, end - at);
        if (line.find(" for " + what) == std::string::npos) continue;
        return std::stoi(line.substr(7));
    }
    return -1;
}

bool Won(const Outcome& run) {
    return run.Shows("Show Ribbon - Player 1 Won") || run.Shows("Show Ribbon - Player 2 Won");
}

// 60 frames a second: 120 frames are the result ribbon's 2 s.
constexpr int kRibbonFrames = 120;
// An hour of game time at 60 frames a second, far beyond any match the driver plays.
constexpr std::int64_t kMatchFrames = 216000;

TEST_F(RunScript, TheOfflineRoadPlaysBothSeatsOfAFullBoardToTheResult) {
    Outcome run = Play("run-offline.script", kMatchFrames + 5000);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Shows("Script: reached lobbyScene") || run.Shows("for scene lobbyScene")) << run.output;
    EXPECT_TRUE(run.Shows("Selected GamePlay - OFFLINE")) << run.output;
    EXPECT_TRUE(run.Shows("Show Ribbon - Player 1's Turn")) << run.output;
    // Both seats played through the board's touches, each turn in the log.
    EXPECT_TRUE(run.Shows("PlayDriver: seat 0 shoots")) << run.output;
    EXPECT_TRUE(run.Shows("PlayDriver: seat 1 shoots")) << run.output;
    EXPECT_TRUE(Won(run)) << run.output;
    // The popup opens once the ribbon's 2 s are over, not before.
    EXPECT_GE(WaitedFrames(run, "object Canvas/PopupController/PopupResult"), kRibbonFrames) << run.output;
    EXPECT_TRUE(run.Shows("Script: 12 actions performed, 0 failed")) << run.output;
}

TEST_F(RunScript, TheBotRoadPlaysTheBottomSeatAgainstTheBotToTheResult) {
    Outcome run = Play("run-bot.script", kMatchFrames + 5000);
    ASSERT_EQ(run.status, 0) << run.output;
    // Splash, login, lobby, the match, every turn of both seats and the result, in that order.
    std::size_t at = 0;
    for (const char* step :
         {"bz-client : Splash", R"(buttons 0 "Login using Facebook" 1 "Continue as Guest")",
          R"(answered: button 1 "Continue as Guest")", "login suceeded.", "for scene lobbyScene",
          "for object Canvas/PopupController/PopupOfflineModes/BotButton", "Selected GamePlay - OFFLINE_BOT",
          "PlayDriver: seat 0 shoots", "Bot state changed to SHOOT"}) {
        at = run.At(step, at);
        ASSERT_NE(at, std::string::npos) << step << "\n" << run.output;
    }
    EXPECT_TRUE(run.Shows("Show Ribbon - You Won") || run.Shows("Show Ribbon - Opponent Won")) << run.output;
    EXPECT_GE(WaitedFrames(run, "object Canvas/PopupController/PopupResult"), kRibbonFrames) << run.output;
    EXPECT_TRUE(run.Shows("Script: 12 actions performed, 0 failed")) << run.output;
}

TEST_F(RunScript, ASmallFormationPlaysToItsResultAndPlayAgainStartsANewGame) {
    Outcome run = Play(Write("1 match OFFLINE\n"
                             "1 wait 600 log Show Ribbon - Player 1's Turn\n"
                             "1 formation FORMATION3\n"
                             "1 driver both\n"
                             "1 wait 216000 log Show Ribbon - Player 1 Won|Show Ribbon - Player 2 Won\n"
                             "1 wait 600 object Canvas/PopupController/PopupResult\n"
                             "1 press Canvas/PopupController/PopupResult/PlayAgainButton\n"
                             "1 wait 600 log Show Ribbon - Player 1's Turn\n"
                             "1 quit\n"),
                       kMatchFrames + 5000);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Shows("Script line 7: formation FORMATION3")) << run.output;
    EXPECT_TRUE(Won(run)) << run.output;
    EXPECT_GE(WaitedFrames(run, "object Canvas/PopupController/PopupResult"), kRibbonFrames) << run.output;
    // Seven coins: the driver names none of the others in its shots.
    for (const char* coin : {"at c7 ", "at c12 ", "at c18 "}) EXPECT_FALSE(run.Shows(coin)) << coin;
    // Play again: a new game from the first player's turn, after the result.
    const std::size_t result = run.At(" Won\n");
    ASSERT_NE(result, std::string::npos);
    EXPECT_NE(run.At("Show Ribbon - Player 1's Turn", result), std::string::npos) << run.output;
    EXPECT_TRUE(run.Shows("Script: 13 actions performed, 0 failed")) << run.output;
}

TEST_F(RunScript, TheBackKeyInTheLobbyAsksToQuitCancelClosesTheQuestionAndExitEndsTheRun) {
    // Two hours of game time: far beyond the road, which ends by itself through "Exit".
    Outcome run = Play("run-quit-dialog.script", 432000);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::size_t lobby = run.At("for scene lobbyScene");
    ASSERT_NE(lobby, std::string::npos) << run.output;
    // The question opened twice: after the first back key, and again after "Cancel" closed it.
    const std::size_t first = run.At("for object Canvas/PopupController/PopupGeneric", lobby);
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_NE(run.At("for object Canvas/PopupController/PopupGeneric", first + 1), std::string::npos) << run.output;
    EXPECT_TRUE(run.Shows("Script: 10 actions performed, 0 failed")) << run.output;
}

TEST_F(RunScript, TheSettingsRoadOpensTheSettingsPageSavesTheMusicSwitchOnceAndReturnsHome) {
    Outcome run = Play("run-settings.script", 7200);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::size_t lobby = run.At("for scene lobbyScene");
    ASSERT_NE(lobby, std::string::npos) << run.output;
    const std::size_t page =
        run.At("LobbySettingsViewHolder/LobbySettingsView/SettingsHolder/TopPanel/MusicToggle", lobby);
    ASSERT_NE(page, std::string::npos) << run.output;
    EXPECT_NE(run.At("for object LobbyCanvas/LobbyBottomHUD/MainScrollView/Content/HomeViewHolder", page),
              std::string::npos)
        << run.output;
    // The packaged backend address ends with "/", so the client asks for "//methodCall".
    int saves = 0;
    for (const auto& request : server.requests()) {
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        if (request.path.ends_with("/methodCall") && body.is_object() && body.value("method", "") == "preferenceUpdate")
            ++saves;
    }
    EXPECT_EQ(saves, 1) << run.output;
    EXPECT_TRUE(run.Shows("Script: 10 actions performed, 0 failed")) << run.output;
}

TEST_F(RunScript, TheEquipmentRoadUpgradesAStrikerUnlocksAnotherAndEquipsTheFirstAgain) {
    Outcome run = Play("run-equipment.script", 7200);
    ASSERT_EQ(run.status, 0) << run.output;
    std::size_t at = run.At("for scene lobbyScene");
    for (const char* step : {"Striker upgraded: default_striker to level 2", "Striker upgraded: Comet to level 1",
                             "Striker equipped: default_striker"}) {
        at = run.At(step, at);
        ASSERT_NE(at, std::string::npos) << step << "\n" << run.output;
    }
    std::vector<std::string> upgraded;
    std::string equipped;
    for (const auto& request : server.requests()) {
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        if (!request.path.ends_with("/methodCall") || !body.is_object()) continue;
        if (body.value("method", "") == "upgradeStriker") upgraded.push_back(body["payload"].value("strikerId", ""));
        if (body.value("method", "") == "preferenceUpdate")
            equipped = body["payload"]["preference"].value("strikerID", "");
    }
    EXPECT_EQ(upgraded, (std::vector<std::string>{"default_striker", "Comet"})) << run.output;
    EXPECT_EQ(equipped, "default_striker") << run.output;
    EXPECT_TRUE(run.Shows("Script: 21 actions performed, 0 failed")) << run.output;
}

TEST_F(RunScript, ARoadWhoseMatchNeverEndsStopsAtItsBoundWithStatusOne) {
    // Nobody plays the seats, so no result comes: the wait runs out and stops the run at once.
    Outcome run = Play(Write("1 match OFFLINE\n"
                             "1 wait 600 log Show Ribbon - Player 1's Turn\n"
                             "1 wait 300 log Show Ribbon - Player 1 Won|Show Ribbon - Player 2 Won\n"
                             "1 quit\n"),
                       kMatchFrames);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(
        run.Shows("waited 300 frames (5.00 s) for a log line with Show Ribbon - Player 1 Won|Show Ribbon - "
                  "Player 2 Won; it did not come, so the script stops here"))
        << run.output;
    EXPECT_TRUE(run.Shows("Script: 1 actions never ran")) << run.output;
}

// The lines a replay must repeat: the coins Rush drops, the driver's shots and the levels cleared.
std::vector<std::string> ReplayLines(const Outcome& run) {
    std::vector<std::string> lines;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);) {
        if (line.find("Rush level ") != std::string::npos || line.find("PlayDriver: seat ") != std::string::npos ||
            line.find("Show Ribbon - You Won") != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

// The first line of a run names its seed: "Random seed N (...)"; nothing when it does not.
std::optional<std::string> SeedOf(const Outcome& run) {
    const std::string start = "[info] Random seed ";
    if (run.output.rfind(start, 0) != 0) return std::nullopt;
    const std::size_t end = run.output.find(' ', start.size());
    return run.output.substr(start.size(), end - start.size());
}

TEST_F(RunScript, ASeededRushRoadReplaysItsCoinsShotsAndLevelsAndAnyRunNamesItsSeed) {
    const auto fresh = [&](const std::string& extra) {
        std::filesystem::remove_all(folder / "data");
        std::filesystem::create_directories(folder / "data");
        return Play("run-rush.script", kMatchFrames, extra);
    };
    const Outcome first = fresh("--seed 7");
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(SeedOf(first), "7") << first.output;
    const std::vector<std::string> lines = ReplayLines(first);
    // Three levels cleared, each with the coins it dropped.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("Show Ribbon - You Won") != std::string::npos; }),
              3)
        << first.output;
    EXPECT_NE(first.At("Rush level 1 drops c3 at ("), std::string::npos) << first.output;
    EXPECT_NE(first.At("PlayDriver: seat 0 shoots at "), std::string::npos) << first.output;

    const Outcome again = fresh("--seed 7");
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(ReplayLines(again), lines);

    // Unseeded, the run names the seed it drew, and that seed plays it again.
    const Outcome drawn = fresh("");
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    const auto seed = SeedOf(drawn);
    ASSERT_TRUE(seed) << drawn.output;
    EXPECT_NE(ReplayLines(drawn), lines) << "seed " << *seed;
    const Outcome replay = fresh("--seed " + *seed);
    ASSERT_EQ(replay.status, 0) << replay.output;
    EXPECT_EQ(SeedOf(replay), seed);
    EXPECT_EQ(ReplayLines(replay), ReplayLines(drawn));
}

// Two clients, each a new guest on the paced clock, play the online road against one stand-in: from
// the lobby's classic play button and the room card their 5000 coins scroll to (the second room,
// fee 500) they meet at one table and each shows the other's name; the stand-in's end knob gives one
// the win and the other the loss; both play again and meet in a second room, which ends the same
// way; the backend's records hold both fees and both winnings.
TEST_F(RunScript, TwoClientsMeetOnlineAndTheEndKnobGivesOneTheWinAndTheOtherTheLoss) {
    devserver::GameServerOptions options;
    options.pathPrefix = devserver::GameServer::PathOfRoot(backend->loadData().value("gsRoot", ""));
    options.otherChestType = "SILVER";  // as make run's stand-in: both players open a chest
    devserver::GameServer game(server, backend->players(), options);
    const std::string script = BRINZEL_SOURCE_DIR "/scripts/run-online.script";
    auto play = [&](const std::string& name, Outcome& outcome) {
        const auto data = folder / name;
        std::filesystem::create_directories(data);
        const std::string command = "timeout 240 " + Quote(BRINZEL_APP_PATH) + " --data-dir " + Quote(data.string()) +
                                    " --assets " + Quote(BRINZEL_SOURCE_DIR "/assets") + " --config " +
                                    Quote((folder / "settings.json").string()) + " --seconds 200 --script " +
                                    Quote(script) + " 2>&1";
        outcome = RunCommand(command);
    };
    Outcome first, second;
    std::thread a([&] { play("data-a", first); });
    std::thread b([&] { play("data-b", second); });

    // The end knob, once the table started: the first seated player wins.
    nlohmann::json start;
    const bool started = game.waitForFrame(
        [&](const devserver::GameFrame& f) {
            if (f.direction != devserver::GameFrame::Direction::Out || !f.json.is_object() ||
                f.json.value("type", "") != "SGameStartMg")
                return false;
            start = f.json;
            return true;
        },
        std::chrono::seconds(150));
    std::string winner, loser;
    if (started) {
        winner = start["playerDisplayInfo"][0]["pid"].get<std::string>();
        loser = start["playerDisplayInfo"][1]["pid"].get<std::string>();
        // Both clients see the start before the room ends.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        game.endGame(start["roomId"].get<std::string>(), winner);
    }
    // Both play again: the rematch starts a second room with the same players, which the knob
    // ends too, won by the same player.
    nlohmann::json rematch;
    const bool restarted = started && game.waitForFrame(
                                          [&](const devserver::GameFrame& f) {
                                              if (f.direction != devserver::GameFrame::Direction::Out ||
                                                  !f.json.is_object() || f.json.value("type", "") != "SGameStartMg" ||
                                                  f.json.value("roomId", "") == start["roomId"])
                                                  return false;
                                              rematch = f.json;
                                              return true;
                                          },
                                          std::chrono::seconds(150));
    if (restarted) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        game.endGame(rematch["roomId"].get<std::string>(), winner);
    }
    a.join();
    b.join();
    ASSERT_TRUE(started) << first.output << second.output;
    ASSERT_TRUE(restarted) << first.output << second.output;
    std::set<std::string> players;
    for (const auto& player : rematch["playerDisplayInfo"]) players.insert(player["pid"].get<std::string>());
    EXPECT_EQ(players, (std::set<std::string>{winner, loser}));
    // The first to press asked for the rematch; the other saw it on the result screen.
    EXPECT_TRUE(first.Shows("Show tooltip1 - Let\u2019s play again") ||
                second.Shows("Show tooltip1 - Let\u2019s play again"));
    for (const Outcome* run : {&first, &second}) {
        EXPECT_EQ(run->status, 0) << run->output;
        EXPECT_TRUE(run->Shows("Selected GamePlay - ONLINE_PLAY")) << run->output;
        EXPECT_TRUE(run->Shows("Room for 5000 coins: card 1")) << run->output;
        EXPECT_TRUE(run->Shows("Bet Place for - 2 : 2")) << run->output;
    }
    // Which run was whom: its own join line names its pid.
    const Outcome& won = first.Shows("My pid " + winner) ? first : second;
    const Outcome& lost = &won == &first ? second : first;
    EXPECT_TRUE(won.Shows("My pid " + winner)) << won.output;
    EXPECT_TRUE(lost.Shows("My pid " + loser)) << lost.output;
    EXPECT_TRUE(won.Shows("Set sdkPlayer for pid " + loser + " , name : ")) << won.output;
    EXPECT_TRUE(lost.Shows("Set sdkPlayer for pid " + winner + " , name : ")) << lost.output;
    EXPECT_TRUE(won.Shows("Show Ribbon - You Won")) << won.output;
    EXPECT_TRUE(lost.Shows("Show Ribbon - Opponent Won")) << lost.output;

    const std::int64_t bet = 500;
    auto coins = [&](const std::string& pid) {
        auto player = backend->players().find(pid);
        return player ? player->profile["economy"].value("coins", std::int64_t{-1}) : std::int64_t{-1};
    };
    const auto newPlayer = nlohmann::json::parse(ReadText(devserver::BackendRoutes::DefaultDataFile()));
    const std::int64_t initial = newPlayer["newPlayer"]["economy"]["coins"].get<std::int64_t>();
    // Two games: the fee twice, the winnings twice to the winner; the opened chest's coins to both.
    const std::int64_t chest = 250;
    EXPECT_EQ(coins(loser), initial - 2 * bet + chest);
    EXPECT_EQ(coins(winner), initial - 2 * bet + 2 * 2 * bet + chest);
    for (const Outcome* run : {&first, &second}) ExpectTheFirstChestOpenedCardByCard(*run);
    ExpectEachPlayerOpenedOneChest(*backend, {winner, loser});
}

TEST_F(RunScript, TheShopRoadBuysAPileOfGemsAndTheCounterWalksToTheBackendsTotal) {
    Outcome run = Play("run-shop.script", 7200, "--store-answer paid");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Shows(" actions performed, 0 failed")) << run.output;
    std::string pid;
    int payments = 0;
    for (const auto& request : server.requests()) {
        if (!request.path.ends_with("/processPayment")) continue;
        ++payments;
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        if (body.is_object()) pid = body.value("pid", "");
        EXPECT_EQ(body.value("productId", ""), "brinzel.dev.gems.100");
    }
    ASSERT_EQ(payments, 1) << run.output;
    auto player = backend->players().find(pid);
    ASSERT_TRUE(player) << run.output;
    const std::int64_t total = player->profile["economy"]["gems"];
    const std::string counter = "LobbyCanvas/LobbyMainHUD/TopPanel/GemInfo/GemText shows ";
    const std::size_t before = run.At(counter + "\"" + std::to_string(total - 100) + "\"");
    ASSERT_NE(before, std::string::npos) << run.output;
    const std::size_t popup =
        run.At("PaymentSuccessfulPopup/Message shows \"You have successfully purchased Pile of Gems\"", before);
    ASSERT_NE(popup, std::string::npos) << run.output;
    EXPECT_NE(run.At("PaymentSuccessfulPopup/Amount shows \"100 Gems\"", popup), std::string::npos) << run.output;
    EXPECT_NE(run.At(counter + "\"" + std::to_string(total) + "\"", popup), std::string::npos) << run.output;
}

// Two clients play a whole online match on the paced clock, the play driver on each own seat, until
// the stand-in's turn limit ends the room: every turn both boards end on the same checksum, the
// server takes exactly one fire per turn, no checksum fails, and one client wins as the other loses.
// Again with the rendezvous silent: every input goes over the server, a continuous move or aim at
// most once per 1.2 s.
TEST_P(RunScriptTwice, TwoClientsPlayAWholeOnlineMatchWithEqualChecksumsEveryTurn) {
    {
        const bool silent = GetParam();
        SCOPED_TRACE(silent ? "rendezvous silent" : "rendezvous answering");
        rendezvous.setSilent(silent);
        devserver::GameServerOptions options;
        options.pathPrefix = devserver::GameServer::PathOfRoot(backend->loadData().value("gsRoot", ""));
        options.turnLimit = 6;
        options.recordLimit = 100000;
        options.otherChestType = "SILVER";
        devserver::GameServer game(server, backend->players(), options);
        const std::string script = BRINZEL_SOURCE_DIR "/scripts/run-online.script";
        auto play = [&](const std::string& name, Outcome& outcome) {
            const auto data = folder / name;
            std::filesystem::create_directories(data);
            const std::string command = "timeout 300 " + Quote(BRINZEL_APP_PATH) + " --data-dir " +
                                        Quote(data.string()) + " --assets " + Quote(BRINZEL_SOURCE_DIR "/assets") +
                                        " --config " + Quote((folder / "settings.json").string()) +
                                        " --seconds 280 --script " + Quote(script) + " 2>&1";
            outcome = RunCommand(command);
        };
        const std::string tag = silent ? "silent" : "paired";
        Outcome first, second;
        std::thread a([&] { play("data-a-" + tag, first); });
        std::thread b([&] { play("data-b-" + tag, second); });
        a.join();
        b.join();
        if (const char* keep = getenv("ONLINE_RUN_LOGS")) {
            std::ofstream(std::string(keep) + "-" + tag + "-a.log") << first.output;
            std::ofstream(std::string(keep) + "-" + tag + "-b.log") << second.output;
        }
        for (const Outcome* run : {&first, &second}) EXPECT_EQ(run->status, 0) << run->output;
        ExpectOneWinnerPerGame(first, second, 2);
        for (const Outcome* run : {&first, &second}) {
            EXPECT_FALSE(run->Shows("Checksum failure")) << run->output;
            EXPECT_FALSE(run->Shows("Show Ribbon - Waiting for Opponent")) << run->output;
            EXPECT_FALSE(run->Shows("Timer expired for")) << run->output;
        }

        // checksums[room, turn][pid]; fires[room, turn]; the send times of each pid's continuous
        // inputs. The script plays two games (the second after play again), each room from turn 1.
        using TurnOfRoom = std::pair<std::string, std::int64_t>;
        std::map<TurnOfRoom, std::map<std::string, std::string>> checksums;
        std::map<TurnOfRoom, int> fires;
        std::map<std::string, std::vector<std::int64_t>> continuous;
        for (const auto& frame : game.frames()) {
            if (!frame.json.is_object()) continue;
            const std::string type = frame.json.value("type", "");
            if (frame.direction == devserver::GameFrame::Direction::Out) {
                EXPECT_NE(type, "SCoinChecksumFailure");
                continue;
            }
            const TurnOfRoom key{frame.json.value("roomId", ""), frame.json.value("turnCntr", -1)};
            if (type == "CCoinChecksum") checksums[key][frame.pid] = frame.json.value("checksum", "");
            if (type != "CIssueInput") continue;
            const int input = frame.json["attribute"].value("typeofinput", -1);
            if (input == 6) fires[key] += 1;
            if (input == 4 || input == 5) continuous[frame.pid].push_back(frame.json.value("sendTime", 0LL));
        }
        ASSERT_EQ(checksums.size(), 12u);
        for (const auto& [key, byPid] : checksums) {
            SCOPED_TRACE(key.first + " turn " + std::to_string(key.second));
            ASSERT_EQ(byPid.size(), 2u);
            EXPECT_EQ(byPid.begin()->second, byPid.rbegin()->second);
            EXPECT_EQ(fires[key], 1);
        }
        if (silent) {
            for (const auto& [pid, times] : continuous)
                for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 1200) << pid;
        }
        // After the two games each opens its first chest in the lobby.
        for (const Outcome* run : {&first, &second}) ExpectTheFirstChestOpenedCardByCard(*run);
        std::set<std::string> pids;
        for (const auto& [key, byPid] : checksums)
            for (const auto& [pid, checksum] : byPid) pids.insert(pid);
        ExpectEachPlayerOpenedOneChest(*backend, pids);
    }
}

// The turn player's link drops right after its fire: it reconnects into the same turn, sends that
// fire again and then its checksum, shows "Reconnecting" once, and the match goes on to its result.
TEST_F(RunScript, ATurnPlayerDroppedAfterItsFireResendsTheFireThenTheChecksumAndPlaysOn) {
    devserver::GameServerOptions options;
    options.pathPrefix = devserver::GameServer::PathOfRoot(backend->loadData().value("gsRoot", ""));
    options.turnLimit = 4;
    options.recordLimit = 100000;
    options.otherChestType = "SILVER";  // the road ends on each player's chest
    devserver::GameServer game(server, backend->players(), options);
    const std::string script = BRINZEL_SOURCE_DIR "/scripts/run-online.script";
    auto play = [&](const std::string& name, Outcome& outcome) {
        const auto data = folder / name;
        std::filesystem::create_directories(data);
        const std::string command = "timeout 300 " + Quote(BRINZEL_APP_PATH) + " --data-dir " + Quote(data.string()) +
                                    " --assets " + Quote(BRINZEL_SOURCE_DIR "/assets") + " --config " +
                                    Quote((folder / "settings.json").string()) + " --seconds 280 --script " +
                                    Quote(script) + " 2>&1";
        outcome = RunCommand(command);
    };
    Outcome first, second;
    std::thread a([&] { play("data-a", first); });
    std::thread b([&] { play("data-b", second); });
    std::string dropped;
    std::int64_t turn = -1;
    const bool fired = game.waitForFrame(
        [&](const devserver::GameFrame& f) {
            if (f.direction != devserver::GameFrame::Direction::In || !f.json.is_object() ||
                f.json.value("type", "") != "CIssueInput" || f.json["attribute"].value("typeofinput", -1) != 6)
                return false;
            dropped = f.pid;
            turn = f.json.value("turnCntr", -1);
            return true;
        },
        std::chrono::seconds(150));
    if (fired) game.dropSocket(dropped);
    a.join();
    b.join();
    ASSERT_TRUE(fired) << first.output << second.output;
    for (const Outcome* run : {&first, &second}) EXPECT_EQ(run->status, 0) << run->output;
    const Outcome& own = first.Shows("My pid " + dropped) ? first : second;
    std::size_t shown = 0;
    for (auto at = own.At("Show Ribbon - Reconnecting"); at != std::string::npos;
         at = own.At("Show Ribbon - Reconnecting", at + 1))
        ++shown;
    EXPECT_EQ(shown, 1u) << own.output;
    EXPECT_TRUE(own.Shows("Reconnection state : My turn")) << own.output;
    EXPECT_TRUE(own.Shows("Reconnection : Sending pending shoot msg")) << own.output;

    // After its reconnect request: the turn's fire, then the turn's checksum.
    std::vector<std::string> after;
    bool reconnected = false;
    for (const auto& frame : game.frames()) {
        if (frame.direction != devserver::GameFrame::Direction::In || frame.pid != dropped || !frame.json.is_object())
            continue;
        const std::string type = frame.json.value("type", "");
        if (type == "CGetReconnectMg") reconnected = true;
        if (!reconnected || frame.json.value("turnCntr", -2) != turn) continue;
        if (type == "CCoinChecksum" || (type == "CIssueInput" && frame.json["attribute"].value("typeofinput", -1) == 6))
            after.push_back(type);
    }
    ASSERT_TRUE(reconnected);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), "CIssueInput");
    EXPECT_NE(std::find(after.begin(), after.end(), "CCoinChecksum"), after.end());
    ExpectOneWinnerPerGame(first, second, 2);
}

// The game server restarts mid-match (a new one on the same port, which holds no room): both clients
// reconnect into an expired room, show the dialog of a game lost to the connection and go back to the
// lobby by its button.
TEST_F(RunScript, AGameServerRestartMidMatchEndsTheGameOnBothClientsWithTheDialog) {
    devserver::GameServerOptions options;
    options.pathPrefix = devserver::GameServer::PathOfRoot(backend->loadData().value("gsRoot", ""));
    options.recordLimit = 100000;
    auto game = std::make_unique<devserver::GameServer>(server, backend->players(), options);
    const std::string script = Write(
        "1 match ONLINE_PLAY 2 1\n"
        "1 wait 60s log OnRoomStart\n"
        "1 driver bottom\n"
        "1 wait 120s log Room expired, show error and exit to lobby\n"
        "1 wait 10s object Canvas/PopupController/PopupGeneric\n"
        "30 press Canvas/PopupController/PopupGeneric/Panel/SinglePositiveButton\n"
        "31 wait 30s scene lobbyScene\n"
        "1 quit\n");
    auto play = [&](const std::string& name, Outcome& outcome) {
        const auto data = folder / name;
        std::filesystem::create_directories(data);
        const std::string command = "timeout 300 " + Quote(BRINZEL_APP_PATH) + " --data-dir " + Quote(data.string()) +
                                    " --assets " + Quote(BRINZEL_SOURCE_DIR "/assets") + " --config " +
                                    Quote((folder / "settings.json").string()) + " --seconds 280 --script " +
                                    Quote(script) + " 2>&1";
        outcome = RunCommand(command);
    };
    Outcome first, second;
    std::thread a([&] { play("data-a", first); });
    std::thread b([&] { play("data-b", second); });
    // The first turn's checksum is in: the match is under way.
    const bool playing = game->waitForFrame(
        [](const devserver::GameFrame& f) {
            return f.direction == devserver::GameFrame::Direction::In && f.json.is_object() &&
                   f.json.value("type", "") == "CCoinChecksum";
        },
        std::chrono::seconds(150));
    game.reset();
    game = std::make_unique<devserver::GameServer>(server, backend->players(), options);
    a.join();
    b.join();
    ASSERT_TRUE(playing) << first.output << second.output;
    for (const Outcome* run : {&first, &second}) {
        EXPECT_EQ(run->status, 0) << run->output;
        EXPECT_TRUE(run->Shows("Room expired, show error and exit to lobby")) << run->output;
        // The dialog's button took it to the lobby.
        EXPECT_TRUE(run->Shows("Script line 11: waited")) << run->output;
    }
}

// Forced checksum failures on the first turn's player: its first failure rearranges its board to the
// server's layout and sends a "CheckFail" checksum, the second in the same turn shows the dialog,
// whose only button takes it to the lobby; the other client is left the winner.
TEST_F(RunScript, TwoChecksumFailuresInATurnRearrangeOnceThenShowTheDialogAndLeaveToTheLobby) {
    devserver::GameServerOptions options;
    options.pathPrefix = devserver::GameServer::PathOfRoot(backend->loadData().value("gsRoot", ""));
    options.recordLimit = 100000;
    devserver::GameServer game(server, backend->players(), options);
    const std::string failing = Write(
        "1 match ONLINE_PLAY 2 2\n"
        "1 wait 60s log OnRoomStart\n"
        "1 driver bottom\n"
        "1 wait 120s log Checksum failure\n"
        "1 wait 60s log Checksum failure\n"
        "30 press Canvas/PopupController/PopupGeneric/Panel/SinglePositiveButton\n"
        "31 wait 30s scene lobbyScene\n"
        "1 quit\n");
    auto play = [&](const std::string& name, const std::string& script, Outcome& outcome) {
        const auto data = folder / name;
        std::filesystem::create_directories(data);
        const std::string command = "timeout 300 " + Quote(BRINZEL_APP_PATH) + " --data-dir " + Quote(data.string()) +
                                    " --assets " + Quote(BRINZEL_SOURCE_DIR "/assets") + " --config " +
                                    Quote((folder / "settings.json").string()) + " --seconds 280 --script " +
                                    Quote(script) + " 2>&1";
        outcome = RunCommand(command);
    };
    // The failing client joins first, so it sits first in play order and has the first turn. It asks
    // for the room the other client's lobby picks for its coins, so both meet at one table.
    Outcome first, second;
    std::thread a([&] { play("data-a", failing, first); });
    std::string pid;
    const bool joined = game.waitForFrame(
        [&](const devserver::GameFrame& f) {
            if (f.direction != devserver::GameFrame::Direction::In || !f.json.is_object() ||
                f.json.value("type", "") != "CJoinRoomMg")
                return false;
            pid = f.pid;
            return true;
        },
        std::chrono::seconds(150));
    if (joined) game.forceChecksumFailure(pid, 2);
    std::thread b([&] { play("data-b", BRINZEL_SOURCE_DIR "/scripts/run-online.script", second); });
    a.join();
    b.join();
    ASSERT_TRUE(joined) << first.output;
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_TRUE(first.Shows("Script line 11: waited")) << first.output;
    EXPECT_TRUE(second.Shows("Show Ribbon - You Won")) << second.output;
    // The turn-end checksum and one "CheckFail" checksum after the first failure.
    int sent = 0;
    for (const auto& frame : game.frames())
        if (frame.direction == devserver::GameFrame::Direction::In && frame.pid == pid && frame.json.is_object() &&
            frame.json.value("type", "") == "CCoinChecksum" && frame.json.value("turnCntr", -1) == 1)
            ++sent;
    EXPECT_EQ(sent, 2);
}

// Back in the lobby after a match (one against the bot, left at once), the queue shows the feedback
// popup of the stand-in's variant 2; its close sends the texts, and the queue runs on to its end.
TEST_F(RunScript, BackInTheLobbyAfterAMatchTheFeedbackPopupShowsClosesAndTheQueueMovesOn) {
    Outcome run = Play("run-feedback.script", 20000);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::size_t match = run.At("Show Ribbon - Player 1's Turn");
    ASSERT_NE(match, std::string::npos) << run.output;
    const std::size_t back = run.At("for scene lobbyScene", match);
    ASSERT_NE(back, std::string::npos) << run.output;
    const std::size_t shown = run.At("for object Canvas/PopupController/PopupFeedback", back);
    ASSERT_NE(shown, std::string::npos) << run.output;
    EXPECT_NE(run.At("Trying to execute: 0", shown), std::string::npos) << run.output;
    int feedback = 0;
    for (const auto& request : server.requests()) {
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        if (request.path.ends_with("/methodCall") && body.is_object() &&
            body.value("method", "") == "savePlayerFeedback")
            ++feedback;
    }
    EXPECT_EQ(feedback, 1) << run.output;
}

// A client run whose log is read while it plays, so a test can act on what it shows.
class LiveRun {
  public:
    explicit LiveRun(const std::string& command) : reader_([this, command] { Read(command); }) {}
    ~LiveRun() {
        if (reader_.joinable()) reader_.join();
    }
    LiveRun(const LiveRun&) = delete;
    LiveRun& operator=(const LiveRun&) = delete;

    // The first whole log line holding text; waits for it at most bound (wall time), or until the
    // run ends without it.
    std::optional<std::string> Line(const std::string& text, std::chrono::seconds bound) {
        std::unique_lock lock(mutex_);
        std::optional<std::string> line;
        changed_.wait_for(lock, bound, [&] {
            const std::size_t at = outcome_.output.find(text);
            const std::size_t end = at == std::string::npos ? at : outcome_.output.find('\n', at);
            if (end != std::string::npos) {
                const std::size_t start = outcome_.output.rfind('\n', at);
                const std::size_t from = start == std::string::npos ? 0 : start + 1;
                line = outcome_.output.substr(from, end - from);
                return true;
            }
            return done_;
        });
        return line;
    }
    Outcome Finish() {
        if (reader_.joinable()) reader_.join();
        return outcome_;
    }

  private:
    void Read(const std::string& command) {
        FILE* pipe = popen(command.c_str(), "r");
        int raw = -1;
        if (pipe) {
            std::array<char, 4096> buffer{};
            // read() hands over what the client wrote so far; fread would wait for a full buffer.
            for (ssize_t n; (n = ::read(fileno(pipe), buffer.data(), buffer.size())) > 0;) {
                std::lock_guard lock(mutex_);
                outcome_.output.append(buffer.data(), static_cast<std::size_t>(n));
                changed_.notify_all();
            }
            raw = pclose(pipe);
        }
        std::lock_guard lock(mutex_);
        outcome_.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        done_ = true;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    Outcome outcome_;
    bool done_ = false;
    std::thread reader_;  // last: it starts once the rest is made
};

// What follows text on its log line, or "" when the line never came.
std::string After(const std::optional<std::string>& line, const std::string& text) {
    if (!line) return {};
    const std::size_t at = line->find(text);
    return at == std::string::npos ? std::string() : line->substr(at + text.size());
}

// The player a run logged in as, or "".
std::string PidOf(const Outcome& run) {
    const std::string text = "login suceeded. PID : ";
    const std::size_t at = run.At(text);
    if (at == std::string::npos) return {};
    const std::size_t from = at + text.size();
    return run.output.substr(from, run.output.find('\n', from) - from);
}

class PrivateTableRun : public RunScript {
  protected:
    // A new guest on the paced clock playing script (one of scripts/ when named without a folder).
    std::string Command(const std::string& name, const std::string& script) const {
        const auto data = folder / name;
        std::filesystem::create_directories(data);
        const std::string file =
            script.find('/') == std::string::npos ? std::string(BRINZEL_SOURCE_DIR "/scripts/") + script : script;
        return "timeout 300 " + Quote(BRINZEL_APP_PATH) + " --data-dir " + Quote(data.string()) + " --assets " +
               Quote(BRINZEL_SOURCE_DIR "/assets") + " --config " + Quote((folder / "settings.json").string()) +
               " --seconds 280 --script " + Quote(file) + " 2>&1";
    }
    // The player record loads the backend answered for pid.
    int Logins(const std::string& pid) const {
        int n = 0;
        for (const auto& request : server.requests()) {
            const auto body = nlohmann::json::parse(request.body, nullptr, false);
            if (request.path.ends_with("/login") && body.is_object() && body.value("pid", "") == pid) ++n;
        }
        return n;
    }
};

using PrivateTableRunTwice = Twice<PrivateTableRun>;
INSTANTIATE_TEST_SUITE_P(BothForms, PrivateTableRunTwice, ::testing::Bool());

// The host creates a private table from the lobby and its matchmaking shows the table's code; the
// friend joins by typing that code in the join popup, or by the invite link that opens the app;
// both reach the stand-in's only game server and play until its turn limit ends the room. Back in
// the lobby after that online match the host's player record is reloaded once, 0.1 s after its
// arrival, and the top bar shows the coins the backend holds for it.
TEST_P(PrivateTableRunTwice, AFriendJoinsThePrivateTableByTheTypedCodeOrByTheInviteLinkAndBothPlayIt) {
    devserver::GameServerOptions options;
    options.pathPrefix = devserver::GameServer::PathOfRoot(backend->loadData().value("gsRoot", ""));
    options.turnLimit = 4;
    options.recordLimit = 100000;
    devserver::GameServer game(server, backend->players(), options);
    {
        const std::string way = GetParam() ? "link" : "join";
        SCOPED_TRACE(way);
        LiveRun host(Command("host-" + way, "run-private-create.script"));
        const std::string hostPid = After(host.Line("login suceeded. PID : ", std::chrono::seconds(120)), "PID : ");
        const std::string code =
            After(host.Line("gameScene.roomCode ==== ", std::chrono::seconds(120)), "gameScene.roomCode ==== ");
        if (code.empty() || hostPid.empty()) {
            const Outcome first = host.Finish();
            FAIL() << "no code in the host's matchmaking\n" << first.output;
        }
        // The friend's script takes the code the host's screen showed, as a friend would hear it.
        std::string text = ReadText(BRINZEL_SOURCE_DIR "/scripts/run-private-" + way + ".script");
        for (auto at = text.find("ROOM_CODE"); at != std::string::npos; at = text.find("ROOM_CODE", at))
            text.replace(at, 9, code);
        const auto friendScript = folder / ("friend-" + way + ".script");
        std::ofstream(friendScript) << text;
        const int loginsInMatchmaking = Logins(hostPid);
        LiveRun guest(Command("friend-" + way, friendScript.string()));
        const Outcome second = guest.Finish();
        const Outcome first = host.Finish();
        ASSERT_EQ(first.status, 0) << first.output;
        ASSERT_EQ(second.status, 0) << second.output;

        EXPECT_EQ(code.size(), 7u);
        EXPECT_EQ(code[0], '2') << "a classic table";
        EXPECT_TRUE(first.Shows("Selected GamePlay - ONLINE_PVT_PLAY")) << first.output;
        EXPECT_TRUE(first.Shows("PopupRoomJoin/PrivateTable/RoomCode/Text shows \"" + code + "\"")) << first.output;
        EXPECT_TRUE(second.Shows("Selected GamePlay - ONLINE_PVT_PLAY :: RoomCode : " + code)) << second.output;
        if (way == "join")
            EXPECT_TRUE(second.Shows("PopupPlayWithFriends/MsgText shows \"Click 'Join' to enter the game.\""))
                << second.output;
        else
            EXPECT_TRUE(second.Shows("Script: the app is opened by /join?roomCode=" + code)) << second.output;
        ExpectOneWinnerPerGame(first, second, 1);

        // One room of the two, on the stand-in's only server.
        const std::string guestPid = PidOf(second);
        std::set<std::string> seated;
        for (const auto& frame : game.frames())
            if (frame.direction == devserver::GameFrame::Direction::Out && frame.json.is_object() &&
                frame.json.value("type", "") == "SGameStartMg" && frame.pid == hostPid)
                for (const auto& player : frame.json["playerDisplayInfo"]) seated.insert(player.value("pid", ""));
        EXPECT_EQ(seated, (std::set<std::string>{hostPid, guestPid}));
        std::set<std::string> paths;
        for (const auto& connection : game.connections()) {
            const auto pid = connection.params.find("pid");
            if (pid != connection.params.end() && (pid->second == hostPid || pid->second == guestPid))
                paths.insert(connection.path);
        }
        EXPECT_EQ(paths, (std::set<std::string>{"/gs/brinzel-0"}));

        // Back in the lobby: one reload, not at arrival but 0.1 s after it (game time, so a slow
        // frame may stretch it, never shorten it).
        const std::size_t result = first.At("OnRoomEnd");
        ASSERT_NE(result, std::string::npos) << first.output;
        const std::size_t back = first.At("for scene lobbyScene", result);
        ASSERT_NE(back, std::string::npos) << first.output;
        const std::size_t reload = first.At("Player ReloadUserInBg Requested...", back);
        ASSERT_NE(reload, std::string::npos) << first.output;
        EXPECT_EQ(first.At("Player ReloadUserInBg Requested...", reload + 1), std::string::npos) << first.output;
        const std::size_t waited = first.At("waited ", back);
        const std::size_t seconds = first.output.find('(', waited);
        const double delay = std::stod(first.output.substr(seconds + 1));
        EXPECT_GE(delay, 0.09) << first.output.substr(waited, 120);
        EXPECT_LE(delay, 2.0) << first.output.substr(waited, 120);
        EXPECT_EQ(Logins(hostPid), loginsInMatchmaking + 1) << first.output;
        // The top bar walked to the coins of the reloaded record.
        auto player = backend->players().find(hostPid);
        ASSERT_TRUE(player);
        const std::int64_t coins = player->profile["economy"]["coins"];
        EXPECT_NE(coins, 5000) << "the fee left and any winnings came";
        const std::string counter = "LobbyCanvas/LobbyMainHUD/TopPanel/CoinInfo/CoinText shows \"";
        const std::size_t shown = first.output.rfind(counter);
        ASSERT_NE(shown, std::string::npos) << first.output;
        std::string digits = first.output.substr(shown + counter.size());
        digits = digits.substr(0, digits.find('"'));
        std::erase(digits, ',');  // grouped for reading
        EXPECT_EQ(digits, std::to_string(coins)) << first.output.substr(shown, 100);
    }
}

// After an offline match the lobby leaves the player record as it is.
TEST_F(RunScript, BackInTheLobbyAfterAnOfflineMatchThePlayerRecordIsNotReloaded) {
    Outcome run = Play(Write("1 match OFFLINE\n"
                             "1 wait 600 log Show Ribbon - Player 1's Turn\n"
                             "1 formation FORMATION3\n"
                             "1 driver both\n"
                             "1 wait 216000 log Show Ribbon - Player 1 Won|Show Ribbon - Player 2 Won\n"
                             "1 wait 600 object Canvas/PopupController/PopupResult\n"
                             "60 press Canvas/PopupController/PopupResult/ExitButton\n"
                             "60 wait 600 scene lobbyScene\n"
                             "120 quit\n"),
                       kMatchFrames + 5000);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::size_t back = run.At("for scene lobbyScene", run.At(" Won\n"));
    ASSERT_NE(back, std::string::npos) << run.output;
    EXPECT_EQ(run.At("Player ReloadUserInBg Requested", back), std::string::npos) << run.output;
}

// Two-client online runs of this file's own: each client a fresh guest on the paced clock.
class OnlineRun : public RunScript {
  protected:
    devserver::GameServerOptions GameOptions() {
        devserver::GameServerOptions options;
        options.pathPrefix = devserver::GameServer::PathOfRoot(backend->loadData().value("gsRoot", ""));
        // The rooms' formations from the data the clients are served, not the packaged file.
        options.playerLoad = backend->loadData();
        options.recordLimit = 100000;
        options.otherChestType = "SILVER";  // as make run's stand-in: the road ends on each player's chest
        return options;
    }

    // A script after the guest road to the lobby, in a file of that name.
    std::string WriteScript(const std::string& name, const std::string& afterLobby) {
        const auto file = folder / name;
        std::ofstream(file) << "1 wait 1200 object Canvas/LoginView/AndroidView/GuestButton\n"
                               "1 press Canvas/LoginView/AndroidView/GuestButton\n"
                               "10 dialog 1\n"
                               "10 wait 1200 scene lobbyScene\n"
                            << afterLobby;
        return file.string();
    }

    // Runs the script on a fresh player in its own data folder.
    Outcome PlayOnline(const std::string& name, const std::string& script) {
        const auto data = folder / name;
        std::filesystem::create_directories(data);
        const std::string command = "timeout 300 " + Quote(BRINZEL_APP_PATH) + " --data-dir " + Quote(data.string()) +
                                    " --assets " + Quote(BRINZEL_SOURCE_DIR "/assets") + " --config " +
                                    Quote((folder / "settings.json").string()) + " --seconds 280 --script " +
                                    Quote(script) + " 2>&1";
        return RunCommand(command);
    }

    static std::vector<std::string> RoomsStarted(const devserver::GameServer& game) {
        std::vector<std::string> rooms;
        for (const auto& frame : game.frames())
            if (frame.direction == devserver::GameFrame::Direction::Out && frame.json.is_object() &&
                frame.json.value("type", "") == "SGameStartMg" &&
                std::find(rooms.begin(), rooms.end(), frame.json.value("roomId", "")) == rooms.end())
                rooms.push_back(frame.json.value("roomId", ""));
        return rooms;
    }
};

// The online road on a short board: the stand-in's data gives the room card the road picks (mode 2,
// "Market") formation "short", so the client lays it from its player load and the stand-in's first
// state carries the same nine coins.
class ShortBoardRun : public OnlineRun {
  protected:
    static constexpr std::int64_t kShort = 511;

    void SetUp() override {
        auto document = nlohmann::json::parse(ReadText(devserver::BackendRoutes::DefaultDataFile()));
        ASSERT_EQ(document["data"]["formations"]["short"]["value"], kShort);
        bool found = false;
        for (auto& mode : document["data"]["gameModes"]) {
            if (mode.value("modeId", "") != "2") continue;
            for (auto& room : mode["rooms"])
                if (room.value("roomid", "") == "2") room["formation"] = "short", found = true;
        }
        ASSERT_TRUE(found);
        std::filesystem::create_directories(folder);
        backendOptions.dataFile = folder / "short-board.json";
        std::ofstream(backendOptions.dataFile) << document.dump();
        RunScript::SetUp();
    }
};

using ShortBoardRunTwice = Twice<ShortBoardRun>;
INSTANTIATE_TEST_SUITE_P(BothForms, ShortBoardRunTwice, ::testing::Bool());

// Both games of the road on the short board, with the rendezvous answering and silent: every turn
// both clients' checksums equal the stand-in's authority, one fire per turn, no failure, a result.
TEST_P(ShortBoardRunTwice, TwoClientsPlayWholeMatchesOnTheShortBoardWithTheStandInsChecksumEveryTurn) {
    {
        const bool silent = GetParam();
        SCOPED_TRACE(silent ? "rendezvous silent" : "rendezvous answering");
        rendezvous.setSilent(silent);
        auto options = GameOptions();
        options.turnLimit = 6;
        devserver::GameServer game(server, backend->players(), options);
        const std::string script = BRINZEL_SOURCE_DIR "/scripts/run-online.script";
        const std::string tag = silent ? "silent" : "paired";
        Outcome first, second;
        std::thread a([&] { first = PlayOnline("data-a-" + tag, script); });
        std::thread b([&] { second = PlayOnline("data-b-" + tag, script); });
        a.join();
        b.join();
        for (const Outcome* run : {&first, &second}) {
            EXPECT_EQ(run->status, 0) << run->output;
            EXPECT_TRUE(run->Shows("FORMATION : short value : 511")) << run->output;
            EXPECT_FALSE(run->Shows("Checksum failure")) << run->output;
            EXPECT_FALSE(run->Shows("Timer expired for")) << run->output;
        }
        ExpectOneWinnerPerGame(first, second, 2);

        // Each room's first state lays the formation's coins: the queen and c1 to c8.
        std::map<std::string, std::set<std::string>> firstCoins;
        std::map<std::pair<std::string, std::int64_t>, int> fires;
        for (const auto& frame : game.frames()) {
            if (!frame.json.is_object()) continue;
            const std::string type = frame.json.value("type", "");
            const std::string roomId = frame.json.value("roomId", "");
            if (frame.direction == devserver::GameFrame::Direction::Out) {
                EXPECT_NE(type, "SCoinChecksumFailure");
                if (type == "SGameStateMessage" && frame.json["state"].value("isFirst", false))
                    for (const auto& coin : frame.json["state"]["coins"]) firstCoins[roomId].insert(coin);
                continue;
            }
            if (type == "CIssueInput" && frame.json["attribute"].value("typeofinput", -1) == 6)
                fires[{roomId, frame.json.value("turnCntr", -1)}] += 1;
        }
        const std::set<std::string> shortBoard{"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"};
        const auto rooms = RoomsStarted(game);
        ASSERT_EQ(rooms.size(), 2u);
        for (const auto& roomId : rooms) {
            SCOPED_TRACE(roomId);
            EXPECT_EQ(firstCoins[roomId], shortBoard);
            const auto turns = game.checksums(roomId);
            ASSERT_FALSE(turns.empty());
            for (std::size_t i = 0; i < turns.size(); ++i) {
                const auto& turn = turns[i];
                SCOPED_TRACE("turn " + std::to_string(turn.turn));
                EXPECT_EQ(turn.turn, static_cast<std::int32_t>(i + 1));
                ASSERT_EQ(turn.byPid.size(), 2u);
                for (const auto& [pid, checksum] : turn.byPid) EXPECT_EQ(checksum, turn.authority) << pid;
                EXPECT_TRUE(turn.failures.empty());
                EXPECT_EQ((fires[{roomId, turn.turn}]), 1);
            }
        }
    }
}

// The engine seconds a wait of the script took, from its "Script line N: waited F frames (S s)"
// line; -1 when absent.
double WaitedSeconds(const Outcome& run, int line) {
    const std::string start = "Script line " + std::to_string(line) + ": waited ";
    const std::size_t at = run.At(start);
    if (at == std::string::npos) return -1;
    const std::size_t open = run.output.find('(', at);
    return open == std::string::npos ? -1 : std::stod(run.output.substr(open + 1));
}

// The first turn's player is held away: its link drops at the turn's start and its watchdog waits
// 10 s before reconnecting, and its driver waits too, so the checksum of the turn its clock ran out
// on reaches the stand-in only after the reconnect. The other client's clock runs out on the
// opponent's turn, "Waiting for Opponent" shows 2 s later and stays until the next state hides it;
// the match then ends at the turn limit with a result on both.
TEST_F(OnlineRun, AnOpponentHeldAwayPastItsTurnClockBringsTheWaitingRibbonUntilTheNextState) {
    auto options = GameOptions();
    options.turnTime = std::chrono::milliseconds(5000);
    options.turnLimit = 2;
    devserver::GameServer game(server, backend->players(), options);
    const std::string held = WriteScript("held.script",
                                         "1 match ONLINE_PLAY 2 2\n"
                                         "1 wait 60s log OnRoomStart\n"
                                         "1 disconnect 10000\n"
                                         "1 wait 120s log Reconnection : Sending pending checksum msg\n"
                                         "1 driver bottom\n"
                                         "1 wait 120s log Show Ribbon - You Won|Show Ribbon - Opponent Won\n"
                                         "1 wait 10s object Canvas/PopupController/PopupResult\n"
                                         "1 quit\n");
    // Line numbers count the guest road's four lines first.
    const std::string waiting = WriteScript("waiting.script",
                                            "1 match ONLINE_PLAY 2 2\n"
                                            "1 wait 60s log OnRoomStart\n"
                                            "1 driver bottom\n"
                                            "1 wait 60s log Timer expired for opponent player\n"
                                            "1 wait 30s log Show Ribbon - Waiting for Opponent\n"
                                            "1 ribbon\n"
                                            "1 wait 120s log Last valid checksum from server\n"
                                            "1 ribbon\n"
                                            "1 wait 120s log Show Ribbon - You Won|Show Ribbon - Opponent Won\n"
                                            "1 wait 10s object Canvas/PopupController/PopupResult\n"
                                            "1 quit\n");
    // The held client joins first, so it sits first in play order and has the first turn.
    Outcome first, second;
    std::thread a([&] { first = PlayOnline("data-held", held); });
    std::string pid;
    const bool joined = game.waitForFrame(
        [&](const devserver::GameFrame& f) {
            if (f.direction != devserver::GameFrame::Direction::In || !f.json.is_object() ||
                f.json.value("type", "") != "CJoinRoomMg")
                return false;
            pid = f.pid;
            return true;
        },
        std::chrono::seconds(150));
    std::thread b([&] { second = PlayOnline("data-waiting", waiting); });
    a.join();
    b.join();
    ASSERT_TRUE(joined) << first.output;
    for (const Outcome* run : {&first, &second}) EXPECT_EQ(run->status, 0) << run->output;

    // The held client ran out its own clock while away and sent the turn's checksum on its return.
    const std::size_t expired = first.At("Timer expired for player. 1");
    ASSERT_NE(expired, std::string::npos) << first.output;
    EXPECT_NE(first.At("Reconnection state : My turn", expired), std::string::npos) << first.output;
    // The other: the ribbon 2 s after its clock ran out, shown once, gone with the next state.
    EXPECT_TRUE(second.Shows("Timer expired for opponent player (IGNORING). 1")) << second.output;
    const double after = WaitedSeconds(second, 9);
    EXPECT_GE(after, 1.95) << second.output;
    EXPECT_LT(after, 3.0) << second.output;
    EXPECT_EQ(second.Count("bz-client : Show Ribbon - Waiting for Opponent"), 1u) << second.output;
    EXPECT_TRUE(second.Shows("Script line 10: the ribbon shows \"Waiting for Opponent\"")) << second.output;
    EXPECT_TRUE(second.Shows("Script line 12: the ribbon is hidden")) << second.output;
    ExpectOneWinnerPerGame(first, second, 1);

    // Turn 1 passed on the held client's checksum alone, which the other client had none to match.
    const auto rooms = RoomsStarted(game);
    ASSERT_EQ(rooms.size(), 1u);
    const auto turns = game.checksums(rooms.front());
    ASSERT_GE(turns.size(), 2u);
    EXPECT_EQ(turns[0].turnPid, pid);
    EXPECT_EQ(turns[0].byPid.count(pid), 1u);
    EXPECT_TRUE(turns[0].failures.empty());
    EXPECT_EQ(game.logCount("turn 1 ran out without a fire"), 1u);
}

// Two clients play a freestyle table on the paced clock, the play driver on each own seat, until the
// stand-in ends the room on the empty board: every turn both boards end on the same checksum, the
// server takes exactly one fire per turn, every coin's points are handed out and the higher score
// wins as the other loses. A random table is reached as a player does (the lobby's freestyle button
// and a freestyle room card), a private one by its room code.
TEST_P(RunScriptTwice, TwoClientsPlayFreestyleTablesToTheEmptyBoardWithEqualChecksumsEveryTurn) {
    struct Road {
        const char* name;
        std::string script;
        const char* selected;
    };
    const Road roads[] = {
        {"random", BRINZEL_SOURCE_DIR "/scripts/run-freestyle-online.script", "ONLINE_FREE_STYLE_PLAY"},
        {"private",
         Write("1 match ONLINE_PVT_FREE_STYLE_PLAY 1 1 1123457\n"
               "1 wait 60s log OnRoomStart\n"
               "1 driver bottom\n"
               "1 wait 1500s log Show Ribbon - You Won|Show Ribbon - Opponent Won\n"
               "1 wait 10s object Canvas/PopupController/PopupResult\n"
               "1 quit\n"),
         "ONLINE_PVT_FREE_STYLE_PLAY"},
    };
    {
        const Road& road = roads[GetParam() ? 1 : 0];
        SCOPED_TRACE(road.name);
        devserver::GameServerOptions options;
        options.pathPrefix = devserver::GameServer::PathOfRoot(backend->loadData().value("gsRoot", ""));
        options.recordLimit = 100000;
        devserver::GameServer game(server, backend->players(), options);
        auto play = [&](const std::string& name, Outcome& outcome) {
            const auto data = folder / name;
            std::filesystem::create_directories(data);
            const std::string command = "timeout 1500 " + Quote(BRINZEL_APP_PATH) + " --data-dir " +
                                        Quote(data.string()) + " --assets " + Quote(BRINZEL_SOURCE_DIR "/assets") +
                                        " --config " + Quote((folder / "settings.json").string()) +
                                        " --seconds 1400 --script " + Quote(road.script) + " 2>&1";
            outcome = RunCommand(command);
        };
        Outcome first, second;
        std::thread a([&] { play(std::string("data-a-") + road.name, first); });
        std::thread b([&] { play(std::string("data-b-") + road.name, second); });
        a.join();
        b.join();
        if (const char* keep = getenv("ONLINE_RUN_LOGS")) {
            std::ofstream(std::string(keep) + "-freestyle-" + road.name + "-a.log") << first.output;
            std::ofstream(std::string(keep) + "-freestyle-" + road.name + "-b.log") << second.output;
        }
        for (const Outcome* run : {&first, &second}) {
            EXPECT_EQ(run->status, 0) << run->output;
            EXPECT_TRUE(run->Shows(std::string("Selected GamePlay - ") + road.selected)) << run->output;
            EXPECT_FALSE(run->Shows("Checksum failure")) << run->output;
            EXPECT_FALSE(run->Shows("Timer expired for")) << run->output;
        }
        ExpectOneWinnerPerGame(first, second, 1);

        std::string roomId;
        std::map<std::int64_t, std::map<std::string, std::string>> checksums;
        std::map<std::int64_t, int> fires;
        nlohmann::json lastState, end;
        for (const auto& frame : game.frames()) {
            if (!frame.json.is_object()) continue;
            const std::string type = frame.json.value("type", "");
            if (frame.direction == devserver::GameFrame::Direction::Out) {
                EXPECT_NE(type, "SCoinChecksumFailure");
                if (type == "SGameStartMg") roomId = frame.json.value("roomId", "");
                if (type == "SGameStateMessage") lastState = frame.json["state"];
                if (type == "SGameEndMg") end = frame.json;
                continue;
            }
            const std::int64_t turn = frame.json.value("turnCntr", -1);
            if (type == "CCoinChecksum") checksums[turn][frame.pid] = frame.json.value("checksum", "");
            if (type == "CIssueInput" && frame.json["attribute"].value("typeofinput", -1) == 6) fires[turn] += 1;
        }
        ASSERT_FALSE(roomId.empty());
        ASSERT_TRUE(end.is_object()) << first.output << second.output;
        // The room ended on the empty board, not at a limit, with every coin's points handed out.
        ASSERT_TRUE(lastState.is_object());
        EXPECT_TRUE(lastState["coins"].empty()) << lastState.dump();
        const auto& positions = end["result"]["playerPositions"];
        ASSERT_EQ(positions.size(), 2u);
        std::map<std::string, std::int64_t> scores;
        for (const auto& player : lastState["carromPlayers"])
            scores[player.value("pid", "")] = player.value("score", std::int64_t{-1});
        ASSERT_EQ(scores.size(), 2u) << lastState.dump();
        const std::string winner = positions[0]["player"].value("pid", "");
        const std::string loser = positions[1]["player"].value("pid", "");
        EXPECT_GE(scores[winner], scores[loser]);
        EXPECT_EQ(scores[winner] + scores[loser], 320);

        ASSERT_FALSE(checksums.empty());
        for (const auto& [turn, byPid] : checksums) {
            SCOPED_TRACE("turn " + std::to_string(turn));
            ASSERT_EQ(byPid.size(), 2u);
            EXPECT_EQ(byPid.begin()->second, byPid.rbegin()->second);
            EXPECT_EQ(fires[turn], 1);
        }
        const Outcome& won = first.Shows("My pid " + winner) ? first : second;
        const Outcome& lost = &won == &first ? second : first;
        EXPECT_TRUE(won.Shows("Show Ribbon - You Won")) << won.output;
        EXPECT_TRUE(lost.Shows("Show Ribbon - Opponent Won")) << lost.output;
    }
}

// A client on back-to-back frames, bounded in wall time; the kill after the bound's signal catches
// a client that hangs on its way out.
Outcome PlayHeadless(const std::filesystem::path& data, const std::filesystem::path& settings,
                     const std::string& script, const std::string& limits) {
    std::filesystem::create_directories(data);
    const std::string command = "timeout -k 10 240 " + Quote(BRINZEL_APP_PATH) + " --data-dir " + Quote(data.string()) +
                                " --assets " + Quote(BRINZEL_SOURCE_DIR "/assets") + " --config " +
                                Quote(settings.string()) + " --fixed-step " + limits + " --script " + Quote(script) +
                                " 2>&1";
    return RunCommand(command);
}

// The game-server connection's watchdog sleeps on the engine's clock, which on back-to-back frames
// is a manual one: a client that quits while connected must still end, not hang in its exit.
TEST_F(RunScript, AHeadlessClientThatQuitsWhileConnectedToTheGameServerEnds) {
    devserver::GameServerOptions options;
    options.pathPrefix = devserver::GameServer::PathOfRoot(backend->loadData().value("gsRoot", ""));
    devserver::GameServer game(server, backend->players(), options);
    const std::string script = Write(
        "1 press LobbyCanvas/LobbyBottomHUD/MainScrollView/Content/HomeViewHolder/GameModeButtons/PlayOnlineCarrom\n"
        "1 wait 10s object "
        "LobbyCanvas/LobbyBottomHUD/MainScrollView/Content/RoomView/ViewHolder/onlineplay_2/RoomsScroll/Content/"
        "Market/UnlockedPanel/PlayButton\n"
        "1 press "
        "LobbyCanvas/LobbyBottomHUD/MainScrollView/Content/RoomView/ViewHolder/onlineplay_2/RoomsScroll/Content/"
        "Market/UnlockedPanel/PlayButton\n"
        "1 wait 60s log Started gaurd duty\n"
        "300 quit\n");
    const Outcome run = PlayHeadless(folder / "data", folder / "settings.json", script, "--seconds 600");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Shows("Brinzel stopped after")) << run.output;
}

// Two clients on back-to-back frames play a whole online match: the paced waits keep every turn
// clock from running out while the other's record is on its way, so no turn expires and nobody is
// waited for, every turn ends on equal checksums with one fire at the server, and both clients end;
// again with the rendezvous silent, every input over the server.
TEST_P(RunScriptTwice, TwoHeadlessClientsPlayAWholeOnlineMatchWithoutAnExpiry) {
    {
        const bool silent = GetParam();
        SCOPED_TRACE(silent ? "rendezvous silent" : "rendezvous answering");
        rendezvous.setSilent(silent);
        devserver::GameServerOptions options;
        options.pathPrefix = devserver::GameServer::PathOfRoot(backend->loadData().value("gsRoot", ""));
        options.turnLimit = 6;
        options.recordLimit = 100000;
        options.otherChestType = "SILVER";  // the road ends on each player's chest
        devserver::GameServer game(server, backend->players(), options);
        const std::string script = BRINZEL_SOURCE_DIR "/scripts/run-online.script";
        const std::string tag = silent ? "silent" : "paired";
        Outcome first, second;
        std::thread a([&] {
            first = PlayHeadless(folder / ("headless-a-" + tag), folder / "settings.json", script, "--seconds 600");
        });
        std::thread b([&] {
            second = PlayHeadless(folder / ("headless-b-" + tag), folder / "settings.json", script, "--seconds 600");
        });
        a.join();
        b.join();
        for (const Outcome* run : {&first, &second}) {
            EXPECT_EQ(run->status, 0) << run->output;
            EXPECT_FALSE(run->Shows("Timer expired for")) << run->output;
            EXPECT_FALSE(run->Shows("Show Ribbon - Waiting for Opponent")) << run->output;
            EXPECT_FALSE(run->Shows("Checksum failure")) << run->output;
        }
        ExpectOneWinnerPerGame(first, second, 2);
        std::map<std::pair<std::string, std::int64_t>, std::map<std::string, std::string>> checksums;
        std::map<std::pair<std::string, std::int64_t>, int> fires;
        for (const auto& frame : game.frames()) {
            if (frame.direction != devserver::GameFrame::Direction::In || !frame.json.is_object()) continue;
            const std::pair<std::string, std::int64_t> key{frame.json.value("roomId", ""),
                                                           frame.json.value("turnCntr", -1)};
            const std::string type = frame.json.value("type", "");
            if (type == "CCoinChecksum") checksums[key][frame.pid] = frame.json.value("checksum", "");
            if (type == "CIssueInput" && frame.json["attribute"].value("typeofinput", -1) == 6) fires[key] += 1;
        }
        ASSERT_FALSE(checksums.empty());
        for (const auto& [key, byPid] : checksums) {
            SCOPED_TRACE(key.first + " turn " + std::to_string(key.second));
            ASSERT_EQ(byPid.size(), 2u);
            EXPECT_EQ(byPid.begin()->second, byPid.rbegin()->second);
            EXPECT_EQ(fires[key], 1);
        }
    }
}

// The lobby's daily ad offer against the local ad network and the stand-in backend: the lobby ad
// is shown, its finished view verified at the backend, whose push brings the grant; the popup opens
// on "1 / 5" and the top bar's coins end at the backend's total, the offer's share of its 1,000.
class RunAdsScript : public RunScript {};

TEST_F(RunAdsScript, TheLobbyAdIsWatchedTheOfferCountsOneOfFiveAndTheCoinsArrive) {
    Outcome run = Play("run-ads.script", 7200);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Shows(" actions performed, 0 failed")) << run.output;
    std::string pid;
    int verifications = 0;
    for (const auto& request : server.requests()) {
        if (!request.path.ends_with("/adRewardVerify")) continue;
        ++verifications;
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        if (body.is_object()) pid = body.value("user_id", "");
        EXPECT_EQ(body.value("custom_data", ""), "true%26PlacementId%3DLobby%26TWSDK_ADID%3Ddevelopment-rewarded-ad");
    }
    ASSERT_EQ(verifications, 1) << run.output;
    auto player = backend->players().find(pid);
    ASSERT_TRUE(player) << run.output;
    EXPECT_EQ(player->profile["ads"].value("numberOfAdWatched", std::int64_t{0}), 1);
    const std::int64_t total = player->profile["economy"]["coins"];
    const std::string counter = "LobbyCanvas/LobbyMainHUD/TopPanel/CoinInfo/CoinText shows ";
    const auto Coins = [](std::int64_t amount) {
        std::string digits = std::to_string(amount);
        for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
        return digits;
    };
    const std::size_t before = run.At(counter + "\"" + Coins(total - 1000 / 5) + "\"");
    ASSERT_NE(before, std::string::npos) << run.output;
    const std::size_t popup = run.At("DailyAdsPopUp/Counter shows \"1 / 5\"", before);
    ASSERT_NE(popup, std::string::npos) << run.output;
    EXPECT_NE(run.At("DailyAdsPopUp/Earned shows \"200 / 1,000\"", popup), std::string::npos) << run.output;
    EXPECT_NE(run.At("DailyAdsPopUp/TimerText shows \"Resets in : 23 : 59 : ", popup), std::string::npos) << run.output;
    EXPECT_NE(run.At(counter + "\"" + Coins(total) + "\"", popup), std::string::npos) << run.output;
}

}  // namespace
