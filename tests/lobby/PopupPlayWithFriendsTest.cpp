// The private-table join popup: codes are trimmed and must be 6 or 7 digits of a private mode; a
// 6-character code is classic; a code joins only when the coins cover its room's fee.
#include <gtest/gtest.h>

#include <string>

#include "engine/TouchScreenKeyboard.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "frame/Globals.h"
#include "lobby/PopupPlayWithFriends.h"
#include "lobby/lobbyScene.h"
#include "match/gameScene.h"
#include "tests/lobby/LobbyPlayerSupport.h"
#include "tests/lobby/PopupSceneTestSupport.h"

namespace {

using T = Gameplay::GAMEPLAY_TYPE;

class PopupPlayWithFriendsTest : public popuptest::PopupSceneTest {
  protected:
    // The base constructor has already registered a placeholder layout under this name. That
    // layout sets no popupPlayWithFriends, which Join() dereferences, so these tests need the real
    // lobby layout registered after it.
    PopupPlayWithFriendsTest() { engine::SceneManager::RegisterScene("lobbyScene", &lobbyScene::BuildLayout); }
    PopupPlayWithFriends& Join() { return *Popups().popupPlayWithFriends; }
};

// The digits after the mode digit pick the room by remainder, with 0 standing for the last room:
// 2100001 gives 100001 mod 3 = 2, room "2", while 2100002 gives 0, room "3". A six-character code
// has no mode digit, so all of it goes into the remainder.
TEST_F(PopupPlayWithFriendsTest, CodesJoinTheirModeAndRoomAfterTrimmingAndBadOnesAreRefused) {
    const struct {
        std::string code;
        bool joins;
        std::string mode, room;
    } cases[] = {
        {"2100002", true, "2", "3"},       // classic: 100002 mod 3 rooms is 0, the third room
        {"  2100001 \t", true, "2", "2"},  // surrounding blanks
        {"100001", true, "2", "2"},        // six characters read as classic
        {"1100000", true, "1", "1"},       // freestyle, its one room
        {"4100001", false, "", ""},        // four-player tables are not private
        {"2a00001", false, "", ""},        // not digits
        {"21000", false, "", ""},          // too short
        {"21 00001", false, "", ""},       // a blank inside
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        // Each case logs in and loads the lobby afresh, because a case that joins leaves gameScene
        // active.
        lobbytest::LogInWithCoins(5000);
        Load("lobbyScene");
        // OFFLINE is a marker no join produces. A refused code must leave it untouched, and
        // resetting it here keeps the type set by an earlier case from leaking into this one.
        gameScene::SetGamePlayType(T::OFFLINE, "default");
        Join().ShowView();
        Join().SetCode(c.code);
        Join().OnJoinGame(false);
        if (c.joins) {
            // The stored code loses its outer blanks but gains no mode digit: "100001" stays six
            // characters long although it joins mode "2".
            const std::string trimmed = PopupPlayWithFriends::Trim(c.code);
            EXPECT_EQ(gameScene::roomCode, trimmed) << c.code;
            EXPECT_EQ(gameScene::modeId, c.mode) << c.code;
            EXPECT_EQ(gameScene::roomTypeId, c.room) << c.code;
            EXPECT_EQ(gameScene::GetSelectedGamePlayType(),
                      c.mode == "1" ? T::ONLINE_PVT_FREE_STYLE_PLAY : T::ONLINE_PVT_PLAY);
            // Outside a frame the scene switches at once.
            EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "gameScene") << c.code;
        } else {
            EXPECT_EQ(Join().msgText->text, "Room code not acceptable") << c.code;
            EXPECT_EQ(gameScene::GetSelectedGamePlayType(), T::OFFLINE) << c.code;
            // A frame is run so that a scene change put off until the next step would also be
            // caught.
            engine().Step();
            EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "lobbyScene") << c.code;
        }
    }
}

TEST_F(PopupPlayWithFriendsTest, TooFewCoinsDisableJoinAndNameTheShortage) {
    lobbytest::LogInWithCoins(499);
    Load("lobbyScene");
    Join().ShowView();
    Join().SetCode("1100000");  // the freestyle room's fee is 500
    // CheckWallet leaves the button enabled even with 499 coins against a fee of 500. The shortage
    // of 1 shows up only in OnJoinGame, which then disables the button.
    Join().CheckWallet();
    EXPECT_TRUE(Join().joinGameBtn->interactable);
    Join().OnJoinGame(false);
    EXPECT_EQ(Lines("Need 1 more Coins"), 1u);
    EXPECT_EQ(Join().msgText->text, "Insufficient coins");
    EXPECT_FALSE(Join().joinGameBtn->interactable);
    EXPECT_FALSE(Join().gameJoined);
    EXPECT_EQ(Globals::insufficientPopUpModeID, "1");
    engine().Step();
    EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "lobbyScene");
}

// Lengths five and seven are covered here. The six-character code is joined in the table test,
// which calls OnJoinGame directly without CheckWallet.
TEST_F(PopupPlayWithFriendsTest, TheHintAsksForSevenCharactersBeforeJoinIsOffered) {
    lobbytest::LogInWithCoins(5000);
    Load("lobbyScene");
    Join().ShowView();
    Join().SetCode("21000");
    Join().CheckWallet();
    EXPECT_EQ(Join().msgText->text, "Please enter the code to play on a friend's table");
    EXPECT_FALSE(Join().joinGameBtn->interactable);
    Join().SetCode("2100001");
    Join().CheckWallet();
    EXPECT_EQ(Join().msgText->text, "Click 'Join' to enter the game.");
    EXPECT_TRUE(Join().joinGameBtn->interactable);
}

TEST_F(PopupPlayWithFriendsTest, ACodeTypedToItsLastDigitStaysInTheFieldAndOffersJoin) {
    lobbytest::LogInWithCoins(5000);
    Load("lobbyScene");
    Join().ShowView();
    engine().Step();
    ASSERT_TRUE(engine().Press("Canvas/PopupController/PopupPlayWithFriends/CodeInput"));
    ASSERT_TRUE(engine::TouchScreenKeyboard::Type("2100001"));
    // CheckWallet is not called by this test, so the hint and the button must be brought up to
    // date by the popup itself during these frames.
    engine().Step(2);
    EXPECT_FALSE(engine::TouchScreenKeyboard::visible()) << "the last digit puts the keyboard away";
    EXPECT_EQ(Join().GetCode(), "2100001");
    EXPECT_EQ(Join().msgText->text, "Click 'Join' to enter the game.");
    EXPECT_TRUE(Join().joinGameBtn->interactable);
}

TEST_F(PopupPlayWithFriendsTest, ALinkWithAnEmptyCodeOnlyShowsThePopup) {
    lobbytest::LogInWithCoins(5000);
    Load("lobbyScene");
    // ShowView is not called first: ShowJoinPvtBoard has to open the popup on its own, and the
    // empty code must stop it before any join.
    Join().ShowJoinPvtBoard("", true);
    EXPECT_TRUE(Join().IsViewVisible());
    EXPECT_EQ(Lines("Room code Null!!"), 1u);
    EXPECT_FALSE(Join().gameJoined);
}

}  // namespace
