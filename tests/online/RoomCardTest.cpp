// Room cards in the laid-out lobby: the wallet check at the entry fee, pieces per player from the
// formation, the coin-stack sprite, the lock by level, the voice toggle's refill stop, the private
// click's room code and challenge, and a carousel too small to scroll.
#include <gtest/gtest.h>

#include <string>

#include "economy/PopupInsufficientCoinOrGem.h"
#include "economy/PopupVoicePackRefil.h"
#include "engine/ui/Image.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "frame/Globals.h"
#include "lobby/LobbyBottomHUD.h"
#include "lobby/lobbyScene.h"
#include "match/gameScene.h"
#include "online/GameModeView.h"
#include "online/RoomCard.h"
#include "online/RoomView.h"
#include "social/FriendsManager.h"
#include "tests/lobby/LobbyPlayerSupport.h"
#include "tests/lobby/PopupSceneTestSupport.h"

namespace {

using T = Gameplay::GAMEPLAY_TYPE;

// Tests that open the lobby log in first and load the scene after that, so the cards are laid out
// with the wallet, level and experiments of that login. Card and Carousel then build the wanted
// room page and hand out its parts.
class RoomCardTest : public popuptest::PopupSceneTest {
  protected:
    // Load finds a scene by its name, so the lobby has to be registered before a test body runs.
    RoomCardTest() { engine::SceneManager::RegisterScene("lobbyScene", &lobbyScene::BuildLayout); }
    // The challenge state of FriendsManager is static; without the reset a pending challenge would
    // reach the next test.
    ~RoomCardTest() override { FriendsManager::ResetState(); }

    // The prefix picks the set of carousels to build: a name starting with "pvt" gives the private
    // ones, any other name the online ones. The lobby must be loaded, since RoomView's instance is
    // used unchecked.
    GameModeView& Carousel(const std::string& name) {
        if (name.starts_with("pvt"))
            RoomView::instance->CreateOnlinePvtCarromView();
        else
            RoomView::instance->CreateOnlineCarromView();
        // The room page on screen: its carousel is enabled, which settles the cards' locks.
        LobbyBottomHUD::getInstance()->SelectRoomView();
        engine().Step();
        return *RoomView::instance->GetView(name);
    }
    // The mode id is the last character of the carousel's name, "2" for "onlineplay_2", so this
    // works for modes of one digit. The room must exist in that carousel, because the card found
    // is dereferenced.
    RoomCard& Card(const std::string& carousel, const std::string& room) {
        return *Carousel(carousel).GetRoomcard(carousel.substr(carousel.size() - 1), room);
    }
};

TEST_F(RoomCardTest, TheExactFeeEntersAndOneCoinLessAsksForTheMissingCoin) {
    // The two wallets lie on either side of the room's fee of 500: 500 coins just pay it, 499 are
    // one short.
    for (const auto& [coins, enters] : std::vector<std::pair<std::int64_t, bool>>{{500, true}, {499, false}}) {
        lobbytest::LogInWithCoins(coins);
        Load("lobbyScene");
        gameScene::SetGamePlayType(T::ONLINE_PLAY, "default");
        RoomView::instance->currentMode = "2";
        RoomCard& market = Card("onlineplay_2", "2");
        EXPECT_EQ(RoomCard::CanSpendFromMyWallet("2", "2"), enters) << coins;
        // Counted before the click, so that lines logged earlier do not matter and only the one
        // added by this click is checked.
        const auto shortages = Lines("Need 1 more Coins");
        market.OnClickCard();
        if (enters) {
            EXPECT_GT(RoomCard::randomRoomSelectionForStats, 0);
            EXPECT_EQ(gameScene::modeId, "2");
            EXPECT_EQ(gameScene::roomTypeId, "2");
            // The click only asks for the scene; the active name changes with the next step.
            engine().Step();
            EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "gameScene");
        } else {
            // The pass before left this static value above 0, so the 0 here also shows that it was
            // cleared in between.
            EXPECT_EQ(RoomCard::randomRoomSelectionForStats, 0);
            EXPECT_EQ(Lines("Need 1 more Coins"), shortages + 1);
            auto* shortage = dynamic_cast<PopupInsufficientCoinOrGem*>(Popups().popupInsufficientCoinOrGem);
            ASSERT_NE(shortage, nullptr);
            EXPECT_TRUE(shortage->IsViewVisible());
            EXPECT_EQ(shortage->insufficientTxt->text, "Need 1 more Coins");
            EXPECT_EQ(Globals::insufficientPopUpRoomID, "2");
            // Stepped here as well, so that a scene change requested by mistake would have come
            // through before the name is read.
            engine().Step();
            EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "lobbyScene");
        }
    }
    // A room the table does not know is never affordable.
    EXPECT_FALSE(RoomCard::CanSpendFromMyWallet("2", "9"));
}

