// The pending outgoing challenge: a reset clears who and how but keeps where; a friend's online
// flag as the last status changes said. Accepting a challenge: a room the wallet covers is
// confirmed to the challenger and waited for as long as the settings say; a short wallet opens the
// coins popup and sends nothing; a code of no known room accepts nothing.
#include <gtest/gtest.h>

#include <string>

#include "economy/PopupInsufficientCoinOrGem.h"
#include "engine/GameObject.h"
#include "frame/GlobalObserver.h"
#include "lobby/PopupController.h"
#include "social/FriendsManager.h"
#include "tests/frame/GlobalsTestSupport.h"
#include "tests/lobby/LobbyPlayerSupport.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

// Checks the static challenge and online state of FriendsManager, first on its own and then
// together with the scene objects that accepting a challenge needs. OnChallengeAccept takes the
// challenger's pid, a room code and a mode, and drops earlier challenges whatever the outcome. It
// then either records the accepted challenge, queues a confirmation and starts the hub's timer, or
// stops with or without the coins popup. Since the state is static, both fixtures reset it before
// and after each test, and the hub and popup must exist before a challenge is accepted.
class FriendsManagerTest : public ::testing::Test {
  protected:
    FriendsManagerTest() { FriendsManager::ResetState(); }
    ~FriendsManagerTest() override { FriendsManager::ResetState(); }
};

TEST_F(FriendsManagerTest, ResetChallengeClearsTypeAndPidAndKeepsRoomCodeAndMode) {
    // All four fields start non-empty, so the checks can tell a cleared field from one that was
    // never set.
    FriendsManager::CHALLENGE_PENDING_TYPE = "challenge";
    FriendsManager::CHALLENGE_PID = "77";
    FriendsManager::CHALLENGE_ROOM_CODE = "2100004";
    FriendsManager::CHALLENGE_MODE_ID = "2";
    FriendsManager::ResetChallenge();
    EXPECT_EQ(FriendsManager::CHALLENGE_PENDING_TYPE, "");
    EXPECT_EQ(FriendsManager::CHALLENGE_PID, "");
    EXPECT_EQ(FriendsManager::CHALLENGE_ROOM_CODE, "2100004");
    EXPECT_EQ(FriendsManager::CHALLENGE_MODE_ID, "2");
}

TEST_F(FriendsManagerTest, AFriendIsOnlineAsTheLastStatusChangeSaid) {
    // A pid that no update has named counts as offline.
    EXPECT_FALSE(FriendsManager::IsPlayerOnline("77"));
    FriendsManager::UpdateFriendStatus({{"77", true}, {"78", false}});
    EXPECT_TRUE(FriendsManager::IsPlayerOnline("77"));
    EXPECT_FALSE(FriendsManager::IsPlayerOnline("78"));
    FriendsManager::UpdateFriendStatus({{"77", false}});
    EXPECT_FALSE(FriendsManager::IsPlayerOnline("77"));
}

// Player "42" with 1000 coins; classic rooms 1 (fee 100), 2 (500) and 3 (2500); a hub for the
// challenge timer and the coins popup of the scene.
class ChallengeAcceptTest : public frametest::GlobalsFixture<sdktest::SdkTest> {
  protected:
    ChallengeAcceptTest() {
        FriendsManager::ResetState();
        GlobalObserver::ResetState();
        Stats();  // rows sent before the controller exists would be lost
        UseSettings(R"({"Friend_Challenge_Config": {"challenge_wait_time": "3", "challenge_wait_ui_time": "1"}})");
        // With 1000 coins the wallet covers room 2 at 500 but not room 3 at 2500, which gives one
        // room for each outcome.
        lobbytest::LogInWithCoins(1000);
        hub = &engine::GameObject::Create("GlobalObserver").AddComponent<GlobalObserver>();
        auto& popups = engine::GameObject::CreateUI("PopupController");
        popups.AddComponent<PopupController>().popupInsufficientCoinOrGem = &PopupInsufficientCoinOrGem::Build(&popups);
        engine().Step();
        // Leftovers of earlier challenges are planted here; without them
        // ExpectEarlierChallengesDropped would pass even if nothing were cleared.
        FriendsManager::pnAcceptedChallenge = AcceptedChallenge{"7", "2000002"};
        FriendsManager::allChallenges.push_back(Challenge{"8", "2000001", "hi"});
        FriendsManager::isChallengeGoingOn = true;
    }
    ~ChallengeAcceptTest() override {
        FriendsManager::ResetState();
        GlobalObserver::ResetState();
    }
    PopupInsufficientCoinOrGem& CoinsPopup() { return *PopupController::GetInstance()->popupInsufficientCoinOrGem; }
    void ExpectEarlierChallengesDropped() {
        EXPECT_TRUE(FriendsManager::allChallenges.empty());
        EXPECT_FALSE(FriendsManager::isChallengeGoingOn);
        EXPECT_FALSE(FriendsManager::pnAcceptedChallenge);
    }
    GlobalObserver* hub = nullptr;
};

