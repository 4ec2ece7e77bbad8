// Globals' state without a login: the experiment getters and kill switches over a cached reply,
// the accessors' defaults, the settings bitmask and when it reaches the preference store, the
// login-day count over days of the local zone, the feedback and advisory windows, the microphone
// ask, the picture caches and the game's SDK bridge.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/PlayerPrefs.h"
#include "frame/CarromTWSDKBridge.h"
#include "frame/Utf8Text.h"
#include "platform/device/Permissions.h"
#include "tests/frame/GlobalsTestSupport.h"

namespace {

using Fixture = frametest::GlobalsFixture<sdktest::SdkTest>;
// No test here logs in. CacheReply puts a reply in place for the getters, and a later call
// replaces the earlier one.
class GlobalsStateTest : public Fixture {};

// One row per experiment: the key in the reply's map, the getter under test and the value expected
// when the key is absent. Plain function pointers suffice, as the getters take no arguments and
// keep no object.
struct VariantCase {
    const char* key;
    int (*getter)();
    int fallback;
};

// Turns the flag into 0 or 1 so it can be compared like the other variants.
int ChatAndEmoji() { return Globals::IsChatAndEmojiV0() ? 1 : 0; }

TEST_F(GlobalsStateTest, ExperimentGettersReadTheirKeyOrTheirDefault) {
    const VariantCase cases[] = {
        {"bz_equipment_varient_v0", &Globals::GetEquipmentVariantV0, 0},
        {"bz_ftue_v0", &Globals::GetFtueVarient, 0},
        {"bz_feedback", &Globals::GetFeedbackVarient, 0},
        {"bz_freestyle", &Globals::GetFreestyleVariant, 0},
        {"bz_leaderboard", &Globals::GetLeaderboardVariant, 0},
        {"bz_pac_v1", &Globals::GetAdvisoryVariant, 0},
        {"bz_rush_v0", &Globals::GetRushModeVariant, 0},
        {"bz_arena_v0", &Globals::GetArenaModeVariant, 0},
        {"bz_deepening", &Globals::GetDeepeningVariant, 0},
        {"bz_luckyshot", &Globals::GetLuckyShotVariant, 0},
        {"bz_progression_v2_profile", &Globals::GetPlayerProgressionVarient, 0},
        {"bz_progression_chest_first", &Globals::GetPlayerChestFirstVarient, 0},
        {"bz_game_mode_seq", &Globals::GetGameModeSeq, 12345},
        {"bz_what_turn_diagnostics", &Globals::GetWhatTurnDiagnosticsEnabled, 0},
        {"bz_when_turn_diagnostics", &Globals::GetWhenTurnDiagnosticsEnabled, 0},
    };
    for (const auto& c : cases) {
        // The map is there but holds another key, so the fallback is seen to come from the missing
        // key and not from a missing map. The case without a map follows after the loop.
        CacheReply(R"({"bz_experiment": {"other": 7}})");
        EXPECT_EQ(c.getter(), c.fallback) << c.key << " absent";
        // Builds a reply such as {"bz_experiment": {"bz_feedback": 2}}. Each value must come back
        // unchanged: the getters neither clamp it nor treat a stored 0 as absent, which matters
        // for the key whose fallback is 12345.
        for (int value : {0, 1, 2, 3}) {
            CacheReply(std::string(R"({"bz_experiment": {")") + c.key + "\": " + std::to_string(value) + "}}");
            EXPECT_EQ(c.getter(), value) << c.key << " = " << value;
        }
    }
    // A reply without the map gives every default too.
    CacheReply("{}");
    EXPECT_EQ(Globals::GetGameModeSeq(), 12345);
    EXPECT_EQ(Globals::GetDeepeningVariant(), 0);
    // This getter's fallback is 2, not 0.
    EXPECT_EQ(Globals::GetGameNextVariant(), 2);
}

TEST_F(GlobalsStateTest, ChatAndEmojiIsOnOnlyAtTwoAndTheTrainerChestNeedsTheEquipmentVariant) {
    // The test is for equality with 2, not for "at least 2": 3 turns the feature off again.
    for (auto [value, on] : {std::pair{0, false}, {1, false}, {2, true}, {3, false}}) {
        CacheReply(R"({"bz_experiment": {"bz_chat_emoji_v0": )" + std::to_string(value) + "}}");
        EXPECT_EQ(ChatAndEmoji(), on ? 1 : 0) << value;
    }
    CacheReply("{}");
    EXPECT_FALSE(Globals::IsChatAndEmojiV0());

    struct Case {
        std::optional<int> equipment;
        int trainer;
        int expected;
    };
    // The equipment variant acts as a gate. Below 2, or absent, the trainer variant of 2 is
    // reported as 0; from 2 on it passes through as it is.
    for (const Case& c : {Case{std::nullopt, 2, 0}, Case{0, 2, 0}, Case{1, 2, 0}, Case{2, 2, 2}, Case{3, 3, 3}}) {
        std::string map = R"("bz_chest_trainer_v0": )" + std::to_string(c.trainer);
        // The key is left out altogether when no value is given, so that absent and an explicit 0
        // are two separate cases.
        if (c.equipment) map += R"(, "bz_equipment_varient_v0": )" + std::to_string(*c.equipment);
        CacheReply("{\"bz_experiment\": {" + map + "}}");
        EXPECT_EQ(Globals::GetChestTrainerV0(), c.expected) << c.equipment.value_or(-1);
    }
}

TEST_F(GlobalsStateTest, WithoutAnyReplyTheGettersFallBackAndTheMissingCacheIsReportedEachTime) {
    EXPECT_EQ(Globals::GetGameModeSeq(), 12345);
    EXPECT_EQ(Globals::GetTextChatKillSwitch(), 1);
    EXPECT_EQ(Globals::GetHighlightShareKillSwitch(), 1);
    EXPECT_EQ(Globals::GetFbLoginReward(), 5000);
    // One line for each of the four getters above: the missing reply is looked up again on each
    // call, and the first report does not silence the next.
    EXPECT_EQ(Lines("Cached CarromPlayerLoadResponse is NULL!!"), 4u);

    // Each value differs from its fallback. Above all, a 0 for a switch must count as an answer
    // and not be replaced by the fallback of 1.
    CacheReply(R"({"textChatKillSwitch": 0, "highlightShareKillSwitch": 0, "loginReward": 250})");
    EXPECT_EQ(Globals::GetTextChatKillSwitch(), 0);
    EXPECT_EQ(Globals::GetHighlightShareKillSwitch(), 0);
    EXPECT_EQ(Globals::GetFbLoginReward(), 250);
}

TEST_F(GlobalsStateTest, AccessorsWithoutAProfileGiveTheirDefaults) {
    // Everything below has to cope with this null pointer on its own.
    EXPECT_EQ(Globals::getCarromPlayerProfile(), nullptr);
    EXPECT_EQ(Globals::getPlayerPID(), "no-pid");
    EXPECT_EQ(Globals::getPlayerSNID(), "no-snid");
    EXPECT_EQ(Globals::getPlayerDUID(), "no-duid");
    EXPECT_EQ(Globals::GetUserName(), "Guest");
    EXPECT_EQ(Globals::GetLevel(), 1);
    EXPECT_EQ(Globals::GetAvatarID(), 0);
    EXPECT_EQ(Globals::GetUserCoins(), 0);
    EXPECT_EQ(Globals::GetUserGems(), 0);
    // These three read the profile and are off without one, while the cached settings mask starts
    // with everything on. The two sources must not be mixed up.
    EXPECT_FALSE(Globals::isSFX());
    EXPECT_FALSE(Globals::isBGMusic());
    EXPECT_FALSE(Globals::isVibration());
    EXPECT_EQ(Globals::getEquipedStrickerID(), "default_striker");
    EXPECT_EQ(Globals::getEquipedPuckID(), "default_puck");
    EXPECT_EQ(Globals::isPlayerEconomy(), nullptr);
    EXPECT_EQ(Globals::GetMyFbProfilePicUrl(), "");
    // This one has no default to give, so it throws; callers need a profile first.
    EXPECT_THROW(Globals::SetCarromLbUser(), std::logic_error);

    CarromTWSDKBridge bridge;
    EXPECT_EQ(bridge.GetGamesPlayed(), 0);
    EXPECT_EQ(bridge.GetGamesWon(), 0);
}

// n characters cycling through the given ones.
std::string NameOf(const std::vector<std::string>& characters, std::size_t n) {
    std::string name;
    // Appends whole characters, each of which may be several bytes long, so n counts characters
    // and the result is valid UTF-8 for any n.
    for (std::size_t i = 0; i < n; ++i) name += characters[i % characters.size()];
    return name;
}

TEST_F(GlobalsStateTest, NamesAreCutInCharactersNeverInsideOne) {
    const std::vector<std::vector<std::string>> scripts = {
        {"a"}, {"é", "ü"}, {"王", "小"}, {"😀"}, {"a", "é", "王", "😀"}};
    for (const auto& script : scripts) {
        // One below the limit, at it and one above. Just 21 is shortened, to 20; the shorter names
        // have to come back untouched.
        for (std::size_t n : {19, 20, 21}) {
            const std::string name = NameOf(script, n);
            SCOPED_TRACE(name);
            const std::string cut = Globals::GetSmallNameToDisplay(name, 20);
            // The expected cut is built by counting characters and not by slicing the name, so it
            // does not repeat the logic under test. Four emoji already take 16 bytes, so a limit
            // counted in bytes would fail here at once.
            EXPECT_EQ(cut, NameOf(script, std::min<std::size_t>(n, 20)));
            EXPECT_TRUE(Utf8Text::IsValid(cut));
        }
    }
    // A cut that falls inside a character in bytes: 3 characters of 2 bytes each, cut at 2.
    EXPECT_EQ(Globals::GetSmallNameToDisplay("ééé", 2), "éé");
    EXPECT_EQ(Globals::GetSmallNameToDisplay("王小明", 1), "王");
    // Bytes that are not UTF-8 come out replaced, in the cut and in the first name alike.
    EXPECT_EQ(Globals::GetSmallNameToDisplay("a\xE7\x8E", 5),
              "a" + std::string(Utf8Text::kReplacement) + std::string(Utf8Text::kReplacement));
    // 0xC3 opens a two-byte character, but a blank follows it. The stray byte has to be replaced
    // before the first name is handed out, or invalid text would reach the caller.
    EXPECT_TRUE(Utf8Text::IsValid(Globals::GetFirstName("\xC3 Smith")));
}

TEST_F(GlobalsStateTest, NameHelpers) {
    EXPECT_EQ(Globals::GetFirstName("Ada Lovelace King"), "Ada");
    EXPECT_EQ(Globals::GetFirstName("Ada"), "Ada");
    EXPECT_EQ(Globals::GetFirstName("Zoë Jürgen"), "Zoë");
    // A plain cut, with no dots or other mark added to show that letters are missing.
    EXPECT_EQ(Globals::GetSmallNameToDisplay("Lovelace", 4), "Love");
    EXPECT_EQ(Globals::GetSmallNameToDisplay("Ada", 4), "Ada");
    EXPECT_EQ(Globals::GetPidStringForDisplayName("p42"), "Guest-p42");
    // An empty pid is treated like a missing one, so that no name ends in a bare dash.
    EXPECT_EQ(Globals::GetPidStringForDisplayName(""), "Guest");
    EXPECT_EQ(Globals::GetPidStringForDisplayName(std::nullopt), "Guest");
}

TEST_F(GlobalsStateTest, SettingsBitmaskStartsAllOnAndReachesThePreferencesOnlyWhenSaved) {
    // 1023 is ten bits, all set.
    EXPECT_EQ(Globals::GetCachedSettins(), 1023);
    EXPECT_TRUE(Globals::Cache_IsSoundOn());
    EXPECT_TRUE(Globals::Cache_IsMusicOn());
    EXPECT_TRUE(Globals::Cache_IsVibrationOn());

    // Called twice on purpose: clearing a bit that is already clear must change nothing. Music is
    // the bit worth 2, so 1023 becomes 1021; toggling would bring back 1023 and subtracting twice
    // would give 1019.
    Globals::Cache_SetMusic(false);
    Globals::Cache_SetMusic(false);
    EXPECT_EQ(Globals::GetCachedSettins(), 1021);
    EXPECT_FALSE(Globals::Cache_IsMusicOn());
    // So far the change lives in memory alone; SaveCachedSettings is what writes it.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("cache_settingFlags"));

    Globals::SaveCachedSettings();
    EXPECT_EQ(engine::PlayerPrefs::GetInt("cache_settingFlags"), 1021);

    // A fresh run reads the stored mask back; without a profile the sync turns the three off.
    Globals::ResetState();
    // Off because the stored 1021 was read; a mask at its starting value would say on.
    EXPECT_FALSE(Globals::Cache_IsMusicOn());
    Globals::SyncCachedSettingsWithGlobal();
    // Without a profile all three settings read as off, so the sync also clears the bits worth 1
    // and 4: 1021 - 5 = 1016. The other seven bits stay as they were.
    EXPECT_EQ(Globals::GetCachedSettins(), 1016);
}

TEST_F(GlobalsStateTest, LoginDaysCountLocalDaysOnce) {
    Globals::SetLocalZoneOffsetMinutes(120);
    // 2024-01-01 21:30 UTC is 23:30 on the 1st in the zone; an hour later it is the 2nd there.
    const std::int64_t base = engine::ManualClock::kDefaultUtcStartMilliseconds + (21 * 60 + 30) * 60000LL;
    engine().clock().SetUtcMilliseconds(base);
    Globals::CalCulateLoginDay();
    // The second call on the same day must not count again.
    Globals::CalCulateLoginDay();
    EXPECT_EQ(Globals::Getint("day"), 1);
    EXPECT_EQ(Globals::Getint("date"), 1);

    // Set to 1 so that the new day can be seen to put it back to 0.
    engine::PlayerPrefs::SetInt("popupshowed", 1);
    // In UTC this is still the 1st, at 22:30, but the zone two hours ahead has reached 00:30 on
    // the 2nd. Counting by the UTC date would miss the new day.
    engine().clock().SetUtcMilliseconds(base + 3600000);
    Globals::CalCulateLoginDay();
    EXPECT_EQ(Globals::Getint("day"), 2);
    EXPECT_EQ(Globals::Getint("date"), 2);
    EXPECT_EQ(Globals::Getint("popupshowed"), 0);

    // A further 24 hours make it 00:30 on the 3rd. The first call counts it and the second finds
    // the day already counted.
    engine().clock().SetUtcMilliseconds(base + 3600000 + 86400000);
    Globals::CalCulateLoginDay();
    Globals::CalCulateLoginDay();
    EXPECT_EQ(Globals::Getint("day"), 3);

    // A negative stored date is left alone.
    engine::PlayerPrefs::SetInt("date", -4);
    // The clock now shows 23:30 on the 4th in the zone, a new day that would otherwise make the
    // count 4.
    engine().clock().SetUtcMilliseconds(base + 3 * 86400000LL);
    Globals::CalCulateLoginDay();
    EXPECT_EQ(Globals::Getint("day"), 3);
}

TEST_F(GlobalsStateTest, FeedbackWindowIsOpenForMaxTimeHoursFromTheFirstAsk) {
    // Five hours behind UTC, so that a start time stored in UTC would differ from the expected
    // text, even in the date.
    Globals::SetLocalZoneOffsetMinutes(-300);
    // The first ask stores the current time as the start of the window and answers true. Later
    // asks measure from that stored time.
    EXPECT_TRUE(Globals::CheckForFeedbackPopup());
    // Stored as the local time: 2024-01-01 00:00 UTC is 19:00 on the day before, five hours west.
    EXPECT_EQ(engine::PlayerPrefs::GetString("feedBackPopup"), "2023-12-31 19:00:00");
    engine().clock().AdvanceMilliseconds(24 * 3600000LL);
    // After exactly 24 hours the window is still open, so the limit itself is included. The stored
    // text has whole seconds, which is why the next step is 1000 ms.
    EXPECT_TRUE(Globals::CheckForFeedbackPopup());
    engine().clock().AdvanceMilliseconds(1000);
    EXPECT_FALSE(Globals::CheckForFeedbackPopup());

    engine::PlayerPrefs::SetString("feedBackPopup", "yesterday");
    // A stored time that cannot be read is reported by an exception; it is not taken as a first
    // ask, which would open the window anew.
    EXPECT_THROW(Globals::CheckForFeedbackPopup(), std::invalid_argument);

    // This window has no time limit: it stays open until the stored flag is 1.
    EXPECT_TRUE(Globals::CheckForAdvisoryPopup());
    engine::PlayerPrefs::SetInt("advisoryPopup", 1);
    EXPECT_FALSE(Globals::CheckForAdvisoryPopup());
}

TEST_F(GlobalsStateTest, MicrophoneAskCountsAndReportsUntilGranted) {
    // Keeps a request pending until the test answers it, which allows two asks without an answer
    // in between. Without this the hub of permissions would be whatever was set before.
    auto permissions = std::make_shared<platform::LocalPermissions>();
    Globals::SetPermissions(permissions);
    Stats();
    Globals::AskForMicrophonePermission(SceneName::lobby_screen);
    Globals::AskForMicrophonePermission(SceneName::gameplay_screen);
    EXPECT_TRUE(Globals::microphonePopupShown);
    // The stored number is that of the next ask. It starts at 1, the rows went out with 1 and 2,
    // and so 3 is left after two asks.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("microphonePermissionPopup"), 3);
    EXPECT_EQ(permissions->pending().size(), 2u);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    // phylum is the number of the ask and genus the scene it came from.
    EXPECT_EQ(rows[0], (TW::StatsRow{"popup", 1, "vc_permission", "1", "", "show", "lobby_screen", false, Stats()->country()}));
    EXPECT_EQ(rows[1].phylum, "2");
    EXPECT_EQ(rows[1].genus, "gameplay_screen");

    ASSERT_TRUE(permissions->answer(Globals::kRecordAudioPermission, true));
    // Cleared by hand, as it is still true from the earlier asks. If it stays false, the third
    // call showed nothing, and the row count of 2 confirms that nothing was reported either.
    Globals::microphonePopupShown = false;
    Globals::AskForMicrophonePermission(SceneName::lobby_screen);
    EXPECT_FALSE(Globals::microphonePopupShown);
    EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(GlobalsStateTest, ClearingOpponentPicturesWithoutAProfileEmptiesThePicturesAndKeepsOtherUrls) {
    auto picture = engine::Sprite::Create("pic");
    Globals::SetFbProfilePic(picture, "a");
    Globals::SetFbProfilePic(picture, "b");
    Globals::SetFbProfilePicUrl("http://127.0.0.1/a", "a");
    Globals::SetFbProfilePicUrl("http://127.0.0.1/c", "c");
    EXPECT_EQ(Globals::GetFbProfilePic("a"), picture);
    // With no profile there is no own picture to spare, so all pictures go. Addresses are dropped
    // by the ids that had a picture: "a" loses its address, "b" had none to lose, and "c", which
    // has an address but no picture, keeps it.
    Globals::ClearOpponentFbProfilePic();
    EXPECT_TRUE(Globals::fbProfilePic.empty());
    EXPECT_EQ(Globals::GetFbProfilePicUrl("a"), std::nullopt);
    EXPECT_EQ(Globals::GetFbProfilePicUrl("c"), "http://127.0.0.1/c");
}

TEST_F(GlobalsStateTest, TheSupportAddressIsASetting) {
    // The expected text comes from the settings in place for this fixture. The backend fixture
    // puts its own value under CarromConfig's support_mail.
    EXPECT_EQ(Globals::BRINZEL_SUPPORT_MAIL(), "support@example.com");
}

}  // namespace