TEST_F(RoomCardTest, PiecesPerPlayerCountBitsOneToThirtySixHalvedAndRoundedDown) {
    lobbytest::LogInWithCoins(5000);
    // Points at the loaded response itself, so a mask written through it is the one the count
    // reads. No scene is needed for this.
    auto reply = Globals::carromPlayerLoadResponse;
    // The first mask has bits 0 to 18 set. Bit 0, the queen, is left out, which leaves 18 coins
    // for two players, 9 each. The fourth has bits 1 and 36 in the range, two pieces, so 1 each.
    // The wide literal is needed because shifting a plain int by 36 would be undefined.
    const struct {
        std::int64_t mask;
        int pieces;
    } cases[] = {{0x7FFFF, 9},                                                   // queen and 18 coins
                 {0x7, 1},                                                       // queen and 2 coins
                 {0xF, 1},                                                       // 3 coins: rounds down
                 {(std::int64_t{1} << 36) | 0x3, 1},                             // bit 36 counts
                 {(std::int64_t{1} << 37) | (std::int64_t{1} << 40) | 0x1, 0}};  // beyond 36 and bit 0 do not
    for (const auto& c : cases) {
        (*reply->formations)["classic"].value = c.mask;
        EXPECT_EQ(RoomCard::GetNumberOfPiecesPerPlayer("2", "1"), c.pieces) << std::hex << c.mask;
    }
}

TEST_F(RoomCardTest, ARoomIdPastTheCoinStacksShowsTheLastStack) {
    lobbytest::LogInWithCoins(5000);
    Load("lobbyScene");
    RoomCard& card = Card("onlineplay_2", "3");
    // The list is cut to two stacks below, so it must have had at least that many; otherwise
    // resize would add empty entries.
    ASSERT_GE(card.allCoinStacks.size(), 2u);
    EXPECT_EQ(card.coinStackIndex, 2);
    // Leaves the indices 0 and 1. Room "3" asks for index 2, which is now past the end, so
    // UpdateView has to fall back to 1.
    card.allCoinStacks.resize(2);
    card.UpdateView();
    EXPECT_EQ(card.coinStackIndex, 1);
    EXPECT_EQ(card.coinStackImage->sprite, card.allCoinStacks.back());
    // The fee still belongs to room "3"; only the picture falls back.
    EXPECT_EQ(card.feeText->text, "2,500");
}

TEST_F(RoomCardTest, CardsLockByLevelOnlyUnderTheProgressionExperiment) {
    for (const auto& [variant, locked] : std::vector<std::pair<int, bool>>{{0, false}, {1, false}, {2, true}}) {
        // The player is level 3, between the levels of the two rooms, so under variant 2 the
        // palace is locked and the market is not.
        lobbytest::LogInWithCoins(5000, R"({"bz_progression_v2_profile": )" + std::to_string(variant) + "}", 3);
        Load("lobbyScene");
        RoomCard& palace = Card("onlineplay_2", "3");  // unlocks at level 4
        RoomCard& market = Card("onlineplay_2", "2");  // unlocks at level 2
        EXPECT_EQ(palace.isLocked, locked) << variant;
        EXPECT_FALSE(market.isLocked) << variant;
        EXPECT_EQ(palace.lockedPanel->activeSelf(), locked) << variant;
    }
}

TEST_F(RoomCardTest, APrivateClickWithVoiceOnAndNoPackOffersTheRefillAndStartsNoMatch) {
    // The last argument is spliced into the response as further JSON: voice chat data with no
    // active pack and no subscription, the state in which the refill is offered.
    lobbytest::LogInWithCoins(
        5000, "{}", 1, R"(, "voiceChatClientData": {"numberOfActiveVoicePack": 0, "hasVoicePackSubscription": false})");
    Load("lobbyScene");
    // The popup is made by hand and hung into the controller. It starts inactive, so it can only
    // be visible later if the click showed it.
    auto& refillObject = engine::GameObject::CreateUI("PopupVoicePackRefil", &Popups().gameObject());
    Popups().popupVoicePackRefil = &refillObject.AddComponent<PopupVoicePackRefil>();
    refillObject.SetActive(false);
    gameScene::SetGamePlayType(T::ONLINE_PVT_PLAY, "default");
    RoomCard& card = Card("pvtplay_2", "1");
    EXPECT_TRUE(card.toggleHolder->activeSelf());
    EXPECT_TRUE(card.isVoiceChatEnabled);
    card.OnClickCard();
    EXPECT_TRUE(Popups().popupVoicePackRefil->IsViewVisible());
    EXPECT_TRUE(Popups().popupVoicePackRefil->isTriggeredAuto);
    // The code is still the one set above: the click stopped before a private code was made.
    EXPECT_EQ(gameScene::roomCode, "default");
    engine().Step();
    EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "lobbyScene");

    // With voice turned off the same card makes a code and starts the private match.
    Popups().popupVoicePackRefil->HideView();
    // Voice starts switched on, so one press turns it off and the label then offers to enable it.
    card.OnVoiceChatTooglePressed();
    EXPECT_EQ(card.toggleText->text, "Enable\nVoice Chat");
    card.OnClickCard();
    EXPECT_EQ(gameScene::GetSelectedGamePlayType(), T::ONLINE_PVT_PLAY);
    // The code has seven characters and carries both ids. The mode is read from it first, since
    // reading the room needs the mode.
    EXPECT_EQ(gameScene::roomCode.size(), 7u);
    EXPECT_EQ(Globals::GetModeIDFromRoomCode(gameScene::roomCode), "2");
    EXPECT_EQ(Globals::GetRoomIDFromRoomCode(gameScene::roomCode, "2"), "1");
    EXPECT_FALSE(gameScene::isGameVoiceChatEnabled);
}

