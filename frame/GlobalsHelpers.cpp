// Globals: the clock and local time, analytics, crash breadcrumbs, notifications, the realtime
// client, the background reload, the gem conversion, the support prefix, the previous totals and
// the small conversions.
#include <cxxabi.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "engine/SceneManager.h"
#include "engine/SystemInfo.h"
#include "engine/Time.h"
#include "frame/Globals.h"
#include "frame/LocationFinder.h"
#include "frame/clog.h"
#include "lobby/LobbyBottomHUD.h"
#include "lobby/LobbyMainHUD.h"
#include "lobby/RibbonText.h"
#include "match/gameScene.h"
#include "online/BrinzelClientBridge.h"
#include "online/BrinzelRoomGameHandler.h"
#include "platform/crypto/Crypto.h"
#include "realtime/GameRoomContext.h"
#include "realtime/MiniGame.h"
#include "realtime/MiniGameManager.h"
#include "realtime/WormHole.h"
#include "sdk/JsonConvert.h"
#include "sdk/LocalNotif.h"
#include "sdk/NotifRecords.h"
#include "sdk/StatsService.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"
#include "services/StatsController.h"

namespace {

// The time anchors, fixed at the first reading after start (or after a test's reset).
struct Anchors {
    // Whole seconds, cut from the same clock reading as sceneLoadUtcMs. sendStats subtracts it
    // from the current second to get the time since start.
    std::int64_t appStartSeconds = 0;
    // Milliseconds. Starts equal to the start time and moves forward with each
    // cacheCurrentTimeForStats call.
    std::int64_t sceneLoadUtcMs = 0;
};
// Empty until something reads the clock through TimeAnchors. ResetState empties it again, so the
// next reading fixes new anchors.
std::optional<Anchors> anchors;
std::optional<std::int32_t> localZoneOffsetMinutes;

// Creates both anchors from one reading on first use, then hands out the same object. The
// reference is writable because cacheCurrentTimeForStats changes the scene-load anchor in place.
Anchors& TimeAnchors() {
    if (!anchors) {
        const std::int64_t now = engine::Time::UtcNowMilliseconds();
        anchors = Anchors{now / 1000, now};
    }
    return *anchors;
}

// Whole-second UTC -> broken-down fields, without the C library's zone.
std::tm Fields(std::int64_t ms) {
    using namespace std::chrono;
    // floor rounds towards the past, so times before 1970 also get a non-negative time of day: -1
    // ms falls on 1969-12-31 with 86399999 ms into the day, giving 23:59:59. A plain cast would
    // round towards zero and give a negative hour, minute or second.
    const sys_days day = floor<days>(sys_time<milliseconds>(milliseconds(ms)));
    const year_month_day ymd(day);
    const std::int64_t inDay = ms - duration_cast<milliseconds>(day.time_since_epoch()).count();
    std::tm out{};
    // std::tm counts years from 1900 and months from 0, so readers must add 1900 and 1 back, as
    // LocalDateTimeText does. The weekday, day of the year and daylight-saving fields stay 0.
    out.tm_year = static_cast<int>(ymd.year()) - 1900;
    out.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
    out.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
    out.tm_hour = static_cast<int>(inDay / 3600000);
    out.tm_min = static_cast<int>(inDay / 60000 % 60);
    out.tm_sec = static_cast<int>(inDay / 1000 % 60);
    return out;
}

// Prefers the value held by the statistics controller and asks the engine only when there is no
// controller. StatsModel follows the same order.
std::string StatsOsVersion() {
    if (auto stats = TW::StatsController::GetInstance()) return stats->osVersion();
    return engine::SystemInfo::operatingSystem();
}

std::string StatsModel() {
    if (auto stats = TW::StatsController::GetInstance()) return stats->model();
    return engine::SystemInfo::deviceModel();
}

// A number in its shortest decimal text ("1" for 1.0, "1.25").
std::string ShortestText(double value) {
    char buffer[64];
    // to_chars writes no terminating zero, so the text is built from the range between buffer and
    // end.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

// The whole text must be digits: no sign, no "0x", no spaces. Empty text and values above 32 bits
// fail too. After a failure out may hold a partial value ("12zz" leaves 0x12), so callers use it
// only when the result is true.
bool ParseHex(std::string_view text, std::uint32_t& out) {
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
    return error == std::errc() && end == text.data() + text.size();
}

// The basic colour keywords of HTML and CSS (with the usual spellings grey, cyan and magenta), in
// any letter case, as 0xRRGGBB.
std::optional<std::uint32_t> NamedColour(std::string_view name) {
    // Names here must be in lower case, because only the caller's text is lowered before the
    // comparison.
    static constexpr std::pair<std::string_view, std::uint32_t> kNames[] = {
        {"black", 0x000000},  {"silver", 0xC0C0C0}, {"gray", 0x808080},   {"grey", 0x808080},    {"white", 0xFFFFFF},
        {"maroon", 0x800000}, {"red", 0xFF0000},    {"purple", 0x800080}, {"fuchsia", 0xFF00FF}, {"magenta", 0xFF00FF},
        {"green", 0x008000},  {"lime", 0x00FF00},   {"olive", 0x808000},  {"yellow", 0xFFFF00},  {"navy", 0x000080},
        {"blue", 0x0000FF},   {"teal", 0x008080},   {"aqua", 0x00FFFF},   {"cyan", 0x00FFFF},    {"orange", 0xFFA500},
    };
    // Lowers ASCII letters only, so the match does not depend on the process's locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const auto& [known, rgb] : kNames) {
        // Equal lengths are required before the loop, which indexes both texts with the same i.
        if (known.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) same = lower(name[i]) == known[i];
        if (same) return rgb;
    }
    return std::nullopt;
}

}  // namespace

