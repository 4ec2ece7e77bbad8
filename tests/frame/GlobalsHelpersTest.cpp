// Globals' helpers: readable time, local hour, the analytics rows, crash breadcrumbs, the local
// notification's payload and row, the mode name, the scene name for statistics, the colour and
// Base64 conversions, the previous totals and the quit hook.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "lobby/LobbyBottomHUD.h"
#include "realtime/MiniGame.h"
#include "sdk/LocalNotif.h"
#include "sdk/TWSDK.h"
#include "tests/frame/GlobalsTestSupport.h"

namespace {

using Fixture = frametest::GlobalsFixture<sdktest::SdkTest>;
// Runs on the SDK fixture without a backend, so a test that needs a reply puts it in with
// CacheReply.
class GlobalsHelpersTest : public Fixture {};

// An empty type: its name is the one thing a breadcrumb takes from it.
struct Sender {};
namespace inner {
// Sits in a namespace of its own to show that a breadcrumb prints the bare class name without what
// encloses it.
struct LobbyController {};
}  // namespace inner

TEST_F(GlobalsHelpersTest, ReadableTimeTakesTheMagnitudeAndDoesNotWrapHours) {
    struct Case {
        std::int64_t ms, hours, minutes, seconds;
    };
    // The first case is -3723000 ms: the sign is dropped and 3723 s become 1 h, 2 min, 3 s. 25
    // hours stay 25, as there is no day to carry into, and 59999 ms are cut to 59 s, not rounded
    // up. INT64_MIN has no positive counterpart in 64 bits, so its magnitude is held at INT64_MAX
    // and the expected numbers are worked out from that.
    const Case cases[] = {
        {-((3600 + 120 + 3) * 1000LL), 1, 2, 3},
        {25 * 3600000LL, 25, 0, 0},
        {59999, 0, 0, 59},
        {0, 0, 0, 0},
        {INT64_MIN, INT64_MAX / 3600000, (INT64_MAX / 1000 % 3600) / 60, INT64_MAX / 1000 % 60},
    };
    for (const Case& c : cases) {
        // No result can be negative, so starting from -1 shows up an output that was never
        // written.
        std::int64_t h = -1, m = -1, s = -1;
        Globals::getDeltaMillisecondsInReadableTime(c.ms, h, m, s);
        EXPECT_EQ(h, c.hours) << c.ms;
        EXPECT_EQ(m, c.minutes) << c.ms;
        EXPECT_EQ(s, c.seconds) << c.ms;
    }
    // The result is the second argument less the first: 4 - 10 = -6. A moment in the future is
    // therefore positive when measured from now. The manual clock stands still between the two
    // reads, which makes the 5 exact.
    EXPECT_EQ(Globals::differenceTime(10, 4), -6);
    EXPECT_EQ(Globals::differenceTimeFromNow(Globals::timeNow() + 5), 5);
}

TEST_F(GlobalsHelpersTest, LocalHourFollowsTheZone) {
    // Half past midnight UTC with a zone 330 minutes ahead gives 00:30 + 5:30 = 06:00 local time.
    engine().clock().SetUtcMilliseconds(engine::ManualClock::kDefaultUtcStartMilliseconds + 30 * 60000);
    Globals::SetLocalZoneOffsetMinutes(330);
    EXPECT_DOUBLE_EQ(Globals::GetCurrentTimeInHour(), 6.0);
    EXPECT_EQ(Globals::LocalDateTimeText(), "2024-01-01 06:00:00");
    // Parsing gives local milliseconds, not UTC, so the text has to be compared with
    // LocalNowMilliseconds.
    EXPECT_EQ(Globals::ParseLocalDateTimeText("2024-01-01 06:00:00"), Globals::LocalNowMilliseconds());
    // The layout is strict: a day missing from the calendar, hour 24, a T between date and time
    // and an hour of one digit are each refused.
    for (const char* bad : {"2024-02-30 00:00:00", "2024-01-01 24:00:00", "2024-01-01T06:00:00", "2024-01-01 6:00:00"})
        EXPECT_THROW(Globals::ParseLocalDateTimeText(bad), std::invalid_argument) << bad;
}

TEST_F(GlobalsHelpersTest, StatsRowsGetTheirNamesAndTheGameplayVisitTheSecondsSinceStart) {
    // Must do nothing rather than fail. The later count of four rows shows that this one was
    // neither sent nor kept for later.
    Globals::sendStats(Counter::button, 1, "k", "p", "c", "f", SceneName::lobby_screen);  // no statistics yet
    Stats();
    // AppStartTime is in seconds while timeNow is in milliseconds, hence the division by 1000
    // below. Advancing 42500 ms gives 42 whole seconds.
    const std::int64_t start = Globals::AppStartTime();
    engine().clock().AdvanceMilliseconds(42500);
    Globals::sendStats(Counter::visit, 1, "gameplay_screen", "p", "c", "f", SceneName::lobby_screen, true);
    Globals::sendStats(Counter::visit, 1, "lobby_screen", "p", "c", "f", SceneName::lobby_screen);
    Globals::sendStats(Counter::popup, 2, "k", "p", "c", "f", SceneName::none);
    Globals::sendGenericStat("custom", 3, "k", "p", "c", "f", "g");
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (TW::StatsRow{"visit", 1, "gameplay_screen", "p", "c", "f",
                                     std::to_string(Globals::timeNow() / 1000 - start), true, Stats()->country()}));
    EXPECT_EQ(rows[0].genus, "42");
    // The seconds go out just for the gameplay visit; another visit keeps the scene's name in
    // genus, and SceneName::none leaves it empty.
    EXPECT_EQ(rows[1].genus, "lobby_screen");
    EXPECT_EQ(rows[2].counter, "popup");
    EXPECT_EQ(rows[2].genus, "");
    EXPECT_EQ(rows[3], (TW::StatsRow{"custom", 3, "k", "p", "c", "f", "g", false, Stats()->country()}));
}

