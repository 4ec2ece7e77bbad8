// The lobby scene controller in the laid-out lobby: the room its coin rule picks, the mode order of
// the sequence experiment, the rating rule, the countdown texts, the Login listener's replies, the
// background reload after online games, and the buttons that start matches or open the room view.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/PlayerPrefs.h"
#include "engine/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "frame/GameModeConfig.h"
#include "frame/GlobalObserver.h"
#include "frame/MainThreadDispatcher.h"
#include "lobby/LobbyBottomHUD.h"
#include "lobby/PopupClassicModes.h"
#include "lobby/PopupFreestyleModes.h"
#include "lobby/PopupOfflineModes.h"
#include "lobby/RateUsManager.h"
#include "lobby/lobbyScene.h"
#include "online/GameModeView.h"
#include "online/PrivateTableGameModeHandler.h"
#include "online/RoomView.h"
#include "sdk/ErrorResponse.h"
#include "sdk/MethodCallResponse.h"
#include "tests/lobby/LobbyPlayerSupport.h"
#include "tests/lobby/PopupSceneTestSupport.h"

namespace {

using T = Gameplay::GAMEPLAY_TYPE;

// Checks the lobby controller in the scene its own BuildLayout makes. Players come from
// LogInWithCoins, so coins and experiments are set before the lobby loads and the controller reads
// them as it starts. Button presses then pass through the selected play type to RoomView or the
// game scene, and the results are read from those statics, from log lines and from recorded rows.
// A dispatcher and an observer outlive the scene loads, because posted replies and the reward
// deadline go through them.
class LobbySceneTest : public popuptest::PopupSceneTest {
  protected:
    LobbySceneTest() {
        engine::SceneManager::RegisterScene("lobbyScene", &lobbyScene::BuildLayout);
        // Kept across loads, as the login scene lays them out.
        auto& dispatcher = engine::GameObject::Create("MainThreadDispatcher");
        // Replies handed to the lobby are posted and run in a later frame, which is why the tests
        // step once after OnTWUpdateView.
        dispatcher.AddComponent<MainThreadDispatcher>();
        engine::GameObject::DontDestroyOnLoad(&dispatcher);
        auto& hub = engine::GameObject::Create("GlobalObserver");
        hub.AddComponent<GlobalObserver>();
        // The deadline it holds has to survive a change of scene, so it must not go with the
        // lobby.
        engine::GameObject::DontDestroyOnLoad(&hub);
    }

    // May be called again during a test: the new player and reply replace the old ones, and a
    // lobby already loaded works with them on its next press.
    static void LogIn(std::int64_t coins, const std::string& experiments = "{}") {
        lobbytest::LogInWithCoins(coins, experiments);
    }

    // Read afresh at each use, as a load brings a new lobby. The instance is null once another
    // scene has taken over, so this must not be called then.
    lobbyScene& Lobby() { return *lobbyScene::instance; }
    static engine::Vector2 At(engine::GameObject* object) { return object->rectTransform()->anchoredPosition(); }
};

// Pairs such as 2499 and 2500 show that a floor itself already belongs to its room. Below 1000
// there is no room at all, which the empty optional keeps apart from room 0.
TEST_F(LobbySceneTest, TheCoinRuleTakesTheRoomOfTheHighestFloorReached) {
    const struct {
        std::int64_t coins;
        std::optional<std::int32_t> room;
    } cases[] = {{0, std::nullopt}, {999, std::nullopt}, {1000, 0},   {2499, 0},    {2500, 1},
                 {12999, 1},        {13000, 2},          {26500, 3},  {53999, 3},   {54000, 4},
                 {277500, 5},       {499999, 5},         {500000, 6}, {90000000, 6}};
    for (const auto& c : cases) EXPECT_EQ(lobbyScene::RoomIndexForCoins(c.coins), c.room) << c.coins;
}

TEST_F(LobbySceneTest, ClassicPlayOpensTheRoomViewScrolledToTheCardTheCoinsFit) {
    LogIn(5000);
    Load("lobbyScene");
    Lobby().OnPlayOnlineCarrom();
    EXPECT_EQ(gameScene::GetSelectedGamePlayType(), T::ONLINE_PLAY);
    EXPECT_EQ(LobbyBottomHUD::getInstance()->state, LobbyBottomHUD::CURRENT_STATE::ROOM);
    // 5000 coins lie between the floors 2500 and 13000, so the rule gives index 1, the second
    // card.
    EXPECT_EQ(Globals::selectedRoomNumber, 1);
    GameModeView* view = RoomView::instance->GetView("onlineplay_2");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->gameObject().activeSelf());
    EXPECT_EQ(view->GetRoomCount(), 3);
    // The carousel scrolls over several frames, so its resting place is read after a second.
    engine().StepSeconds(1);
    EXPECT_EQ(view->targetPanel, 1);
    EXPECT_EQ(view->current, 1);
    // Three cards span the scrollbar from 0 to 1, so the middle one rests at 1 / (3 - 1) = 0.5.
    EXPECT_FLOAT_EQ(view->scrollbar->value(), 0.5f);

