// When the first-time tutorial starts: only for a player who has never played, as the profile (all
// earlier runs) and this run's own count both tell, and only in the variants that have one; and
// ending the running step: only the step that runs ends, another id changes nothing.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/GameObject.h"
#include "frame/Globals.h"
#include "platform/json/JsonRecord.h"
#include "sdk/BremSerializationUtil.h"
#include "sdk/JsonConvert.h"
#include "sdk/UserManager.h"
#include "story/FtueHandler.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

class FtueHandlerTest : public sdktest::SdkTest {
  protected:
    FtueHandlerTest() { Globals::ResetState(); }
    ~FtueHandlerTest() override { Globals::ResetState(); }

    static void Variant(int ftue) {
        Globals::setCarromPlayerLoadResponse(std::make_shared<CarromPlayerLoadResponse>(
            TW::Utils::JsonConvert::DeserializeObject<CarromPlayerLoadResponse>(
                R"({"bz_experiment": {"bz_ftue_v0": ")" + std::to_string(ftue) + R"("}})")));
    }

    // A login reply whose player record has these statistics (none: no "game_stats" at all).
    static void LogIn(std::optional<int> gamesPlayed) {
        platform::json::Json player = {{"pid", "42"}, {"accessToken", "t"}, {"expiryTime", 5}};
        if (gamesPlayed) player["game_stats"] = {{"gamesPlayed", *gamesPlayed}, {"gamesWon", 0}};
        platform::json::Json text = {{"pid", "42"},
                                     {"accessToken", "t"},
                                     {"expiryTime", 1},
                                     {"playerData", player},
                                     {"data", platform::json::Json::object()}};
        auto manager = TW::UserManager::SharedController();
        manager->initializeLoginFlow(TW::LoginModes::LOGIN_ANONYMOUS, nullptr);
        ASSERT_NE(manager->handleBremServerResponse(TW::BremSerializationUtil::CreateBremResponseFromJSONValue(text)),
                  nullptr);
        ASSERT_NE(Globals::getCarromPlayerProfile(), nullptr);
    }
};

TEST_F(FtueHandlerTest, OnlyAPlayerWhoNeverPlayedGetsTheTutorialOfAVariantThatHasOne) {
    struct Case {
        const char* name;
        bool loggedIn;
        std::optional<int> gamesPlayed;
        int gamesThisRun;
        int variant;
        std::string expected;
    };
    // Before any login first: the fixture has no way to log out again.
    for (const Case& c : {
             Case{"no profile yet", false, std::nullopt, 0, 2, "Ftue2"},
             Case{"new player", true, 0, 0, 3, "Ftue3"},
             Case{"returning player, first match of this run not begun", true, 12, 0, 3, ""},
             Case{"new player who began a match in this run", true, 0, 1, 3, ""},
             Case{"record without statistics", true, std::nullopt, 0, 2, "Ftue2"},
             Case{"variant without a tutorial", true, 0, 0, 1, ""},
         }) {
        SCOPED_TRACE(c.name);
        Globals::ResetState();
        if (c.loggedIn) LogIn(c.gamesPlayed);
        Variant(c.variant);
        Globals::gameCount = c.gamesThisRun;
        FtueHandler& ftue = engine::GameObject::Create("Ftue").AddComponent<FtueHandler>();
        ftue.CheckForAvailableFtue();
        EXPECT_EQ(ftue.currentFtue, c.expected);
        engine::GameObject::DestroyImmediate(&ftue.gameObject());
    }
}

TEST_F(FtueHandlerTest, ARunningTutorialIsNotStartedAgain) {
    Variant(3);
    FtueHandler& ftue = engine::GameObject::Create("Ftue").AddComponent<FtueHandler>();
    ftue.currentFtue = "Ftue2";
    ftue.CheckForAvailableFtue();
    EXPECT_EQ(ftue.currentFtue, "Ftue2");
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Ftue already Running or Finished"));
}

TEST_F(FtueHandlerTest, EndFtueEndsOnlyTheRunningStep) {
    auto& handler = engine::GameObject::Create("FtueHandler").AddComponent<FtueHandler>();
    handler.currentFtue = "Ftue2";
    EXPECT_EQ(handler.GetCurrentFtueId(), "Ftue2");
    handler.EndFtue("Ftue3");
    EXPECT_TRUE(handler.isAnyFtueRunning());
    EXPECT_TRUE(log().Contains("Different Ftue running!!"));
    handler.EndFtue("Ftue2");
    EXPECT_FALSE(handler.isAnyFtueRunning());
    EXPECT_EQ(handler.GetCurrentFtueId(), "");
}

}  // namespace