TEST_F(ChallengeAcceptTest, ARoomTheWalletCoversIsConfirmedAndWaitedForAsLongAsTheSettingsSay) {
    FriendsManager::OnChallengeAccept("7", "2000002", "2");
    ExpectEarlierChallengesDropped();
    EXPECT_TRUE(FriendsManager::isJoiningFbRoom);
    ASSERT_TRUE(FriendsManager::acceptedChallenge);
    EXPECT_EQ(*FriendsManager::acceptedChallenge, (AcceptedChallenge{"7", "2000002", "2"}));
    ASSERT_EQ(FriendsManager::outgoingChallengeMessages.size(), 1u);
    EXPECT_EQ(FriendsManager::outgoingChallengeMessages[0].first, "7");
    // The pair's first part is the addressee, the challenger "7", while the message itself carries
    // the local player's pid, "42".
    EXPECT_EQ(FriendsManager::outgoingChallengeMessages[0].second,
              (ChallengeMsg{"42", "2000002", ChallengeMsg::MSG_TYPE::CONFIRM}));
    EXPECT_FALSE(CoinsPopup().IsViewVisible());
    EXPECT_TRUE(hub->isChallengeTimerRunning);

    // The settings' three seconds, not the built-in five.
    engine().StepSeconds(2.9);
    EXPECT_EQ(Lines("Challenge failed : 7 : 2000002"), 0u);
    // This brings the total to 3.1 seconds, past the configured 3 but well short of 5, so a timer
    // that ignored the settings would not have fired yet.
    engine().StepSeconds(0.2);
    EXPECT_EQ(Lines("Challenge failed : 7 : 2000002"), 1u);
    // The timeout also withdraws the accepted challenge, not just logs the failure.
    EXPECT_FALSE(FriendsManager::acceptedChallenge);
}

TEST_F(ChallengeAcceptTest, AShortWalletOpensTheCoinsPopupForTheMissingCoinsAndSendsNothing) {
    FriendsManager::OnChallengeAccept("7", "2000003", "2");
    ExpectEarlierChallengesDropped();
    EXPECT_FALSE(FriendsManager::acceptedChallenge);
    EXPECT_TRUE(FriendsManager::outgoingChallengeMessages.empty());
    EXPECT_FALSE(hub->isChallengeTimerRunning);
    ASSERT_TRUE(CoinsPopup().IsViewVisible());
    // Room 3 costs 2500 and the wallet holds 1000, so 1500 are missing; the text shows the
    // difference with a thousands separator, not the fee.
    EXPECT_EQ(CoinsPopup().insufficientTxt->text, "Need 1,500 more Coins");
    EXPECT_EQ(Globals::insufficientPopUpModeID, "2");
    EXPECT_EQ(Globals::insufficientPopUpRoomID, "3");
    // The row may stand anywhere among those sent, so the loop searches them all. Its class joins
    // mode and room, here "2_3".
    bool shown = false;
    for (const auto& row : Rows())
        shown = shown || (row.kingdom == "insufficient_coins_popup" && row.classs == "2_3" && row.family == "show");
    EXPECT_TRUE(shown);
}

TEST_F(ChallengeAcceptTest, ACodeOfNoKnownRoomAcceptsNothingAndShowsNoShortage) {
    // The codes fail in different ways: one comes with mode "9", one has letters among its digits
    // and one is empty.
    for (const auto& [code, mode] :
         {std::pair<std::string, std::string>{"9000001", "9"}, {"2abc001", "2"}, {"", "2"}}) {
        // Nothing is reset between the codes, so a trace left by one would also fail the checks of
        // those after it.
        FriendsManager::OnChallengeAccept("7", code, mode);
        EXPECT_FALSE(FriendsManager::acceptedChallenge) << code;
        EXPECT_FALSE(FriendsManager::isJoiningFbRoom) << code;
        EXPECT_TRUE(FriendsManager::outgoingChallengeMessages.empty()) << code;
        EXPECT_FALSE(hub->isChallengeTimerRunning) << code;
        // An unknown room has no fee to compare with the wallet, so it must not be presented as a
        // lack of coins.
        EXPECT_FALSE(CoinsPopup().IsViewVisible()) << code;
    }
    // Even a rejected code drops the challenges planted by the fixture.
    ExpectEarlierChallengesDropped();
}

}  // namespace