    // Below the lowest floor nothing scrolls and nothing is remembered.
    Globals::selectedRoomNumber = 0;
    // Goes back home without a new scene load, so the carousel pointer taken above stays valid for
    // the second press.
    LobbyBottomHUD::getInstance()->OnBackToHome(false);
    LogIn(999);
    Lobby().OnPlayOnlineCarrom();
    engine().StepSeconds(1);
    EXPECT_EQ(Globals::selectedRoomNumber, 0);
    // With 999 coins the rule gives no room, so the carousel keeps the target of the earlier
    // press.
    EXPECT_EQ(view->targetPanel, 1);
}

// A sequence needs the digits 1 to 5 once each. 1234 is too short, 11345 repeats a digit, 12346
// leaves the range and 123450 is too long, so all of them leave the layout alone. 12345 is valid
// but names the order already laid out.
TEST_F(LobbySceneTest, TheSequenceExperimentMovesTheFiveModeButtonsOnlyForFiveDistinctDigits) {
    const std::vector<std::pair<std::string, bool>> cases = {{"54321", true},  {"12345", false}, {"1234", false},
                                                             {"11345", false}, {"12346", false}, {"123450", false}};
    for (const auto& [sequence, moves] : cases) {
        // The sequence goes into the reply without quotes, so the game receives it as a JSON
        // number.
        LogIn(5000, R"({"bz_game_mode_seq": )" + sequence + "}");
        // Loaded again for each case, so that a moved button does not carry its place into the
        // next one.
        Load("lobbyScene");
        auto& lobby = Lobby();
        const std::vector<engine::GameObject*> buttons = {lobby.playOnlineCarrom, lobby.playFreestyle,
                                                          lobby.playFriends, lobby.play2v2,
                                                          lobby.deepeingGameModeButton};
        // The laid-out places, as a fresh layout has them.
        const std::vector<engine::Vector2> laid = {{-320, 160}, {0, 160}, {320, 160}, {-160, 0}, {160, 0}};
        for (std::size_t k = 0; k < buttons.size(); ++k) {
            // The one moving case, 54321, is a plain reversal: button 0 takes place 4 at (160, 0),
            // and button 2 stays in the middle.
            const engine::Vector2 expected = moves ? laid[buttons.size() - 1 - k] : laid[k];
            EXPECT_EQ(At(buttons[k]).x, expected.x) << sequence << " button " << k;
            EXPECT_EQ(At(buttons[k]).y, expected.y) << sequence << " button " << k;
        }
    }
}