Globals::PreviousUserCache Globals::previousUserCache;

// ---- Clock and local time -----------------------------------------------------------------

std::int64_t Globals::AppStartTime() { return TimeAnchors().appStartSeconds; }

// Fixes the anchors before reading the clock, so if timeNow is the first clock call, AppStartTime
// cannot later turn out to be after the time returned here.
std::int64_t Globals::timeNow() {
    TimeAnchors();
    return engine::Time::UtcNowMilliseconds();
}

// Drops the sign and does not split off days, so hours can exceed 23. For -3725000: m is 3725000,
// hours 1, the remaining 125 seconds give 2 minutes and 5 seconds.
void Globals::getDeltaMillisecondsInReadableTime(std::int64_t ms, std::int64_t& hours, std::int64_t& minutes,
                                                 std::int64_t& seconds) {
    // The lowest value has no positive counterpart; clamp it one above.
    const std::int64_t m = ms == INT64_MIN ? INT64_MAX : (ms < 0 ? -ms : ms);
    hours = m / 3600000;
    const std::int64_t s = m / 1000 % 3600;
    minutes = s / 60;
    seconds = s % 60;
}

void Globals::SetLocalZoneOffsetMinutes(std::optional<std::int32_t> minutes) { localZoneOffsetMinutes = minutes; }

// Gives the UTC time shifted by the zone offset, so Fields can split it as if it were UTC. It must
// not be mixed with timeNow values. An offset of 330 minutes adds 19800000 ms.
std::int64_t Globals::LocalNowMilliseconds() {
    const std::int64_t utc = timeNow();
    if (localZoneOffsetMinutes) return utc + std::int64_t{*localZoneOffsetMinutes} * 60000;
    const std::time_t seconds = static_cast<std::time_t>(utc / 1000);
    std::tm local{};
    // tm_gmtoff is the number of seconds east of UTC at this very instant, so daylight saving is
    // included. The milliseconds of utc are kept because only the offset is added.
    localtime_r(&seconds, &local);
    return utc + static_cast<std::int64_t>(local.tm_gmtoff) * 1000;
}

std::int32_t Globals::LocalDayOfMonth() { return Fields(LocalNowMilliseconds()).tm_mday; }