TEST_F(RoomCardTest, APrivateClickSendsThePendingChallengeWithTheNewCode) {
    lobbytest::LogInWithCoins(5000);
    Load("lobbyScene");
    gameScene::SetGamePlayType(T::ONLINE_PVT_FREE_STYLE_PLAY, "default");
    RoomView::instance->currentMode = "1";
    // A challenge waits in static fields, so the test fills in the type, the pid and the friend's
    // online entry by hand before it clicks the card.
    FriendsManager::CHALLENGE_PENDING_TYPE = "main";
    FriendsManager::CHALLENGE_PID = "77";
    FriendsManager::friendsOnline["77"] = true;
    Card("pvtplay_1", "1").OnClickCard();
    EXPECT_EQ(gameScene::GetSelectedGamePlayType(), T::ONLINE_PVT_FREE_STYLE_PLAY);
    // The friend must be sent the code of the room the click opens, so the challenge, the queued
    // message and the scene all have to agree on it.
    EXPECT_EQ(FriendsManager::CHALLENGE_ROOM_CODE, gameScene::roomCode);
    EXPECT_EQ(FriendsManager::CHALLENGE_MODE_ID, "1");
    ASSERT_EQ(FriendsManager::outgoingPeerChallenges.size(), 1u);
    EXPECT_EQ(FriendsManager::outgoingPeerChallenges.front().first, "77");
    EXPECT_EQ(FriendsManager::outgoingPeerChallenges.front().second.roomCode, gameScene::roomCode);
    EXPECT_TRUE(FriendsManager::isJoiningFbRoom);

    // Without a pid only the warning.
    FriendsManager::CHALLENGE_PID.clear();
    // Called directly with a code of its own. Without a pid nothing is queued, so the one
    // challenge from the click stays alone in the list.
    FriendsManager::SendChallenge("1123456");
    EXPECT_EQ(Lines("No Challenge PID found!!!"), 1u);
    EXPECT_EQ(FriendsManager::outgoingPeerChallenges.size(), 1u);
}

TEST_F(RoomCardTest, ACarouselOfOneCardDoesNotScrollAndCallsBackAtOnce) {
    lobbytest::LogInWithCoins(5000);
    Load("lobbyScene");
    GameModeView& freestyle = Carousel("pvtplay_1");
    ASSERT_EQ(freestyle.GetRoomCount(), 1);
    bool called = false;
    // With a single card there is nowhere to scroll to, so the target stays 0 whatever is asked.
    // The callback runs inside the call, which is why no step comes before the checks.
    freestyle.PlayScrollAnimation(0, 3, [&] { called = true; });
    EXPECT_TRUE(called);
    EXPECT_EQ(freestyle.targetPanel, 0);
    EXPECT_FLOAT_EQ(freestyle.scrollbar->value(), 0.0f);
}

TEST_F(RoomCardTest, TheUnlockAnimationEndsUnlockedAndCallsBack) {
    lobbytest::LogInWithCoins(5000);
    Load("lobbyScene");
    RoomCard& card = Card("onlineplay_2", "2");
    bool done = false;
    // Starting the animation locks the card, although without the progression experiment it was
    // open before, so the change to unlocked can be seen.
    card.StartRoomcardUnlockAnimation([&] { done = true; });
    EXPECT_TRUE(card.isLocked);
    // The two steps bracket the length: still running after one second, finished by the end of the
    // second.
    engine().StepSeconds(1);
    EXPECT_FALSE(done);
    engine().StepSeconds(1);
    EXPECT_TRUE(done);
    EXPECT_FALSE(card.isLocked);
    EXPECT_TRUE(card.unlockedPanel->activeSelf());
}

}  // namespace
