// The lobby navigation in a headless lobby laid out as the client's placeholder lobby: pages and
// their scroll positions, the back-key stack with its two ways back (home, and the room view for a
// page opened there), the home-return statistics, the "+" entrances and the tab bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/ShopUiManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "lobby/LobbyBottomHUD.h"
#include "lobby/LobbyMainHUD.h"
#include "lobby/LobbyTabBar.h"
#include "lobby/LobbyTabButton.h"
#include "online/RoomView.h"
#include "social/FriendsView.h"
#include "tests/lobby/PopupSceneTestSupport.h"

namespace {

using State = LobbyBottomHUD::CURRENT_STATE;
using Tabs = LobbyTabBar::LOBBYTABS;

// Registered as the builder of the lobby scene. The top bar comes first because the bottom bar's
// Build takes it as an argument.
void BuildLobbyWithNavigation() {
    auto& canvas = engine::GameObject::CreateUI("LobbyCanvas");
    canvas.AddComponent<engine::ui::Canvas>();
    auto& top = LobbyMainHUD::Build(&canvas);
    LobbyBottomHUD::Build(&canvas, top);
    popuptest::BuildLobby();
}

// Loads a fresh lobby for each test and reaches the bars through their singletons on every call,
// so no test holds on to a bar of an earlier scene. Tests open pages through the bars, go back
// with the key, a tab or OnBackToHome, and then compare the state, the visible holders, the
// back-key stack and the statistics rows.
class LobbyNavigationTest : public popuptest::PopupSceneTest {
  protected:
    LobbyNavigationTest() {
        engine::SceneManager::RegisterScene("lobbyScene", &BuildLobbyWithNavigation);
        Load("lobbyScene");
        roomVisits = 0;
        Nav().onRoomVisit.AddListener([this] { ++roomVisits; });
    }

    static LobbyBottomHUD& Nav() { return *LobbyBottomHUD::getInstance(); }
    static LobbyMainHUD& Top() { return *LobbyMainHUD::getInstance(); }
    // Pages sit at multiples of one seventh: home at 0, the room view at 1/7, settings at 3/7,
    // friends at 4/7, equipment at 5/7, the shop at 6/7 and the leaderboard at 1.
    static float Scroll() { return Nav().mainScrollView->horizontalScrollbar->value(); }
    // A missing holder counts as hidden. Only the object's own active flag is read, not those of
    // its parents.
    static bool Shown(const engine::GameObject* holder) { return holder && holder->activeSelf(); }
    static engine::GameObject* Home() { return Top().homeViewHolder; }
    static engine::GameObject* Room() { return RoomView::instance->viewHolder; }

    // (counter, kingdom, family, genus) of the rows since the last mark.
    std::vector<std::string> RowTexts() {
        std::vector<std::string> texts;
        const auto all = Rows();
        for (std::size_t i = rowsMark_; i < all.size(); ++i)
            texts.push_back(all[i].counter + " " + all[i].kingdom + " " + all[i].family + " " + all[i].genus);
        return texts;
    }
    std::size_t RowsWith(const std::string& kingdom, const std::string& family = "") {
        std::size_t n = 0;
        // Each comparison adds 0 or 1, and an empty family matches every row of the kingdom.
        for (const auto& row : RowsOf(kingdom)) n += family.empty() || row.family == family;
        return n;
    }