// Hours with the minutes as a fraction, from 0 up to just below 24; seconds are ignored. 14:45:30
// gives 14.75.
double Globals::GetCurrentTimeInHour() {
    const std::tm local = Fields(LocalNowMilliseconds());
    return local.tm_hour + local.tm_min / 60.0;
}

std::string Globals::LocalDateTimeText() {
    const std::tm local = Fields(LocalNowMilliseconds());
    char buffer[32];
    // The zero padding gives exactly 19 characters for a four-digit year, the length
    // ParseLocalDateTimeText insists on. Change both formats together.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buffer;
}

// The result is on the same local scale as LocalNowMilliseconds, with no zone applied, so compare
// it with that and not with timeNow.
std::int64_t Globals::ParseLocalDateTimeText(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
    // %n stores how many characters were read and is not counted in sscanf's result, hence 6 and
    // not 7. Requiring used to be 19 rejects text that is long enough but has something left over
    // after short fields.
    if (text.size() != 19 || std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &year, &month, &day, &hour,
                                         &minute, &second, &used) != 6 || used != 19) {
        throw std::invalid_argument("Not a date and time: " + text);
    }
    using namespace std::chrono;
    const year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                             std::chrono::day(static_cast<unsigned>(day))};
    // ok() rejects days that do not exist, such as 30 February. The negative checks are needed
    // because a two-character field can read as "-5". A leap second (60) is refused.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59 || hour < 0 || minute < 0 || second < 0) {
        throw std::invalid_argument("Not a date and time: " + text);
    }
    const auto dayMs = duration_cast<std::chrono::milliseconds>(sys_days(ymd).time_since_epoch()).count();
    // Working in 64 bits, 01:02:03 becomes 62 minutes, then 3723 seconds, then 3723000 ms on top
    // of the day's start.
    return dayMs + ((std::int64_t{hour} * 60 + minute) * 60 + second) * 1000;
}

// Moves only the scene-load anchor; the app start stays where it was.
void Globals::cacheCurrentTimeForStats() { TimeAnchors().sceneLoadUtcMs = engine::Time::UtcNowMilliseconds(); }

// Milliseconds since the last cacheCurrentTimeForStats call or, if there was none, since the
// anchors were first fixed.
double Globals::getSceneLoadTimeForStats() {
    return static_cast<double>(engine::Time::UtcNowMilliseconds() - TimeAnchors().sceneLoadUtcMs);
}

// ---- Analytics ----------------------------------------------------------------------------

void Globals::sendGenericStat(const std::string& counter, std::int32_t count, const std::string& kingdom,
                              const std::string& phylum, const std::string& clazz, const std::string& family,
                              const std::string& genus, bool dispatchNow) {
    // Without a statistics service the event is dropped, not queued. sendStats, sendStatWithRoomId
    // and registerLocalNotif all send through here, so this check covers them too.
    auto stats = TW::TWSDK::StatsInstance();
    if (!stats) return;
    stats->Count(counter, count, kingdom, phylum, clazz, family, genus, dispatchNow);
}

void Globals::sendStats(Counter counter, std::int32_t count, const std::string& kingdom, const std::string& phylum,
                        const std::string& clazz, const std::string& family, SceneName genus, bool dispatchNow) {
    std::string genusText = genus == SceneName::none ? std::string() : SceneNameText(genus);
    // A visit to the gameplay screen reports the whole seconds since the app start in place of the
    // scene, whatever genus was passed. With a start at second 1000 and a clock of 1042900 ms the
    // text is "42".
    if (counter == Counter::visit && kingdom == "gameplay_screen") {
        genusText = std::to_string(timeNow() / 1000 - AppStartTime());
    }
    sendGenericStat(CounterName(counter), count, kingdom, phylum, clazz, family, genusText, dispatchNow);
}

