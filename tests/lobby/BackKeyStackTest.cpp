// The back-key stack of a scene: what the device back key does with nothing open (the quit
// question in the lobby, the match's exit dialog in the game scene, nothing in a free Lucky Shot),
// what it does with items open (the top one only, when it lets itself be closed), when it is
// ignored (tutorial, pinning chapter), and the stack's own operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/ui/Dropdown.h"
#include "levels/LuckyShotHelper.h"
#include "lobby/DropdownController.h"
#include "lobby/GameScenePlayerStatsDisplay.h"
#include "lobby/LobbyBottomHUD.h"
#include "match/Gameplay.h"
#include "sdk/BackgroundStatsUploader.h"
#include "sdk/JsonConvert.h"
#include "story/FtueHandler.h"
#include "story/PlayerProgressionManager.h"
#include "tests/lobby/PopupSceneTestSupport.h"

namespace {

using T = Gameplay::GAMEPLAY_TYPE;
using popuptest::CountingItem;

class BackKeyStackTest : public popuptest::PopupSceneTest {
  protected:
    ~BackKeyStackTest() override {
        engine::Application::ClearQuit();
        LuckyShotHelper::Reset();
        PlayerProgressionManager::ResetState();
    }

    bool DialogOnStack() {
        for (auto* item : Popups().allPopups())
            if (item == &Dialog()) return true;
        return false;
    }
};

TEST_F(BackKeyStackTest, InTheLobbyTheBackKeyAsksToQuitCancelClosesAndExitQuitsAfterTheHandOff) {
    Load("lobbyScene");
    Back();
    ASSERT_TRUE(Dialog().IsViewVisible());
    EXPECT_EQ(Dialog().titleText->text, "Exit");
    EXPECT_EQ(Dialog().msgText->text, "Do you want to exit from Brinzel?");
    EXPECT_EQ(PopupGeneric::LabelOf(Dialog().positiveBtn), "Cancel");
    EXPECT_EQ(PopupGeneric::LabelOf(Dialog().negativeBtn), "Exit");
    EXPECT_TRUE(Dialog().closeBtn->gameObject().activeSelf());
    EXPECT_FALSE(Dialog().closeOnBlackOverlayclick);
    auto rows = RowsOf("exit_popup");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].counter, "popup");
    EXPECT_EQ(rows[0].phylum, gameScene::GetSelectedGamePlayTypeString());
    EXPECT_EQ(rows[0].classs, "2_0");
    EXPECT_EQ(rows[0].family, "show");
    EXPECT_EQ(rows[0].genus, "lobby_screen");

    // A tap outside does not close it.
    engine().TapAt({10, 10});
    EXPECT_TRUE(Dialog().IsViewVisible());

    MarkRows();
    ASSERT_TRUE(engine().Press("Canvas/PopupController/PopupGeneric/Panel/PositiveButton"));
    EXPECT_FALSE(Dialog().IsViewVisible());
    EXPECT_EQ(Popups().GetActivePopupCount(), 0);
    rows = RowsOf("exit_popup");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].family, "hide");
    EXPECT_EQ(rows[0].genus, "lobby_screen");
    EXPECT_FALSE(engine::Application::quitRequested());

    Back();
    ASSERT_TRUE(Dialog().IsViewVisible());
    MarkRows();
    TW::BackgroundStatsUploader::Reset();
    ASSERT_TRUE(engine().Press("Canvas/PopupController/PopupGeneric/Panel/NegativeButton"));
    rows = RowsOf("exit_popup");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].family, "hide");
    const auto calls = TW::BackgroundStatsUploader::calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().method, "setAppState");
    EXPECT_TRUE(engine::Application::quitRequested());
}

TEST_F(BackKeyStackTest, InTheGameSceneTheEmptyStackGoesToTheMatchsExitDialogExceptInAFreeLuckyShot) {
    struct Case {
        const char* name;
        T type;
        LuckyShotHelper::SHOT_CONTEXT shot;
        const char* message;  // nullptr: nothing opens
    };
    const Case cases[] = {
        {"classic", T::OFFLINE, LuckyShotHelper::SHOT_CONTEXT::SHOT_CONTEXT_FREE,
         "You will lose the game if you leave."},
        {"free Lucky Shot", T::OFFLINE_LUCKY_SHOT, LuckyShotHelper::SHOT_CONTEXT::SHOT_CONTEXT_FREE, nullptr},
        {"paid Lucky Shot", T::OFFLINE_LUCKY_SHOT, LuckyShotHelper::SHOT_CONTEXT::SHOT_CONTEXT_PAID,
         "Are you sure you want to exit?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LuckyShotHelper::SetCurrentShotType(c.shot);
        LoadGame(c.type);
        Back();
        EXPECT_EQ(Dialog().IsViewVisible(), c.message != nullptr);
        const auto rows = RowsOf("exit_popup");
        if (!c.message) {
            EXPECT_TRUE(rows.empty());
            continue;
        }
        EXPECT_EQ(Dialog().msgText->text, c.message);
        EXPECT_EQ(PopupGeneric::LabelOf(Dialog().positiveBtn), "Keep Playing");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].family, "show_ gameplay_screen");
        // The exit dialog answers the back key too: it closes, and the match goes on.
        Back();
        EXPECT_FALSE(Dialog().IsViewVisible());
        EXPECT_TRUE(Gameplay::IsGameplayObjectLive());
    }
}