TEST_F(GlobalsHelpersTest, RoomRowsNameTheRealtimeRoomOrNoRoom) {
    Stats();
    Globals::sendStatWithRoomId(Counter::gameplay, 1, "k", "p", "c", "f");
    // Made on demand and then kept: the second call has to return the same object, or a joined
    // room would be lost between calls.
    ASSERT_NE(Globals::GetMg(), nullptr);
    EXPECT_EQ(Globals::GetMg(), Globals::GetMg());
    EXPECT_EQ(Globals::GetMg()->gameId, "brinzel");
    // Two different texts stand for "not in a room": the accessor says RoomNA and the row says
    // no-room. They are not interchangeable.
    EXPECT_EQ(Globals::GetCurrentGameRoomIDIfAvailable(), "RoomNA");
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].genus, "no-room");
    EXPECT_EQ(Rows()[0].counter, "gameplay");
}

TEST_F(GlobalsHelpersTest, BreadcrumbsNameSceneSenderTypeActionAndParameter) {
    // A std::string and a plain literal both print as String, an object prints its class name, and
    // a type_info prints Type instead of the type it describes. An empty parameter is left out
    // together with its underscore.
    Globals::SendCrashLog(SceneName::login_screen, std::string("ConfigManager"), Globals::CRASH_ACTION::GENERIC, "p1");
    Globals::SendCrashLog(SceneName::lobby_screen, Sender{}, Globals::CRASH_ACTION::BUTTON, "");
    Globals::SendCrashLog(SceneName::gameplay_screen, inner::LobbyController{}, Globals::CRASH_ACTION::START, "x");
    Globals::SendCrashLog(SceneName::none, typeid(Sender), Globals::CRASH_ACTION::END, "");
    Globals::SendCrashLog(SceneName::room_screen, "text", Globals::CRASH_ACTION::POPUP, "");
    EXPECT_EQ(Breadcrumbs(), (std::vector<std::string>{
                                 "login_screen_String_GENERIC_p1",
                                 "lobby_screen_Sender_BUTTON",
                                 "gameplay_screen_LobbyController_START_x",
                                 "none_Type_END",
                                 "room_screen_String_POPUP",
                             }));
}