    int roomVisits = 0;
};

TEST_F(LobbyNavigationTest, FriendsThenTheBackKeyReturnsHomeWithTheHideRowButNoBackRow) {
    EXPECT_TRUE(Shown(Home()));
    Top().OnFriendsClicked();
    EXPECT_EQ(Nav().state, State::LOBBY_FRIENDS);
    EXPECT_FLOAT_EQ(Scroll(), 4.0f / 7);
    EXPECT_TRUE(Shown(FriendsView::instance->viewHolder));
    EXPECT_FALSE(Shown(Home()));
    EXPECT_FALSE(Shown(Nav().freeRewardButton));
    EXPECT_EQ(Nav().tabBar->selectedIndex, Tabs::Friends);
    // The navigation registers itself on the back-key stack, not the page it opened, so the back
    // key reaches it and it decides where to go.
    EXPECT_EQ(Popups().allPopups(), std::vector<IDeviceBackButtonInterface*>{&Nav()});

    // Rows written while opening the page are left behind the mark, so the counts below cover only
    // the way back.
    MarkRows();
    Back();
    EXPECT_EQ(Nav().state, State::LOBBY);
    EXPECT_FALSE(Nav().isOpen);
    EXPECT_FLOAT_EQ(Scroll(), 0);
    EXPECT_TRUE(Shown(Home()));
    EXPECT_FALSE(Shown(FriendsView::instance->viewHolder));
    EXPECT_TRUE(Shown(Nav().freeRewardButton));
    EXPECT_EQ(Nav().tabBar->selectedIndex, Tabs::Home);
    EXPECT_EQ(Popups().GetActivePopupCount(), 0);
    // The back key leaves no "back" row. That row belongs to the on-screen ways home, such as
    // OnBackToHome(true) and the Home tab.
    EXPECT_EQ(RowsWith("back"), 0u);
    ASSERT_EQ(RowsWith("friends_popup", "hide"), 1u);
    EXPECT_EQ(RowsOf("friends_popup")[0].genus, "lobby_screen");
    EXPECT_EQ(RowsWith("Home"), 2u);  // the button and the visit
}

// Follows two nested ways back. Opening the room view puts one entry on the back-key stack and the
// profile adds a second, so the first back key returns to the room and the second goes home.
TEST_F(LobbyNavigationTest, AProfileOpenedInTheRoomViewGoesBackThereAndThenHome) {
    Nav().SelectRoomView();
    EXPECT_EQ(Nav().state, State::ROOM);
    EXPECT_FLOAT_EQ(Scroll(), 1.0f / 7);
    EXPECT_TRUE(Shown(Room()));
    EXPECT_FALSE(Shown(Nav().lowerPanel));
    // Restarts the count, so that the 2 expected below comes from the return to the room alone.
    roomVisits = 0;

    int profileVisits = 0;
    Nav().onRoomProfileVisit.AddListener([&] { ++profileVisits; });
    Top().OnUserProfileClicked();
    EXPECT_EQ(Nav().state, State::ROOM_PROFILE);
    // Remembers where the profile was opened. It must be cleared again on the way back to the
    // room.
    EXPECT_TRUE(Top().isOpenedFomRoomScene);
    EXPECT_EQ(profileVisits, 1);
    EXPECT_EQ(Popups().GetActivePopupCount(), 2);  // one entry per way back
    EXPECT_TRUE(Shown(Nav().profileViewHolder));
    EXPECT_FALSE(Shown(Nav().TopPanel));
    EXPECT_EQ(Nav().popupNameText->text, "Profile");
    ASSERT_EQ(RowsOf("player_popup").size(), 1u);
    EXPECT_EQ(RowsOf("player_popup")[0].genus, "room_screen");

    MarkRows();
    Back();
    EXPECT_EQ(Nav().state, State::ROOM);
    EXPECT_EQ(roomVisits, 2);  // once on the way back, once by opening the room view
    EXPECT_TRUE(Shown(Room()));
    EXPECT_FALSE(Shown(Nav().profileViewHolder));
    EXPECT_FALSE(Top().isOpenedFomRoomScene);
    // The room view hides the lower panel, and coming back from the profile must not bring it out
    // again. It returns only with the lobby.
    EXPECT_FALSE(Shown(Nav().lowerPanel));
    EXPECT_TRUE(Shown(Nav().TopPanel));
    EXPECT_FALSE(Shown(&Nav().popupNameText->gameObject()));
    ASSERT_EQ(RowsOf("player_popup").size(), 1u);
    EXPECT_EQ(RowsOf("player_popup")[0].family, "hide");
    EXPECT_EQ(RowsOf("player_popup")[0].genus, "room_screen");
    EXPECT_EQ(Popups().GetActivePopupCount(), 1);

    Back();
    EXPECT_EQ(Nav().state, State::LOBBY);
    EXPECT_TRUE(Shown(Home()));
    EXPECT_FALSE(Shown(Room()));
    EXPECT_TRUE(Shown(Nav().lowerPanel));
    EXPECT_EQ(Popups().GetActivePopupCount(), 0);
}

TEST_F(LobbyNavigationTest, SettingsFromHomeReturnHomeThroughTheirBackButtonWithTheBackRow) {
    Top().OnSettingsClicked();
    EXPECT_EQ(Nav().state, State::LOBBY_SETTINGS);
    EXPECT_FLOAT_EQ(Scroll(), 3.0f / 7);
    EXPECT_FALSE(Top().isOpenedFomRoomScene);
    EXPECT_EQ(Nav().popupNameText->text, "Settings");
    MarkRows();
    // True asks for the "back" row, which names the page being left and the screen it was opened
    // from. The hide row is written as well.
    Nav().OnBackToHome(true);
    EXPECT_EQ(Nav().state, State::LOBBY);
    EXPECT_EQ(Popups().GetActivePopupCount(), 0);
    const auto back = RowsOf("back");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].family, "settings_popup");
    EXPECT_EQ(back[0].genus, "lobby_screen");
    EXPECT_EQ(RowsWith("settings_popup", "hide"), 1u);
}