void Globals::sendStatWithRoomId(Counter counter, std::int32_t count, const std::string& kingdom,
                                 const std::string& phylum, const std::string& clazz, const std::string& family,
                                 bool dispatchNow) {
    // GetMg creates the realtime client when there is none yet, so sending such a statistic can be
    // what starts it. Outside a game room the genus is "no-room".
    auto game = GetMg();
    const std::string room =
        game && game->currentGameRoomContext ? game->currentGameRoomContext->roomId : std::string("no-room");
    sendGenericStat(CounterName(counter), count, kingdom, phylum, clazz, family, room, dispatchNow);
}

std::string Globals::GetCurrentSceneName() { return engine::SceneManager::GetActiveSceneName(); }

SceneName Globals::GetCurrentSceneNameForStats() {
    const std::string scene = GetCurrentSceneName();
    if (scene == "lobbyScene") {
        // Relies on the numeric order of CURRENT_STATE: a state numbered above LOBBY_LEADERBOARD
        // counts as the room view. A new or moved enumerator can change what is reported. Without
        // a bottom HUD the lobby is assumed.
        const bool roomView = LobbyBottomHUD::instance &&
                              static_cast<std::int32_t>(LobbyBottomHUD::instance->state) >
                                  static_cast<std::int32_t>(LobbyBottomHUD::CURRENT_STATE::LOBBY_LEADERBOARD);
        return roomView ? SceneName::room_screen : SceneName::lobby_screen;
    }
    if (scene == "gameScene") return SceneName::gameplay_screen;
    // The fallback for any scene other than the two above, not just the login scene.
    return SceneName::login_screen;
}

// Folds the gameplay types into the few mode names used in texts: bot and free-style games online
// count as "online_random", and both private types as "online_private". A type without a case
// gives "no_mode".
std::string Globals::GetModeName() {
    using T = Gameplay::GAMEPLAY_TYPE;
    switch (gameScene::GetSelectedGamePlayType()) {
        case T::ONLINE_PLAY:
        case T::ONLINE_BOT:
        case T::ONLINE_FREE_STYLE_PLAY:
            return "online_random";
        case T::ONLINE_PVT_PLAY:
        case T::ONLINE_PVT_FREE_STYLE_PLAY:
            return "online_private";
        case T::OFFLINE:
        case T::OFFLINE_BOT:
            return "offline";
        case T::Rush:
            return "rush";
        case T::Arena:
            return "arena";
        default:
            return "no_mode";
    }
}

// ---- Crash reporting ----------------------------------------------------------------------

std::string Globals::CrashActionName(CRASH_ACTION action) {
    // There is no default case, so a value outside the enumeration falls through to the return
    // below and is written as its number.
    switch (action) {
        case CRASH_ACTION::START: return "START";
        case CRASH_ACTION::END: return "END";
        case CRASH_ACTION::REJECT: return "REJECT";
        case CRASH_ACTION::BUTTON: return "BUTTON";
        case CRASH_ACTION::POPUP: return "POPUP";
        case CRASH_ACTION::GENERIC: return "GENERIC";
    }
    return std::to_string(static_cast<std::int32_t>(action));
}

std::string Globals::CrashLogText(SceneName scene, const std::string& senderType, CRASH_ACTION action,
                                  const std::string& param) {
    // The parts are joined in a fixed order, so a button press with param "buy" sent by
    // ConfigManager ends in "_ConfigManager_BUTTON_buy". An empty param adds no trailing
    // underscore.
    std::string text = SceneNameText(scene) + "_" + senderType + "_" + CrashActionName(action);
    if (!param.empty()) text += "_" + param;
    return text;
}

void Globals::SendCrashLogNamed(SceneName scene, const std::string& senderType, CRASH_ACTION action,
                                const std::string& param) {
    TWLogger::sendCrashLogs(CrashLogText(scene, senderType, action, param));
}

void Globals::SendCrashException(const std::exception& exception) { TWLogger::sendCrashException(exception); }