TEST_F(GlobalsHelpersTest, TheLocalNotificationCarriesItsPayloadTwiceAndCountsWholeMinutes) {
    auto stats = Stats();
    stats->SetOsVersion("Linux 6.1");
    stats->SetModel("PC");
    // 179999 ms is one short of three minutes, so the division by 60000 gives 2, and that is the
    // count in the row below. The third argument turns up in none of the fields checked.
    Globals::registerLocalNotif(179999, 7, "unused", "free_reward", "Title", "Message");

    auto scheduled = TW::TWSDK::LNInstance()->scheduled();
    ASSERT_EQ(scheduled.size(), 1u);
    const auto& n = scheduled[0];
    // Compared as text, so the order of the keys is part of the expectation.
    const std::string statsData =
        R"({"counter":"local_notif_display","count":1,"kingdom":"display","phylum":"free_reward",)"
        R"("clazz":"7","family":"Linux 6.1","genus":"PC"})";
    EXPECT_EQ(n.statsData, statsData);
    // Making a JSON value from the text and dumping it wraps it in quotes and escapes the quotes
    // inside. messageData is thus a JSON string that holds the payload, not the object itself, and
    // its reader has to decode twice.
    EXPECT_EQ(n.messageData, nlohmann::json(statsData).dump());
    EXPECT_EQ(n.messageData.substr(0, 16), R"("{\"counter\":\")");
    EXPECT_EQ(n.delayMs, 179999);
    EXPECT_EQ(n.id, 7);
    EXPECT_EQ(n.title, "Title");
    EXPECT_EQ(n.message, "Message");
    EXPECT_EQ(n.smallIcon, "notify_icon_small");
    EXPECT_EQ(n.bigIcon, "");
    EXPECT_EQ(n.channel, "default");
    EXPECT_TRUE(n.sound && n.vibrate && n.lights);
    EXPECT_FALSE(n.actions);

    ASSERT_EQ(Rows().size(), 1u);
    // Here the count is the delay in minutes, not a number of notifications.
    EXPECT_EQ(Rows()[0], (TW::StatsRow{"local_notif", 2, "send", "free_reward", "7", "Linux 6.1", "PC", false, Stats()->country()}));

    Globals::cancelAllLocalNotif();
    EXPECT_TRUE(TW::TWSDK::LNInstance()->scheduled().empty());
}

TEST_F(GlobalsHelpersTest, ModeNameAndTypeLabelFollowTheSelectedType) {
    using T = Gameplay::GAMEPLAY_TYPE;
    struct Case {
        T type;
        const char* mode;
        const char* label;
    };
    // The two names answer different questions and need not agree: ONLINE_BOT counts as
    // online_random by mode but carries the label offline_singleplayer. Types without a name of
    // their own, GAMEPLAY_MAX included, end up as no_mode and offline_singleplayer.
    const Case cases[] = {
        {T::OFFLINE, "offline", "offline_multiplayer"},
        {T::Arena, "arena", "offline_singleplayer"},
        {T::Rush, "rush", "offline_singleplayer"},
        {T::OFFLINE_BOT, "offline", "offline_singleplayer"},
        {T::ONLINE_PLAY, "online_random", "online_random"},
        {T::ONLINE_BOT, "online_random", "offline_singleplayer"},
        {T::ONLINE_PVT_PLAY, "online_private", "online_private"},
        {T::ONLINE_FREE_STYLE_PLAY, "online_random", "online_random"},
        {T::ONLINE_PVT_FREE_STYLE_PLAY, "online_private", "online_private"},
        {T::OFFLINE_PLAYER_PROGRESSION, "no_mode", "offline_singleplayer"},
        {T::OFFLINE_DEEPENING, "no_mode", "offline_singleplayer"},
        {T::OFFLINE_LUCKY_SHOT, "no_mode", "offline_singleplayer"},
        {T::GAMEPLAY_MAX, "no_mode", "offline_singleplayer"},
    };
    for (const Case& c : cases) {
        // The selected type is shared state that both getters read, so it has to be set anew
        // before each pair of checks.
        gameScene::SetGamePlayType(c.type, "default");
        EXPECT_EQ(Globals::GetModeName(), c.mode) << Gameplay::TypeName(c.type);
        EXPECT_EQ(gameScene::GetSelectedGamePlayTypeString(), c.label) << Gameplay::TypeName(c.type);
    }
    EXPECT_TRUE(log().Contains("Selected GamePlay - ONLINE_PLAY :: RoomCode : default"));
}

TEST_F(GlobalsHelpersTest, SceneNameForStatsTellsRoomViewsFromTheLobby) {
    // With no scene loaded yet, the login screen is the answer.
    EXPECT_EQ(Globals::GetCurrentSceneNameForStats(), SceneName::login_screen);
    // The builders are empty because just the scene's name matters here. A load takes effect at
    // the next engine step, so each LoadScene is followed by one.
    engine::SceneManager::RegisterScene("lobbyScene", [] {});
    engine::SceneManager::RegisterScene("gameScene", [] {});
    engine::SceneManager::LoadScene("lobbyScene");
    engine().Step();
    EXPECT_EQ(Globals::GetCurrentSceneName(), "lobbyScene");
    EXPECT_EQ(Globals::GetCurrentSceneNameForStats(), SceneName::lobby_screen);
    auto& bar = engine::GameObject::Create("LobbyBottomHUD").AddComponent<LobbyBottomHUD>();
    EXPECT_EQ(LobbyBottomHUD::instance, &bar);
    // The bar's presence is not enough to leave the lobby: of the two states tried, ROOM alone
    // changes the name.
    bar.state = LobbyBottomHUD::CURRENT_STATE::LOBBY_LEADERBOARD;
    EXPECT_EQ(Globals::GetCurrentSceneNameForStats(), SceneName::lobby_screen);
    bar.state = LobbyBottomHUD::CURRENT_STATE::ROOM;
    EXPECT_EQ(Globals::GetCurrentSceneNameForStats(), SceneName::room_screen);
    engine::SceneManager::LoadScene("gameScene");
    engine().Step();
    // Changing the scene destroys the bar and clears the static pointer, so its last state, ROOM,
    // no longer counts. `bar` must not be used from here on.
    EXPECT_EQ(LobbyBottomHUD::instance, nullptr);
    EXPECT_EQ(Globals::GetCurrentSceneNameForStats(), SceneName::gameplay_screen);
}

TEST_F(GlobalsHelpersTest, ColoursFromHexTextOrAName) {
    using C = Globals::Color;
    struct Case {
        const char* text;
        C colour;
    };
    // Eight digits carry alpha last: 80 is 128, so 128/255. In the three-digit form each digit is
    // doubled, A becoming AA = 170. Names ignore case and may follow one hash. Anything else gives
    // the default colour without throwing: five or nine digits, a second hash, or a minus sign
    // that a lenient number parser would accept.
    const Case cases[] = {
        {"#FF0000", {1, 0, 0, 1}},
        {"00FF00", {0, 1, 0, 1}},
        {"#0000ff80", {0, 0, 1, 128 / 255.0f}},
        {"#F0A", {1, 0, 170 / 255.0f, 1}},
        {"", {}},
        {"#", {}},
        {"red", {1, 0, 0, 1}},
        {"#Navy", {0, 0, 128 / 255.0f, 1}},
        {"ORANGE", {1, 165 / 255.0f, 0, 1}},
        {"grey", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
        {"redd", {}},
        {"##red", {}},
        {"#GG0000", {}},
        {"#12345", {}},
        {"##FF0000", {}},
        {"#-FFFFF", {}},
        {"#FFFFFFFFF", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Globals::GetColorFromHexaDecimal(c.text), c.colour) << c.text;
    EXPECT_FLOAT_EQ(Globals::HexToFLoatNormalized("80"), 128 / 255.0f);
    // Unlike the colour lookup, the helper for a single pair of digits throws on bad text.
    EXPECT_THROW(Globals::HexToFLoatNormalized("zz"), std::invalid_argument);
}

TEST_F(GlobalsHelpersTest, Base64RoundTripsUtf8AndRefusesBadInput) {
    // é takes two bytes in UTF-8, so the text is 6 bytes and fills 8 Base64 characters without
    // padding. The two bytes of "ab" below cover the padded form.
    EXPECT_EQ(Globals::EncodeToBase64("héllo"), "aMOpbGxv");
    EXPECT_EQ(Globals::DecodeBase64("aMOpbGxv"), "héllo");
    EXPECT_EQ(Globals::EncodeToBase64(""), "");
    EXPECT_EQ(Globals::DecodeBase64(Globals::EncodeToBase64("ab")), "ab");
    // One input each for a length that is no multiple of four, a character outside the alphabet
    // and padding at the front.
    for (const char* bad : {"aMOpbGx", "a$==", "=abc"}) EXPECT_THROW(Globals::DecodeBase64(bad), std::invalid_argument);
}

TEST_F(GlobalsHelpersTest, PreviousTotalsAreCopiesAndQuitClosesThePeerChannel) {
    CacheReply(R"({"currentLevelMaxXp": 900})");
    Globals::RecordCurrentUserDataToCache();  // no profile: only the reply's part
    // A copy, so the 5 written to it below must not reach the stored totals. SetUserLevelToCache
    // does write to them, and changes the level alone.
    auto cache = Globals::GetUserDataFromCache();
    EXPECT_EQ(cache.xpMaxValue, 900);
    EXPECT_EQ(cache.coins, 0);
    cache.coins = 5;
    Globals::SetUserLevelToCache(4);
    EXPECT_EQ(Globals::GetUserDataFromCache().coins, 0);
    EXPECT_EQ(Globals::GetUserDataFromCache().level, 4);

    Globals::OnApplicationQuitGlobal();
    EXPECT_TRUE(log().Contains("Globals. OnApplicationQuitGlobal. Shutting down all services... "));
    EXPECT_EQ(Globals::GetFeedBackPrefixString(), "");  // no profile yet
}

}  // namespace