// Days 2, 3, 5, 7 and 10 show the popup. Day 1 does so just for exactly 3 online games, as 2 and 4
// both fail. An earlier submit, a showing on the same day or an arrival that is not from a match
// each rule it out on day 3.
TEST_F(LobbySceneTest, TheRatingRuleShowsOnItsDaysOnceADayAfterAMatchAndNeverAfterASubmit) {
    const struct {
        int day, submitted, shown;
        bool back;
        int online;
        bool shows;
    } cases[] = {{2, 0, 0, true, 0, true},   {3, 0, 0, true, 0, true},  {5, 0, 0, true, 0, true},
                 {7, 0, 0, true, 0, true},   {10, 0, 0, true, 0, true}, {4, 0, 0, true, 0, false},
                 {11, 0, 0, true, 0, false}, {0, 0, 0, true, 3, false}, {-1, 0, 0, true, 0, false},
                 {1, 0, 0, true, 3, true},   {1, 0, 0, true, 2, false}, {1, 0, 0, true, 4, false},
                 {3, 1, 0, true, 0, false},  {3, 0, 1, true, 0, false}, {3, 0, 0, false, 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(lobbyScene::ShouldShowRating(c.day, c.submitted, c.shown, c.back, c.online), c.shows)
            << "day " << c.day << " submitted " << c.submitted << " shown " << c.shown << " online " << c.online;
}

TEST_F(LobbySceneTest, TheRatingPopupShowsOnceOnItsDayAfterComingBackFromAMatch) {
    LogIn(5000);
    // Fixes the zone so that the day of the month does not depend on the machine running the test.
    Globals::SetLocalZoneOffsetMinutes(0);
    Globals::isBackToLobbyFromGameScene = true;
    Load("lobbyScene");  // the first visit: day 1
    auto* rating = dynamic_cast<RateUsManager*>(Popups().rateUsManager);
    ASSERT_NE(rating, nullptr);
    EXPECT_EQ(rating->popupCount, 0);
    // Moves the stored count to a rating day by hand. The date below is set to today, so the next
    // load does not see a new day and count on to 4.
    engine::PlayerPrefs::SetInt("day", 3);
    engine::PlayerPrefs::SetInt("date", Globals::LocalDayOfMonth());
    Load("lobbyScene");
    // Fetched again, because the load replaced the popup the old pointer referred to.
    rating = dynamic_cast<RateUsManager*>(Popups().rateUsManager);
    EXPECT_EQ(rating->popupCount, 1);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("popupshowed"), 1);
    Load("lobbyScene");
    // The "popupshowed" mark stops a second showing on the same day. The count belongs to the
    // newly built popup, so it reads 0 and not 1.
    EXPECT_EQ(dynamic_cast<RateUsManager*>(Popups().rateUsManager)->popupCount, 0);
}

TEST_F(LobbySceneTest, CountdownsShowHoursMinutesAndSecondsAndTheAvailableFaceAtTheDeadline) {
    // 3723000 milliseconds are 3723 seconds: 1 hour, 2 minutes and 3 seconds. The sign is dropped,
    // so a negative span reads the same, and hours run past 24 without wrapping.
    EXPECT_EQ(lobbyScene::GetTimeFormated(3723000), "01 : 02 : 03");
    EXPECT_EQ(lobbyScene::GetTimeFormated(-3723000), "01 : 02 : 03");
    EXPECT_EQ(lobbyScene::GetTimeFormated(0), "00 : 00 : 00");
    EXPECT_EQ(lobbyScene::GetTimeFormated(360000000), "100 : 00 : 00");

    LogIn(5000, R"({"bz_luckyshot": 2})");
    // The test reply carries no rewards, so an empty record is put in by hand, before the load
    // that builds the lobby.
    Globals::carromPlayerLoadResponse->rewards = std::make_shared<RewardResposne>();
    Load("lobbyScene");
    auto* hub = GlobalObserver::GetInstance();
    ASSERT_NE(hub, nullptr);
    hub->freeRewardRemainingTime = Globals::timeNow() + 3723000;
    engine().Step();
    EXPECT_TRUE(Lobby().freeRewardUnavailableGo->activeSelf());
    EXPECT_FALSE(Lobby().freeRewardAvailableGo->activeSelf());
    // Compares hours and minutes only, as the step above may already have taken a second off the
    // countdown.
    EXPECT_EQ(Lobby().freeRewardText->text.substr(0, 7), "01 : 02");
    // The lobby swaps the two faces in its frame update, so a step has to follow a changed
    // deadline.
    hub->freeRewardRemainingTime = Globals::timeNow();
    engine().Step();
    EXPECT_TRUE(Lobby().freeRewardAvailableGo->activeSelf());
    EXPECT_FALSE(Lobby().freeRewardUnavailableGo->activeSelf());
    // Lucky Shot's free shot is due: its available face.
    EXPECT_TRUE(Lobby().luckyShotAvailableGo->activeSelf());
}

TEST_F(LobbySceneTest, AnErrorReplyShowsTheNetworkRibbonForTwoSecondsAndACollectPlaysNoRibbon) {
    LogIn(5000);
    Load("lobbyScene");
    Lobby().OnTWUpdateView(std::make_shared<TW::ErrorResponse>("timeout"));
    EXPECT_FALSE(RibbonText::instance->IsShowing());  // posted, not run on the caller's thread
    engine().Step();
    EXPECT_EQ(RibbonText::instance->message, "Network Error");
    EXPECT_EQ(RibbonText::instance->secondaryMessage, "Check your connection !!!");
    // Still showing after 1.5 seconds and gone after 2.5, which brackets the two-second display.
    engine().StepSeconds(1.5);
    EXPECT_TRUE(RibbonText::instance->IsShowing());
    engine().StepSeconds(1);
    EXPECT_FALSE(RibbonText::instance->IsShowing());

    // The count is taken first, so the growth below comes from the collect reply: it is recorded
    // even though no ribbon appears.
    const auto crumbs = Breadcrumbs().size();
    Lobby().OnTWUpdateView(std::make_shared<TW::MethodCallResponse>(nullptr, "collectRewards"));
    engine().Step();
    EXPECT_FALSE(RibbonText::instance->IsShowing());
    EXPECT_GT(Breadcrumbs().size(), crumbs);
    // Anything else is no reply: no breadcrumb.
    const auto after = Breadcrumbs().size();
    Lobby().OnTWUpdateView(std::string("other"));
    engine().Step();
    EXPECT_EQ(Breadcrumbs().size(), after);
}

// The lobby listens for deep links through a static observable that outlives it, so a lobby that
// goes away has to take its listener along or the link would reach a destroyed object.
TEST_F(LobbySceneTest, ADeepLinkAfterTheLobbyWentReachesNoLobbyAndTheNextLobbyRefreshesOnce) {
    LogIn(5000);
    Load("lobbyScene");
    engine::SceneManager::LoadScene("gameScene");
    engine().Step(2);
    ASSERT_EQ(lobbyScene::instance, nullptr);
    TW::TWObservable::Instance().ExecuteListener(std::string("link"), TW::TWObservableType::DeepLink);
    engine().Step();  // the lobby that registered is gone: nothing is touched
    Load("lobbyScene");
    // A second load in a row replaces a lobby that was listening. Just one more refresh line below
    // proves that the first one no longer answers.
    Load("lobbyScene");
    const auto refreshes = Lines("Update lobby view");
    TW::TWObservable::Instance().ExecuteListener(std::string("link"), TW::TWObservableType::DeepLink);
    engine().Step();
    EXPECT_EQ(Lines("Update lobby view"), refreshes + 1);
}

TEST_F(LobbySceneTest, ThePlayerIsReloadedATenthOfASecondAfterArrivingFromAnOnlineGameOnly) {
    LogIn(5000);
    // OFFLINE_LUCKY_SHOT reloads like the online types, so the choice cannot be read from the word
    // in the name.
    for (const auto& [type, reloads] : std::vector<std::pair<T, bool>>{{T::ONLINE_PLAY, true},
                                                                       {T::ONLINE_PVT_FREE_STYLE_PLAY, true},
                                                                       {T::OFFLINE_LUCKY_SHOT, true},
                                                                       {T::OFFLINE, false},
                                                                       {T::OFFLINE_BOT, false}}) {
        gameScene::SetGamePlayType(type, "default");
        const auto before = Lines("Player ReloadUserInBg Requested...");
        // Called directly, so the frames counted below are the first ones after the request.
        engine::SceneManager::LoadScene("lobbyScene");
        engine().StepWith(0.05, 2);
        // Two frames of 0.05 seconds are not enough yet. Two more bring the total to 0.2 seconds,
        // past the delay, and the reload must have been asked for once or not at all.
        EXPECT_EQ(Lines("Player ReloadUserInBg Requested..."), before) << static_cast<int>(type);
        engine().StepWith(0.05, 2);
        EXPECT_EQ(Lines("Player ReloadUserInBg Requested..."), before + (reloads ? 1 : 0)) << static_cast<int>(type);
    }
}

TEST_F(LobbySceneTest, TheOfflinePickerStartsTheTwoPlayerAndBotMatchesAndShowsRushByItsExperiment) {
    // Variant 2 shows the rush button and variant 1 hides the arena button, so one login covers
    // both outcomes.
    LogIn(5000, R"({"bz_rush_v0": 2, "bz_arena_v0": 1})");
    Load("lobbyScene");
    Lobby().OnOfflineModeClick();
    auto* picker = Lobby().popupOfflineModes;
    ASSERT_TRUE(picker->IsViewVisible());
    EXPECT_TRUE(picker->rushButton->gameObject().activeSelf());
    EXPECT_FALSE(picker->arenaButton->gameObject().activeSelf());
    ASSERT_FALSE(RowsOf("offline_modes_popup").empty());
    EXPECT_EQ(RowsOf("offline_modes_popup").back().phylum, "Offline_Multiplayer-Rush");

    // The press loads the game scene, which takes the lobby and its picker away: nothing of them is
    // read after it.
    picker->botButton->onClick.Invoke();
    EXPECT_EQ(gameScene::GetSelectedGamePlayType(), T::OFFLINE_BOT);
    // The play type is set by the press itself, while the change of scene takes effect in the next
    // frame.
    engine().Step();
    EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "gameScene");
}