std::string Globals::UnqualifiedTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates the text with malloc, so it must be released with free and not
    // delete. On failure it returns null, the raw type name is used instead, and freeing null does
    // nothing.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    // The declared name only: no namespace, no template arguments.
    if (auto angle = name.find('<'); angle != std::string::npos) name.erase(angle);
    // Must come after the template arguments are cut, since they can contain "::" themselves.
    // "ns::Box<std::string>" first becomes "ns::Box", then "Box"; in the other order the search
    // would stop inside the arguments.
    if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

// ---- Notifications ------------------------------------------------------------------------

void Globals::registerLocalNotif(std::int32_t delayMs, std::int32_t id, const std::string& counter,
                                 const std::string& kingdom, const std::string& title, const std::string& message) {
    (void)counter;
    clog::debug("Setting a LN now");
    const std::string family = StatsOsVersion();
    const std::string genus = StatsModel();
    // The statistic that travels with the notification. It carries the same kingdom, id, system
    // version and model as the "local_notif" one sent below, so the two can be matched.
    const TW::NotifStat payload("local_notif_display", 1, "display", kingdom, std::to_string(id), family, genus);
    const std::string statsData = TW::Utils::JsonConvert::SerializeObject(payload);
    // Wraps the JSON text once more as a JSON string: {"a":1} becomes "{\"a\":1}". A reader of
    // messageData therefore has to decode twice, while statsData below carries the plain form.
    const std::string notifMsg = nlohmann::json(statsData).dump();

    TW::LocalNotificationRequest request;
    request.delayMs = delayMs;
    request.title = title;
    request.message = message;
    request.messageData = notifMsg;
    request.backgroundColour = "#00000000";
    request.id = id;
    request.sound = true;
    request.vibrate = true;
    request.lights = true;
    request.smallIcon = "notify_icon_small";
    request.channel = "default";
    request.statsData = statsData;
    TW::TWSDK::LNInstance()->SendNotification(std::move(request));

    // The count reported is the delay in whole minutes, cut and not rounded: 90000 ms gives 1, and
    // anything under a minute gives 0.
    const auto minutes = static_cast<std::int32_t>(static_cast<float>(delayMs) / 60000.0f);
    sendGenericStat("local_notif", minutes, "send", kingdom, std::to_string(id), family, genus, false);
}

void Globals::cancelAllLocalNotif() { TW::TWSDK::LNInstance()->ClearNotifications(); }

// ---- Realtime client and app quit ---------------------------------------------------------

std::shared_ptr<mg::MiniGame> Globals::GetMg() {
    // Built on first use and then shared by every caller until ReleaseMg or ResetState lets it go.
    // The manager is initialised with its bridge before it is asked for a game.
    if (!carromMiniGame) {
        mg::MiniGameManager::InitManager(std::make_shared<BrinzelClientBridge>());
        carromMiniGame =
            mg::MiniGameManager::CreateNewMiniGame(CONST_MG_GAME_ID, std::make_shared<BrinzelRoomGameHandler>());
    }
    return carromMiniGame;
}

// Goes through GetMg, so despite being a query it creates the client when there is none.
std::string Globals::GetCurrentGameRoomIDIfAvailable() { return GetMg()->getRoomIdIfAvailable(); }

// Gives up this class's reference first, then resets the manager. Anyone still holding the shared
// pointer keeps the client alive, and a later GetMg call builds a new one.
void Globals::ReleaseMg() {
    carromMiniGame.reset();
    mg::MiniGameManager::Reset();
}

// Closes only the WormHole, and does not create one just to close it. The realtime client is left
// to ReleaseMg.
void Globals::OnApplicationQuitGlobal() {
    clog::debug("Globals. OnApplicationQuitGlobal. Shutting down all services... ");
    TW::WormHole::DestroyIfExists();
}

// ---- Player reload and purchases ----------------------------------------------------------