TEST_F(BackKeyStackTest, InTheLobbyAFreeLuckyShotLeftSelectedDoesNotSilenceTheBackKey) {
    gameScene::SetGamePlayType(T::OFFLINE_LUCKY_SHOT, "default");
    LuckyShotHelper::SetCurrentShotType(LuckyShotHelper::SHOT_CONTEXT::SHOT_CONTEXT_FREE);
    Load("lobbyScene");
    Back();
    EXPECT_TRUE(Dialog().IsViewVisible());
}

TEST_F(BackKeyStackTest, OnlyThePopableTopItemCloses) {
    Load("lobbyScene");
    std::vector<std::string> closed;
    CountingItem below("below", &closed), top("top", &closed);
    top.popable = false;
    below.PushToStack();
    top.PushToStack();
    Back();
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(Popups().GetActivePopupCount(), 2);
    EXPECT_FALSE(Dialog().IsViewVisible());

    top.PopFromStack();
    Back();
    EXPECT_EQ(closed, std::vector<std::string>{"below"});
    EXPECT_EQ(Popups().GetActivePopupCount(), 0);
}

TEST_F(BackKeyStackTest, ARunningTutorialOrAPinningChapterIgnoresTheKey) {
    Load("lobbyScene");
    FtueHandler::instance->currentFtue = "Ftue2";
    Back();
    EXPECT_FALSE(Dialog().IsViewVisible());
    FtueHandler::instance->currentFtue.clear();
    Back();
    ASSERT_TRUE(Dialog().IsViewVisible());
    Dialog().HideView();

    // A story player of variant 2 in chapter 6: every view is pinned.
    Globals::setCarromPlayerLoadResponse(
        std::make_shared<CarromPlayerLoadResponse>(TW::Utils::JsonConvert::DeserializeObject<CarromPlayerLoadResponse>(
            R"({"bz_experiment": {"bz_progression_v2_profile": "2"}})")));
    ASSERT_TRUE(LogInWithProgression(true, "6"));
    PlayerProgressionManager::SetAllScenes(std::nullopt, "6", true);
    Back();
    EXPECT_FALSE(Dialog().IsViewVisible());
}

TEST_F(BackKeyStackTest, AChapterPinsTheViewByProgressAndTheTopItem) {
    Globals::setCarromPlayerLoadResponse(
        std::make_shared<CarromPlayerLoadResponse>(TW::Utils::JsonConvert::DeserializeObject<CarromPlayerLoadResponse>(
            R"({"bz_experiment": {"bz_progression_v2_profile": "2"}})")));
    enum class Top { None, NavigationInRoom, NavigationAtHome, Other };
    struct Case {
        bool eligible;
        const char* progress;
        Top top;
        bool pinned;
    };
    const Case cases[] = {
        {true, "6", Top::None, true},
        {true, "5", Top::None, false},
        {false, "6", Top::None, false},
        {true, "2", Top::NavigationInRoom, true},
        {true, "2", Top::NavigationAtHome, false},
        {true, "3", Top::Other, false},
        {true, "9", Top::Other, true},
        {true, "4", Top::Other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.progress) + (c.eligible ? " eligible" : " not eligible"));
        Load("lobbyScene");
        ASSERT_TRUE(LogInWithProgression(c.eligible, c.progress));
        PlayerProgressionManager::SetAllScenes(std::nullopt, c.progress, c.eligible);
        CountingItem other("other");
        auto& navigation = engine::GameObject::Create("LobbyBottomHUD").AddComponent<LobbyBottomHUD>();
        if (c.top == Top::Other) other.PushToStack();
        if (c.top == Top::NavigationInRoom || c.top == Top::NavigationAtHome) {
            navigation.state = c.top == Top::NavigationInRoom ? LobbyBottomHUD::CURRENT_STATE::ROOM
                                                              : LobbyBottomHUD::CURRENT_STATE::LOBBY;
            navigation.PushToStack();
        }
        const int before = Popups().GetActivePopupCount();
        Back();
        const bool acted = Popups().GetActivePopupCount() != before || Dialog().IsViewVisible();
        EXPECT_EQ(acted, !c.pinned);
        Popups().Forget(&other);
    }
}

