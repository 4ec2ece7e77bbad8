// The next match's selection kept by the game scene's statics, and the mode queries over it.
#include <gtest/gtest.h>

#include "engine/testing/TestEngine.h"
#include "match/Gameplay.h"
#include "match/gameScene.h"

namespace {

// Checks that the static match selection starts from known defaults, takes what the setters give
// it and answers the mode queries. The selection lives in statics of gameScene and would carry
// over between tests, so the fixture resets it before and after each one. No scene is laid out:
// the tests read the values back from the statics, the getters, Gameplay's queries and the
// engine's log.
class gameSceneSelectionTest : public ::testing::Test {
  protected:
    gameSceneSelectionTest() { gameScene::ResetSelection(); }
    ~gameSceneSelectionTest() override { gameScene::ResetSelection(); }
    // As a member it is built before the constructor's body and destroyed after the destructor's,
    // so both resets run with an engine alive.
    engine::testing::TestEngine engine_{[] {
        engine::testing::TestEngineOptions options;
        options.logToStderr = false;
        return options;
    }()};
};

TEST_F(gameSceneSelectionTest, StartsWithAnOfflineBotMatchInTheDefaultRoom) {
    EXPECT_EQ(gameScene::roomCode, "default");
    EXPECT_EQ(gameScene::modeId, "2");
    EXPECT_EQ(gameScene::roomTypeId, "0");
    EXPECT_FALSE(gameScene::IsGameVoiceChatEnabled());
    EXPECT_EQ(gameScene::GetSelectedGamePlayType(), Gameplay::GAMEPLAY_TYPE::OFFLINE_BOT);
}

TEST_F(gameSceneSelectionTest, SettersStoreAndLogTheSelection) {
    gameScene::SetGamePlayType(Gameplay::GAMEPLAY_TYPE::ONLINE_PVT_PLAY, "2100006");
    gameScene::SetModeId("4");
    gameScene::SetRoomId("3");
    gameScene::SetVoiceChat(true);
    EXPECT_EQ(gameScene::GetSelectedGamePlayType(), Gameplay::GAMEPLAY_TYPE::ONLINE_PVT_PLAY);
    EXPECT_EQ(gameScene::roomCode, "2100006");
    EXPECT_EQ(gameScene::roomTypeId, "3");
    EXPECT_TRUE(gameScene::IsGameVoiceChatEnabled());
    EXPECT_TRUE(engine_.log().Contains("Selected GamePlay - ONLINE_PVT_PLAY :: RoomCode : 2100006"));
    // The mode's log line repeats the room code, so SetGamePlayType has to store the code before
    // SetModeId is called.
    EXPECT_TRUE(engine_.log().Contains("Selected modeId - 4 :: RoomCode : 2100006"));
}

TEST_F(gameSceneSelectionTest, ModeQueriesReadTheSelectedModeId) {
    struct Case {
        const char* mode;
        bool four, classic, freestyle;
    };
    // Mode "4" counts as both four-player and classic, while "0" answers no to all three queries.
    for (const Case& c : {Case{"1", false, false, true}, Case{"2", false, true, false}, Case{"4", true, true, false},
                          Case{"0", false, false, false}}) {
        gameScene::SetModeId(c.mode);
        EXPECT_EQ(Gameplay::IsFourPlayer(), c.four) << c.mode;
        EXPECT_EQ(Gameplay::IsClassicMode(), c.classic) << c.mode;
        EXPECT_EQ(Gameplay::IsFreeStyleMode(), c.freestyle) << c.mode;
    }
    EXPECT_EQ(Gameplay::GAME_ID, "brinzel");
    // A value without a name of its own comes back as its number.
    EXPECT_EQ(Gameplay::TypeName(static_cast<Gameplay::GAMEPLAY_TYPE>(40)), "40");
}

}  // namespace