engine::Task<bool> Globals::ReloadUserInBg() {
    clog::debug("Player ReloadUserInBg Requested...");
    auto manager = TW::TWSDK::GetUserMgr();
    // The await sits inside the try so that a failure surfacing when the reload finishes is caught
    // as well. Only TWException turns into false; any other exception reaches whoever awaits this
    // task.
    try {
        auto reload = manager->ReloadUser();
        co_await reload;
    } catch (const TW::TWException& e) {
        clog::error(e, "Couldn't reload player profile.");
        co_return false;
    }
    clog::debug("Player RELOADED!!!");
    co_return true;
}

engine::Task<void> Globals::ConvertRoomJoinGemToCoin(std::string modeId, std::string roomId) {
    // Offline, the task ends normally after the ribbon and no request is sent. The caller gets no
    // result that tells this apart from a completed conversion.
    if (TW::TWSDK::platformSpecificNetworkState.load() == engine::NetworkReachability::NotReachable) {
        if (RibbonText::instance) RibbonText::instance->ShowRibbon("No Internet", "Please Check Your Internet", 2.0f);
        co_return;
    }
    // modeId and roomId are parameters by value, so the coroutine owns its copies and does not
    // depend on the caller's strings.
    platform::json::Json payload = platform::json::Json::object();
    payload["useCase"] = "roomJoin";
    payload["modeId"] = modeId;
    payload["roomId"] = roomId;
    auto manager = TW::TWSDK::GetUserMgr();
    auto call = manager->callGameMethod("convertGemToCoin", std::move(payload));
    auto reply = co_await call;
    // The HUD is looked up after the await because the lobby may have gone while the request was
    // running. An empty reply leaves the view as it was. An exception from the call is not caught
    // here and reaches the awaiter.
    if (reply && LobbyMainHUD::instance) LobbyMainHUD::instance->UpdateView();
}

// ---- Support and previous totals ----------------------------------------------------------

std::string Globals::GetFeedBackPrefixString() {
    // Whatever standard exception occurs while collecting the details, the result is an empty
    // prefix and an error line, so a support message can still be written.
    try {
        auto profile = getCarromPlayerProfile();
        if (!profile) throw std::runtime_error("No player profile for the support message");
        // The profile's country comes first; the location finder is asked only when that is empty.
        std::string country = getCountry();
        if (country.empty()) country = LocationFinder::getCountry();
        // One line ending in a newline, so text appended to it starts on its own line. A missing
        // pid leaves its place empty, and a version of 1.0 appears as "1".
        return "User ID - " + profile->pid.value_or("") + " Version - " + ShortestText(TW::TWSDK::GetAppVersion()) +
               " Device - " + engine::SystemInfo::deviceModel() + " Language - " +
               engine::SystemInfo::systemLanguage() + " Country - " + country + " OS - " +
               engine::SystemInfo::operatingSystem() + " Gid - " + std::to_string(engine::SystemInfo::geoId()) +
               " Install OS - " + "gplay" + "\n";
    } catch (const std::exception& e) {
        clog::error(e.what());
        return "";
    }
}

void Globals::RecordCurrentUserDataToCache() {
    auto profile = getCarromPlayerProfile();
    auto reply = getCarromPlayerLoadResponse();
    // Starts from zeros, so a part missing from the profile or reply is recorded as 0 and does not
    // keep its earlier total.
    PreviousUserCache cache;
    if (profile && profile->skills) {
        cache.xpValue = profile->skills->xp;
        cache.level = profile->skills->level;
    }
    // The maximum comes from the reply, while xp and level come from the profile's skills, so
    // either can be present without the other.
    if (reply) cache.xpMaxValue = reply->currentLevelMaxXp;
    if (profile && profile->economy) {
        cache.coins = profile->economy->coins;
        cache.gems = profile->economy->gems;
    }
    // Replaces the whole record, including a level set earlier through SetUserLevelToCache.
    previousUserCache = cache;
    clog::debug("RecordCurrentUserDataToCache");
}

// ---- Small conversions --------------------------------------------------------------------