// The three buttons of a picker differ in name only as far as this test goes: all of them lead to
// the same play type and mode, classic to "2" and freestyle to "1".
TEST_F(LobbySceneTest, EveryButtonOfAnOnlinePickerOpensItsOneAgainstOneRoomViewAndClosesThePicker) {
    LogIn(5000, R"({"bz_freestyle": 2})");
    Load("lobbyScene");
    struct Picker {
        PopupBase* popup;
        std::array<engine::ui::Button*, 3> buttons;
        T type;
        std::string mode, kingdom;
    };
    auto* classic = Lobby().popupClassicModes;
    auto* freestyle = Lobby().popupFreestyleModes;
    const Picker pickers[] = {{classic,
                               {classic->oneVsOneButton, classic->twoVsTwoButton, classic->fourPlayerButton},
                               T::ONLINE_PLAY,
                               "2",
                               "play_carrom"},
                              {freestyle,
                               {freestyle->oneVsOneButton, freestyle->twoVsTwoButton, freestyle->fourPlayerButton},
                               T::ONLINE_FREE_STYLE_PLAY,
                               "1",
                               "play_freestyle"}};
    for (const Picker& picker : pickers) {
        EXPECT_FALSE(picker.popup->IsViewVisible());
        for (std::size_t k = 0; k < picker.buttons.size(); ++k) {
            // Resets the type before each press, so the check below cannot pass on what the
            // previous button left behind.
            gameScene::SetGamePlayType(T::OFFLINE, "default");
            picker.popup->ShowView();
            // Marks the rows recorded so far, so that exactly one new row can be expected per
            // press although the same kingdom repeats.
            MarkRows();
            picker.buttons[k]->onClick.Invoke();
            EXPECT_EQ(gameScene::GetSelectedGamePlayType(), picker.type) << picker.mode << " button " << k;
            EXPECT_EQ(RoomView::instance->currentMode, picker.mode) << " button " << k;
            EXPECT_EQ(LobbyBottomHUD::getInstance()->state, LobbyBottomHUD::CURRENT_STATE::ROOM);
            EXPECT_FALSE(picker.popup->IsViewVisible());
            EXPECT_EQ(RowsOf(picker.kingdom).size(), 1u) << picker.mode << " button " << k;
            // Leaves the room view again, so the next button starts from home.
            LobbyBottomHUD::getInstance()->OnBackToHome(false);
        }
    }
}