// Opens each page from home and checks its state, scroll position, marked tab and lower panel. The
// room view is the odd one out: it has no tab of its own, so Home stays marked, and it hides the
// lower panel.
TEST_F(LobbyNavigationTest, PagesSitAtTheirScrollPositionsAndMarkTheirTabs) {
    struct Case {
        const char* name;
        // A pointer to member lets each row of the table call a different opener on the same
        // object.
        void (LobbyBottomHUD::*open)();
        State state;
        float scroll;
        Tabs tab;
        bool lowerPanel;
    };
    const Case cases[] = {
        {"shop", &LobbyBottomHUD::OnStoreClick, State::LOBBY_SHOP, 6.0f / 7, Tabs::Store, true},
        {"equipment", &LobbyBottomHUD::SelectEquipmentView, State::LOBBY_EQUIPMENT, 5.0f / 7, Tabs::Equipments, true},
        {"leaderboard at the right end", &LobbyBottomHUD::SelectLeaderBoardView, State::LOBBY_LEADERBOARD, 1,
         Tabs::LeaderBoard, true},
        {"room", &LobbyBottomHUD::SelectRoomView, State::ROOM, 1.0f / 7, Tabs::Home, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (Nav().*c.open)();
        EXPECT_EQ(Nav().state, c.state);
        EXPECT_FLOAT_EQ(Scroll(), c.scroll);
        EXPECT_EQ(Nav().tabBar->selectedIndex, c.tab);
        EXPECT_EQ(Shown(Nav().lowerPanel), c.lowerPanel);
        EXPECT_TRUE(Shown(Top().activeView));
        // Returning home empties the back-key stack, so each case starts from the same place.
        Nav().OnBackToHome(false);
        EXPECT_EQ(Nav().state, State::LOBBY);
        EXPECT_EQ(Popups().GetActivePopupCount(), 0);
    }
}

// Opens a page, presses the coin "+" in the top panel and expects one row whose genus names that
// page. Whatever the page, the press must end in the shop on the coin tab. The leaderboard reports
// the general "lobby_screen".
TEST_F(LobbyNavigationTest, TheAddButtonsNameThePageTheyWerePressedOn) {
    // The "add" row needs a player. Without one the button still opens the shop but writes
    // nothing, as the next test shows.
    ASSERT_TRUE(LogInWithProgression(true, "done"));
    struct Case {
        void (LobbyBottomHUD::*open)();
        const char* genus;
    };
    const Case cases[] = {
        {&LobbyBottomHUD::SelectFriendsView, "lobby_friends"},
        {&LobbyBottomHUD::SelectEquipmentView, "equipment_store"},
        {&LobbyBottomHUD::SelectShopView, "store_screen"},
        {&LobbyBottomHUD::SelectRoomView, "room_screen"},
        {&LobbyBottomHUD::SelectLeaderBoardView, "lobby_screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.genus);
        (Nav().*c.open)();
        // Marked after the page has opened, so just the row of the button press is counted.
        MarkRows();
        Top().gameObject().FindChild("TopPanel/CoinInfo/AddCoin")->GetComponent<engine::ui::Button>()->onClick.Invoke();
        const auto add = RowsOf("add");
        ASSERT_EQ(add.size(), 1u);
        EXPECT_EQ(add[0].counter, "button");
        EXPECT_EQ(add[0].classs, "coin");
        EXPECT_EQ(add[0].genus, c.genus);
        EXPECT_EQ(Nav().state, State::LOBBY_SHOP);
        EXPECT_EQ(Nav().tabBar->selectedIndex, Tabs::Store);
        EXPECT_EQ(ShopUiManager::instance->currentTab, ShopUiManager::SHOP_SELECTED_TAB::COIN_TAB);
        Nav().OnBackToHome(false);
    }
    // The other two entrances lead to the same shop but pick their own tabs, gems and voice packs.
    Nav().OpenShopViewWithGem();
    EXPECT_EQ(ShopUiManager::instance->currentTab, ShopUiManager::SHOP_SELECTED_TAB::GEM_TAB);
    Nav().AddVoicePack();
    EXPECT_EQ(ShopUiManager::instance->currentTab, ShopUiManager::SHOP_SELECTED_TAB::VOICE_PACK_TAB);
}

// Nobody is logged in here, so the shop must open on the gem tab without any player data to
// report.
TEST_F(LobbyNavigationTest, WithoutAPlayerTheAddButtonOpensTheShopWithoutARow) {
    Nav().AddGem();
    EXPECT_EQ(Nav().state, State::LOBBY_SHOP);
    EXPECT_EQ(ShopUiManager::instance->currentTab, ShopUiManager::SHOP_SELECTED_TAB::GEM_TAB);
    EXPECT_TRUE(RowsOf("add").empty());
}

// A tab acts on the change of its watched object from open to closed, not on the closed state
// itself. While the object is open, stepping leaves the selection at Home.
TEST_F(LobbyNavigationTest, ATabWhoseWatchedObjectClosesSelectsItselfAgainAndGreysItsLabel) {
    auto& bar = *Nav().tabBar;
    auto* friendsTab = bar.buttons[static_cast<int>(Tabs::Friends)];
    auto& watched = engine::GameObject::CreateUI("Watched");
    friendsTab->ui = &watched;
    // Lets the tab see the object open once, so that closing it later is a change it can notice.
    engine().Step();
    bar.SetIndex(Tabs::Home);
    EXPECT_EQ(friendsTab->label->color, friendsTab->deselectedColor);
    engine().Step();
    EXPECT_EQ(bar.selectedIndex, Tabs::Home);

    watched.SetActive(false);
    engine().Step();
    EXPECT_EQ(bar.selectedIndex, Tabs::Friends);
    // The tab is selected again, yet its label keeps the deselected colour.
    EXPECT_EQ(friendsTab->label->color, friendsTab->deselectedColor);
    // Staying closed clicks nothing more.
    bar.SetIndex(Tabs::Home);
    engine().Step();
    EXPECT_EQ(bar.selectedIndex, Tabs::Home);
}

TEST_F(LobbyNavigationTest, TheTabsOpenTheirPagesAndTheHomeTabLeadsBack) {
    // Runs the click handlers of the button found by name under the lower panel, so the real
    // wiring of the tabs is tested and not just the navigation methods.
    auto press = [](const char* tab) {
        LobbyBottomHUD::getInstance()->lowerPanel->FindChild(tab)->GetComponent<engine::ui::Button>()->onClick.Invoke();
    };
    press("Friends");
    EXPECT_EQ(Nav().state, State::LOBBY_FRIENDS);
    press("Store");
    EXPECT_EQ(Nav().state, State::LOBBY_SHOP);
    EXPECT_EQ(RowsWith("Store", "bottom_navigation"), 1u);
    // Going from Friends to the Store replaces the page and doesn't stack a second way back, so
    // one step still leads home.
    EXPECT_EQ(Popups().GetActivePopupCount(), 1);
    press("Home");
    EXPECT_EQ(Nav().state, State::LOBBY);
    EXPECT_EQ(Popups().GetActivePopupCount(), 0);
    // Leaving through the Home tab counts as going back and writes the row that the back key does
    // not.
    EXPECT_EQ(RowsOf("back").size(), 1u);
}

}  // namespace