Globals::Color Globals::GetColorFromHexaDecimal(const std::string& hex) {
    const std::string text = !hex.empty() && hex.front() == '#' ? hex.substr(1) : hex;
    std::uint32_t value = 0;
    // Hexadecimal is tried before names. No name in the table consists only of the digits 0-9 and
    // a-f, so none of them is taken for a number.
    if (!ParseHex(text, value)) {
        const auto rgb = NamedColour(text);
        if (!rgb) return {};
        // Named colours have no alpha part and are fully opaque.
        return {static_cast<float>(*rgb >> 16) / 255.0f, static_cast<float>((*rgb >> 8) & 0xFF) / 255.0f,
                static_cast<float>(*rgb & 0xFF) / 255.0f, 1.0f};
    }
    // Cuts one component out of the value and scales it to 0..1. A single digit stands for that
    // digit doubled, which is what times 17 does: "#f80" gives 15 * 17 = 255, 8 * 17 = 136 and 0.
    auto channel = [&](int shift, int bits) {
        const std::uint32_t v = (value >> shift) & ((1u << bits) - 1);
        return bits == 4 ? static_cast<float>(v * 17) / 255.0f : static_cast<float>(v) / 255.0f;
    };
    // The number of digits decides the layout, not the value, so leading zeros count: "00ff00" is
    // green although its value is only 0xFF00. In the eight-digit form alpha is the lowest byte.
    // Five digits, for example, parse but give all zeros.
    switch (text.size()) {
        case 3: return {channel(8, 4), channel(4, 4), channel(0, 4), 1.0f};
        case 6: return {channel(16, 8), channel(8, 8), channel(0, 8), 1.0f};
        case 8: return {channel(24, 8), channel(16, 8), channel(8, 8), channel(0, 8)};
        default: return {};
    }
}

// Accepts no "#" and sets no upper limit: "80" gives 128 / 255, about 0.502, "FF" gives 1, and
// "100" gives slightly more than 1.
float Globals::HexToFLoatNormalized(const std::string& hex) {
    std::uint32_t value = 0;
    if (!ParseHex(hex, value)) throw std::invalid_argument("Not a base-16 number: " + hex);
    return static_cast<float>(value) / 255.0f;
}

std::string Globals::EncodeToBase64(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // The view borrows the text's bytes and carries their length, so zero bytes inside the text
    // are encoded too.
    return platform::Crypto::base64Encode(platform::ByteView(bytes, text.size()));
}

std::string Globals::DecodeBase64(const std::string& text) {
    auto bytes = platform::Crypto::base64Decode(text);
    if (!bytes) throw std::invalid_argument("Not Base64: " + bytes.error());
    // The decoded bytes are returned as they are, zero bytes included; nothing checks that they
    // form readable text.
    return std::string(bytes->begin(), bytes->end());
}

// ---- Tests --------------------------------------------------------------------------------

void Globals::ResetState() {
    // The values set here repeat the initial values in Globals.h. A new static, or a changed
    // default there, needs the same change here, or state carries over between tests.
    carromPlayerLoadResponse.reset();
    fbProfilePic.clear();
    fbProfilePicUrl.clear();
    cachedSettingFlags = -1;
    isNewFbUser = false;
    didLogout = false;
    microphonePopupShown = false;
    visitToVoicePackStorePending = false;
    gameCount = 0;
    onlineGameCount = 0;
    isRoomUnlockAnimationPending = false;
    pendingUnlockRoomId.clear();
    myOldRankOnFriendLb = 0;
    isPopUpshowed = false;
    isBackToLobbyFromGameScene = false;
    selectedRoomNumber = 0;
    selectedGameModeForRoomScroll = "online_random";
    insufficientPopUpModeID.clear();
    insufficientPopUpRoomID.clear();
    feedbackString.clear();
    feedbackNumber.clear();
    previousUserCache = PreviousUserCache{};
    // Drops this class's reference only; unlike ReleaseMg, it does not reset the manager.
    carromMiniGame.reset();
    // The next clock call fixes new anchors, so a test that sets its own clock afterwards gets a
    // matching app start.
    anchors.reset();
    localZoneOffsetMinutes.reset();
    SetPermissions(nullptr);
}
