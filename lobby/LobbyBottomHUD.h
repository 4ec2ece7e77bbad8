// `LobbyBottomHUD`: the lobby navigation, one per lobby scene (static `instance`, null outside the
// lobby). The lobby is one wide horizontal scroll of pages; this state machine scrolls to a page,
// shows its holder and hides the one shown before, hides or shows the bars and the free-reward
// button, marks the bottom tab, writes the visit statistics and raises the visit events story
// chapters listen to. The frame reads its `state`: above LOBBY_LEADERBOARD means one of the room
// views. Away from home it is an item of the back-key stack, so the back key returns home, or to
// the room view from a page opened there (twice on the stack then: one entry per way back).
// Depends on engine/Component.h, engine/Event.h, lobby/IDeviceBackButtonInterface.h and
// lobby/LobbyTabBar.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "lobby/IDeviceBackButtonInterface.h"
#include "lobby/LobbyTabBar.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class ScrollView;
class Text;
}  // namespace engine::ui
class LobbyMainHUD;
class RoomView;
class ShopUiManager;

class LobbyBottomHUD : public engine::Component, public IDeviceBackButtonInterface {
  public:
    enum class CURRENT_STATE : std::int32_t {
        LOBBY = 0,
        LOBBY_PROFILE = 1,
        LOBBY_SETTINGS = 2,
        LOBBY_FRIENDS = 3,
        LOBBY_EQUIPMENT = 4,
        LOBBY_SHOP = 5,
        LOBBY_LEADERBOARD = 6,
        ROOM = 7,
        ROOM_PROFILE = 8,
        ROOM_SETTING = 9,
    };

    static inline LobbyBottomHUD* instance = nullptr;
    static LobbyBottomHUD* getInstance() { return instance; }

    // Page widths of the scroll: page p sits at scrollbar value p / viewCount.
    std::int32_t viewCount = 7;
    engine::ui::ScrollView* mainScrollView = nullptr;
    RoomView* roomView = nullptr;
    engine::GameObject* freeRewardButton = nullptr;
    // A home-page decoration; may be absent.
    engine::GameObject* dailyAdTrail = nullptr;
    engine::Event<> onRoomProfileVisit;
    engine::Event<> onRoomVisit;
    engine::Event<> onEquipmentStoreVisit;
    engine::Event<> onShopVisit;
    engine::GameObject* lowerPanel = nullptr;
    engine::GameObject* TopPanel = nullptr;
    // The page title shown instead of the top bar ("Profile", "Settings").
    engine::ui::Text* popupNameText = nullptr;
    // The holders of the profile and settings pages, whose views are laid out into them.
    engine::GameObject* profileViewHolder = nullptr;
    engine::GameObject* settingsViewHolder = nullptr;
    CURRENT_STATE state = CURRENT_STATE::LOBBY;
    // The navigation pushed itself on the back-key stack.
    bool isOpen = false;
    // Taken from lowerPanel at start.
    LobbyTabBar* tabBar = nullptr;

    // Lays out the page scroll (home, room selection, profile, settings, friends, equipment store,
    // shop, leaderboard, each page's holder), the bottom bar with its tabs wired to the page
    // operations, and the free-reward button, under parent; the top bar's home holder and panel
    // come from topBar.
    static LobbyBottomHUD& Build(engine::GameObject* parent, LobbyMainHUD& topBar);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void SelectRoomView();
    void SelectUserProfileeView();
    void SelectSettingsView();
    void SelectFriendsView();
    void SelectEquipmentView();
    void SelectLeaderBoardView();
    void SelectShopView();
    void OnStoreClick();
    void AddCoin();
    void AddGem();
    void AddVoicePack();
    void OpenShopViewWithGem();
    // Home, or the room view when the top bar says the page was opened from there.
    void SelectLobbyHomeView(bool sendStats);
    // A page's own back button: home, and off the back-key stack.
    void OnBackToHome(bool sendStats);
    void DisablePreviousActiveView();
    void UpdateView();
    // The screen word of the "+" statistics for the open page.
    std::string GetGenusForAddButtonStats() const;
    void sendStoreButtonClickStat();

    // Toggles of the scene; their argument is not used.
    void OnHomeBtn(bool toggle);
    void OnRankingBtn(bool toggle);
    void OnStoreBtn(bool toggle);
    void OnRateUsBtn(bool toggle);

    void PushToStack() override;
    void PopFromStack() override;
    void OnDeviceBackButtonPressed() override;
    bool IsPopableOnDeviceBackBtn() override { return true; }

  private:
    bool InRoomStates() const;
    void PushIfClosed();
    void HideDailyAdTrail();
    void ScrollTo(float value);
    void ScrollToPage(int page);
    void ShowHolder(engine::GameObject* holder);
    void SelectTab(LobbyTabBar::LOBBYTABS tab);
    void SendAddStat(std::int64_t amount, const std::string& clazz);
    // The profile and settings pages: the first one opened pushes the navigation on the back-key
    // stack; over the room view each pushes again.
    void PushForTitledPage();
    // Shows a page that hides both bars and shows its title in their place; showView shows the
    // page's own view once its holder is up.
    void ShowTitledPage(int page, engine::GameObject* holder, const char* title, void (*showView)());
    // The store page and tab, opened at one of the shop's tabs.
    void OpenStoreAt(void (ShopUiManager::*tab)());
};