TEST_F(BackKeyStackTest, TheStacksOwnOperations) {
    Load("lobbyScene");
    auto& popups = Popups();
    std::vector<std::string> closed;
    CountingItem a("a", &closed), b("b", &closed), c("c", &closed), late("late", &closed);

    // Removing from the middle keeps the order of the rest; an absent item changes nothing.
    for (auto* item : {&a, &b, &c}) popups.Push(item);
    popups.Pop(&b);
    popups.Pop(&b);
    EXPECT_EQ(popups.allPopups(), (std::vector<IDeviceBackButtonInterface*>{&a, &c}));

    // Duplicates are kept; removing takes the topmost entry.
    popups.Push(&a);
    popups.Pop(&a);
    EXPECT_EQ(popups.allPopups(), (std::vector<IDeviceBackButtonInterface*>{&a, &c}));

    // PopAll closes as many items as were open when it began, top first, popable or not: an item
    // that a closing opens takes a turn, and the last of the earlier ones stays.
    popups.Push(&b);
    b.popable = false;
    c.pushOnClose = &late;
    popups.PopAll();
    EXPECT_EQ(closed, (std::vector<std::string>{"b", "c", "late"}));
    EXPECT_EQ(popups.allPopups(), (std::vector<IDeviceBackButtonInterface*>{&a}));

    // Three items close top first.
    closed.clear();
    c.pushOnClose = nullptr;
    popups.Push(&b);
    popups.Push(&c);
    popups.PopAll();
    EXPECT_EQ(closed, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(popups.GetActivePopupCount(), 0);
}

TEST_F(BackKeyStackTest, APopupShownTwiceAndHiddenOnceKeepsOneEntry) {
    Load("lobbyScene");
    auto& unlock = *Popups().popupUnlock;
    unlock.ShowView();
    unlock.ShowView();
    unlock.HideView();
    ASSERT_EQ(Popups().GetActivePopupCount(), 1);
    EXPECT_EQ(Popups().GetTopActivePopup(), &unlock);
}

TEST_F(BackKeyStackTest, TheOpenDropdownListIsOnTheStackAndTheBackKeyClosesIt) {
    LoadGame(T::OFFLINE);
    auto* burger = engine().FindComponent<engine::ui::Dropdown>("Canvas/BurgerMenu");
    ASSERT_NE(burger, nullptr);
    EXPECT_EQ(Popups().GetActivePopupCount(), 0) << "the template stays off the stack";
    burger->Show();
    ASSERT_NE(burger->list(), nullptr);
    auto* list = burger->list()->GetComponentInChildren<DropdownController>();
    ASSERT_EQ(Popups().GetActivePopupCount(), 1);
    EXPECT_EQ(Popups().GetTopActivePopup(), list);
    Back();
    EXPECT_EQ(burger->list(), nullptr);
    EXPECT_EQ(Popups().GetActivePopupCount(), 0);
    EXPECT_FALSE(Dialog().IsViewVisible());

    // Closed from code it leaves the stack as well.
    burger->Show();
    burger->list()->GetComponentInChildren<DropdownController>()->ForceHide();
    EXPECT_EQ(Popups().GetActivePopupCount(), 0);
}

TEST_F(BackKeyStackTest, ThePlayerCardIsAStackItemAndTheBackKeyClosesItWithItsRows) {
    LoadGame(T::OFFLINE);
    auto& card = engine::GameObject::CreateUI("PlayerCard").AddComponent<GameScenePlayerStatsDisplay>();
    mg::common::PlayerDisplayInfo player;
    player.pid = "someone";
    card.OnClick(player);
    EXPECT_EQ(Popups().GetTopActivePopup(), &card);
    auto rows = RowsOf("profile_popup");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].classs, "opponent");
    EXPECT_EQ(rows[0].family, "show_gameplay_screen");
    MarkRows();
    Back();
    EXPECT_EQ(Popups().GetActivePopupCount(), 0);
    ASSERT_EQ(RowsOf("cross").size(), 1u);
    EXPECT_EQ(RowsOf("cross")[0].family, "profile_popup_gameplay_screen");
    rows = RowsOf("profile_popup");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].family, "hide_gameplay_screen");
}

}  // namespace