TEST_F(LobbySceneTest, LuckyShotWithoutNetworkOnlyShowsTheNoInternetRibbon) {
    LogIn(5000);
    Load("lobbyScene");
    TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::NotReachable;
    // A known starting type: finding it unchanged afterwards proves that no Lucky Shot match was
    // set up.
    gameScene::SetGamePlayType(T::OFFLINE, "default");
    Lobby().OnPlayOfflineLuckyShot();
    EXPECT_EQ(RibbonText::instance->message, "No Internet");
    EXPECT_EQ(gameScene::GetSelectedGamePlayType(), T::OFFLINE);
}

TEST_F(LobbySceneTest, CreatingAPrivateTableOpensThePrivateCarouselOfTheShownMode) {
    LogIn(5000, R"({"bz_freestyle": 2})");
    Load("lobbyScene");
    // A mode left over from another view. Creating a private table has to replace it with "2", or
    // a carousel under the wrong key would be looked up.
    RoomView::instance->currentMode = "4";
    Lobby().OnCreateFriendsBoard();
    EXPECT_EQ(gameScene::GetSelectedGamePlayType(), T::ONLINE_PVT_PLAY);
    EXPECT_EQ(RoomView::instance->currentMode, "2");
    ASSERT_NE(RoomView::instance->GetView("pvtplay_2"), nullptr);
    // Both private carousels exist from the start, so changing between classic and freestyle only
    // switches which one is active.
    ASSERT_NE(RoomView::instance->GetView("pvtplay_1"), nullptr);
    EXPECT_TRUE(RoomView::instance->GetView("pvtplay_2")->gameObject().activeSelf());
    EXPECT_TRUE(RoomView::instance->privateTableGameModesHolder->activeSelf());
    // Changes the play type and the visible carousel together; a type left at ONLINE_PVT_PLAY
    // would create a classic table from the freestyle view.
    RoomView::instance->OnFreestyleSelected();
    EXPECT_EQ(gameScene::GetSelectedGamePlayType(), T::ONLINE_PVT_FREE_STYLE_PLAY);
    EXPECT_TRUE(RoomView::instance->GetView("pvtplay_1")->gameObject().activeSelf());
    EXPECT_FALSE(RoomView::instance->GetView("pvtplay_2")->gameObject().activeSelf());
    EXPECT_FALSE(RoomView::instance->ptgh->isCarromActive);
}

TEST_F(LobbySceneTest, AMissingCarouselIsLoggedAndLeavesEveryCarouselHidden) {
    LogIn(5000);
    Load("lobbyScene");
    // Builds the "onlineplay_2" carousel first, so there is an existing one that must stay hidden
    // and not be shown as a substitute.
    RoomView::instance->CreateOnlineCarromView();
    gameScene::SetGamePlayType(T::ONLINE_PLAY, "default");
    // The test table has the modes "1" and "2", so the key "onlineplay_4" has no carousel.
    RoomView::instance->currentMode = "4";
    RoomView::instance->UpdateView(true);
    EXPECT_EQ(Lines("Key not found in gameModesViewMap - onlineplay_4"), 1u);
    EXPECT_FALSE(RoomView::instance->GetView("onlineplay_2")->gameObject().activeSelf());
}

}  // namespace
