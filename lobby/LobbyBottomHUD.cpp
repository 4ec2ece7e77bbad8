/*
 * Moves the lobby between its pages (home, room, profile, settings, friends, equipment, shop,
 * leaderboard), which lie side by side in one horizontal scroll, and builds that layout. A page
 * operation typically pushes a back-key entry, hides the old page, records the new `state`,
 * scrolls, and shows the new holder. `SelectLobbyHomeView` undoes this and returns to home, or to
 * the room view when the top bar says the page was opened from the room scene. The operations
 * share `state`, `isOpen` and `LobbyMainHUD::activeView`, and several steps read the old `state`,
 * so their order matters. `Build` must create the tree before any of this runs, and `Start` then
 * finds the tab bar in it.
 */
#include "lobby/LobbyBottomHUD.h"

#include <algorithm>
#include <limits>

#include "economy/EquipmentStoreManager.h"
#include "economy/ShopUiManager.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "frame/AudioController.h"
#include "frame/CarromPlayerProfile.h"
#include "frame/Counter.h"
#include "frame/Globals.h"
#include "lobby/LobbyMainHUD.h"
#include "lobby/LobbySettingsView.h"
#include "lobby/LobbyTabButton.h"
#include "lobby/PopupController.h"
#include "lobby/UItouchBlocker.h"
#include "lobby/UserProfileView.h"
#include "online/RoomView.h"
#include "social/FriendsManager.h"
#include "social/FriendsView.h"
#include "social/LeaderboardManager.h"

namespace {

using State = LobbyBottomHUD::CURRENT_STATE;
using Tabs = LobbyTabBar::LOBBYTABS;

// How long `SelectRoomView` asks the room view to ignore touches after it opens.
constexpr float kRoomTouchBlockSeconds = 0.2f;

// Page positions of the scroll.
enum Page { kHome = 0, kRoom = 1, kProfile = 2, kSettings = 3, kFriends = 4, kEquipment = 5, kShop = 6, kBoard = 7 };

// Gives the state's number, because the code tells lobby states from room states by declaration
// order. Inserting or moving a state in the enum changes what those comparisons decide.
std::int32_t Value(State s) { return static_cast<std::int32_t>(s); }

// Null is accepted and skipped, so callers can pass optional panels and holders unchecked.
void Show(engine::GameObject* object, bool on) {
    if (object) object->SetActive(on);
}

// The holder is looked up at each call and is null while the view has no instance. `ShowHolder`
// then shows nothing and stores null as the active view, and the next `DisablePreviousActiveView`
// has nothing to hide.
engine::GameObject* FriendsHolder() { return FriendsView::instance ? FriendsView::instance->viewHolder : nullptr; }
engine::GameObject* EquipmentHolder() {
    return EquipmentStoreManager::instance ? EquipmentStoreManager::instance->viewHolder : nullptr;
}
engine::GameObject* ShopHolder() { return ShopUiManager::instance ? ShopUiManager::instance->viewHolder : nullptr; }
engine::GameObject* BoardHolder() {
    return LeaderboardManager::instance ? LeaderboardManager::instance->viewHolder : nullptr;
}

// A balance above the count's 32 bits counts as the largest count rather than wrapping negative.
std::int32_t Count(std::int64_t amount) {
    // For example, 3,000,000,000 coins are reported as 2,147,483,647, where a plain cast would
    // give -1,294,967,296.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(amount, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// Above the `iPadRatio` aspect the top anchor is lowered to 0.12, so the object's upper anchor
// sits at 12% of its parent's height. At or below that ratio the anchors stay as they were built.
void LobbyBottomHUD::Awake() {
    instance = this;
    auto* camera = engine::Camera::main();
    if (camera && camera->aspect() > Globals::iPadRatio)
        if (auto* rect = gameObject().rectTransform()) rect->SetAnchorMax({1, 0.12f});
}

void LobbyBottomHUD::Start() {
    UpdateView();
    // `Build` does not set `tabBar`, so it is found here. Until then `SelectTab` does nothing, and
    // a page opened earlier leaves the tab highlight unchanged.
    if (lowerPanel) tabBar = lowerPanel->GetComponentInChildren<LobbyTabBar>(true);
}

void LobbyBottomHUD::OnDestroy() {
    // The popup registry holds this object by pointer, so it must drop it before the object is
    // gone. `instance` is cleared only if it is still this object, which keeps a successor that
    // has already registered itself in `Awake`.
    if (auto* popups = PopupController::GetInstance()) popups->Forget(this);
    if (instance == this) instance = nullptr;
}

void LobbyBottomHUD::UpdateView() {
    Globals::SendCrashLog(SceneName::lobby_screen, *this, Globals::CRASH_ACTION::START, "UpdateView");
    if (auto* profile = UserProfileView::getInstance()) profile->UpdateView();
    if (auto* settings = LobbySettingsView::getInstance()) settings->UpdateView();
    Globals::SendCrashLog(SceneName::lobby_screen, *this, Globals::CRASH_ACTION::END, "UpdateView");
}

// ---- Helpers --------------------------------------------------------------------------------------

bool LobbyBottomHUD::InRoomStates() const { return Value(state) > Value(State::LOBBY_LEADERBOARD); }

// `isOpen` limits a walk through several tabs to one back-key entry. Friends, then Equipments,
// then Home makes one push, matched by the one pop in `OnBackToHome`.
void LobbyBottomHUD::PushIfClosed() {
    if (isOpen) return;
    isOpen = true;
    PushToStack();
}

void LobbyBottomHUD::HideDailyAdTrail() { Show(dailyAdTrail, false); }

// Takes a normalized position, 0 for the left end and 1 for the right. The scrollbar is preferred
// when the view has one, as the view made by `Build` does; the direct call serves a view without
// one.
void LobbyBottomHUD::ScrollTo(float value) {
    if (!mainScrollView) return;
    if (auto* bar = mainScrollView->horizontalScrollbar.get())
        bar->SetValue(value);
    else
        mainScrollView->SetHorizontalNormalizedPosition(value);
}

// Both operands are cast because an integer division would truncate the fraction, sending pages
// below `viewCount` to 0. Page 0 gives 0, the left end.
void LobbyBottomHUD::ScrollToPage(int page) { ScrollTo(static_cast<float>(page) / static_cast<float>(viewCount)); }

// This overwrites `activeView` without hiding the page it pointed to. To hide the old page,
// `DisablePreviousActiveView` has to run first, while `activeView` still refers to it.
void LobbyBottomHUD::ShowHolder(engine::GameObject* holder) {
    Show(holder, true);
    if (auto* top = LobbyMainHUD::getInstance()) top->activeView = holder;
}

void LobbyBottomHUD::SelectTab(Tabs tab) {
    if (tabBar) tabBar->SetIndex(tab);
}

// Must run before `state` changes, because it judges by the page being left. If ROOM had already
// become ROOM_PROFILE, the second push would be skipped. From another open page, such as the shop,
// nothing is added, since the entry already there serves the new page too.
void LobbyBottomHUD::PushForTitledPage() {
    if (!isOpen) {
        isOpen = true;
        if (Value(state) <= Value(State::ROOM)) PushToStack();
    } else if (state == State::ROOM) {
        // The second entry is the page's way back to the room view; the first one leads home.
        PushToStack();
    }
}

// Common part of the profile and settings pages. They take over the screen, so both the lower and
// the top panel are hidden and the title text names the page; `SelectLobbyHomeView` brings the
// panels back and clears the title. `showView` is a plain function pointer, so the lambdas passed
// in cannot capture and look up their view themselves.
void LobbyBottomHUD::ShowTitledPage(int page, engine::GameObject* holder, const char* title, void (*showView)()) {
    ScrollToPage(page);
    Show(freeRewardButton, false);
    DisablePreviousActiveView();
    ShowHolder(holder);
    showView();
    Show(lowerPanel, false);
    Show(TopPanel, false);
    if (popupNameText) {
        popupNameText->text = title;
        popupNameText->gameObject().SetActive(true);
    }
}

void LobbyBottomHUD::DisablePreviousActiveView() {
    auto* top = LobbyMainHUD::getInstance();
    if (top && top->activeView) top->activeView->SetActive(false);
}

// ---- Pages ----------------------------------------------------------------------------------------

void LobbyBottomHUD::SelectRoomView() {
    HideDailyAdTrail();
    // Reads the old `state`, so it has to come before `state` becomes ROOM. On the way back from a
    // room profile or settings page, `SelectLobbyHomeView` has already set ROOM and cleared
    // `isOpen`. No entry is pushed then, because the one made when the room was first opened still
    // counts.
    if (!isOpen && !InRoomStates()) PushIfClosed();
    onRoomVisit.Invoke();
    state = State::ROOM;
    if (roomView) roomView->DisableTouchInputsFor(kRoomTouchBlockSeconds);
    ScrollToPage(kRoom);
    Show(freeRewardButton, false);
    DisablePreviousActiveView();
    if (roomView) {
        ShowHolder(roomView->viewHolder);
        // Refreshed only after its holder is active and recorded as the current view.
        roomView->UpdateView(true);
    }
    Show(lowerPanel, false);
}

void LobbyBottomHUD::SelectShopView() {
    HideDailyAdTrail();
    PushIfClosed();
    onShopVisit.Invoke();
    DisablePreviousActiveView();
    ShowHolder(ShopHolder());
    state = State::LOBBY_SHOP;
    ScrollToPage(kShop);
    Globals::sendStats(Counter::visit, 1, "store_screen", "", "", "", SceneName::none);
    // The shop can also be entered from pages that hide the lower panel, such as the room view
    // through the add-coin path, so the tabs are switched back on here.
    if (lowerPanel && !lowerPanel->activeSelf()) lowerPanel->SetActive(true);
}

void LobbyBottomHUD::OnStoreClick() {
    SelectShopView();
    SelectTab(Tabs::Store);
}

void LobbyBottomHUD::SelectFriendsView() {
    HideDailyAdTrail();
    PushIfClosed();
    DisablePreviousActiveView();
    state = State::LOBBY_FRIENDS;
    ScrollToPage(kFriends);
    Show(freeRewardButton, false);
    ShowHolder(FriendsHolder());
    SelectTab(Tabs::Friends);
    Globals::sendStats(Counter::button, 1, "Friends", "", "", "", SceneName::none);
    Globals::sendStats(Counter::visit, 1, "Friends", "", "", "", SceneName::none);
}

void LobbyBottomHUD::SelectEquipmentView() {
    HideDailyAdTrail();
    PushIfClosed();
    onEquipmentStoreVisit.Invoke();
    DisablePreviousActiveView();
    ShowHolder(EquipmentHolder());
    state = State::LOBBY_EQUIPMENT;
    ScrollToPage(kEquipment);
    Show(freeRewardButton, false);
    SelectTab(Tabs::Equipments);
    Globals::sendStats(Counter::button, 1, "Equipments", "", "", "", SceneName::none);
    Globals::sendStats(Counter::visit, 1, "Equipments", "", "", "", SceneName::none);
}

void LobbyBottomHUD::SelectLeaderBoardView() {
    HideDailyAdTrail();
    PushIfClosed();
    ShowHolder(BoardHolder());
    state = State::LOBBY_LEADERBOARD;
    ScrollToPage(kBoard);
    SelectTab(Tabs::LeaderBoard);
    if (lowerPanel && !lowerPanel->activeSelf()) lowerPanel->SetActive(true);
}

void LobbyBottomHUD::SelectUserProfileeView() {
    HideDailyAdTrail();
    auto* settingsPage = LobbySettingsView::getInstance();
    // Focus decides between opening and closing: the same button opens the page when it is not
    // focused and closes it when it is.
    if (auto* page = UserProfileView::getInstance(); page && page->IsOnFocus()) {
        // A second press closes the page through its own way home.
        DisablePreviousActiveView();
        page->RemoveFocus();
        page->OnBackToHome(false);
        if (settingsPage && settingsPage->IsOnFocus()) settingsPage->RemoveFocus();
        return;
    }
    // The push comes first because it needs the old `state`; the new one is then derived from it.
    // Coming from LOBBY gives LOBBY_PROFILE, while coming from ROOM gives ROOM_PROFILE, which
    // later decides the scene named in the statistic.
    PushForTitledPage();
    if (Value(state) < Value(State::ROOM)) {
        state = State::LOBBY_PROFILE;
    } else {
        onRoomProfileVisit.Invoke();
        state = State::ROOM_PROFILE;
    }
    ShowTitledPage(kProfile, profileViewHolder, "Profile", [] {
        if (auto* page = UserProfileView::getInstance()) page->ShowView();
    });
    Globals::sendStats(Counter::popup, 1, "player_popup", "", "player", "show",
                       state == State::ROOM_PROFILE ? SceneName::room_screen : SceneName::lobby_screen);
    // Going straight from settings to profile hides the settings page but leaves its focus set.
    // Without this, the next press on settings would take the closing branch instead of opening
    // the page.
    if (settingsPage && settingsPage->IsOnFocus()) settingsPage->RemoveFocus();
}

void LobbyBottomHUD::SelectSettingsView() {
    HideDailyAdTrail();
    auto* profilePage = UserProfileView::getInstance();
    if (auto* page = LobbySettingsView::getInstance(); page && page->IsOnFocus()) {
        // A second press saves what changed and closes the page through its own way home.
        DisablePreviousActiveView();
        page->RemoveFocus();
        page->OnBackToHome(false);
        if (profilePage && profilePage->IsOnFocus()) profilePage->RemoveFocus();
        return;
    }
    // Same order as for the profile page: push by the old `state`, then derive the new one from
    // it, then show.
    PushForTitledPage();
    state = Value(state) < Value(State::ROOM) ? State::LOBBY_SETTINGS : State::ROOM_SETTING;
    ShowTitledPage(kSettings, settingsViewHolder, "Settings", [] {
        if (auto* page = LobbySettingsView::getInstance()) page->ShowView();
    });
    Globals::sendStats(Counter::popup, 1, "settings_popup", "", "", "show",
                       state == State::ROOM_SETTING ? SceneName::room_screen : SceneName::lobby_screen);
    if (profilePage && profilePage->IsOnFocus()) profilePage->RemoveFocus();
}

// ---- Shop entrances -------------------------------------------------------------------------------

std::string LobbyBottomHUD::GetGenusForAddButtonStats() const {
    // The leaderboard and the lobby's profile and settings pages fall to the default and count as
    // "lobby_screen", since `InRoomStates` is true only for states above LOBBY_LEADERBOARD.
    switch (state) {
        case State::LOBBY_FRIENDS:
            return "lobby_friends";
        case State::LOBBY_EQUIPMENT:
            return "equipment_store";
        case State::LOBBY_SHOP:
            return "store_screen";
        default:
            return InRoomStates() ? "room_screen" : "lobby_screen";
    }
}

// Must be called before the shop opens. `SelectShopView` sets LOBBY_SHOP, after which the origin
// would read "store_screen" whatever page the player came from.
void LobbyBottomHUD::SendAddStat(std::int64_t amount, const std::string& clazz) {
    Globals::sendGenericStat("button", Count(amount), "add", "", clazz, "", GetGenusForAddButtonStats());
}

// Opens the shop page first and then presses the wanted tab through the member pointer. Without a
// shop manager the navigation still happens and only the tab press is dropped.
void LobbyBottomHUD::OpenStoreAt(void (ShopUiManager::*tab)()) {
    OnStoreClick();
    if (auto* shop = ShopUiManager::GetInstance()) (shop->*tab)();
}

void LobbyBottomHUD::AddCoin() {
    // Without a profile no statistic is sent, but the shop still opens. A profile without an
    // economy is reported with a balance of 0.
    if (auto profile = Globals::getCarromPlayerProfile())
        SendAddStat(profile->economy ? profile->economy->coins : 0, "coin");
    OpenStoreAt(&ShopUiManager::OnCoinTabPressed);
}

void LobbyBottomHUD::AddGem() {
    if (auto profile = Globals::getCarromPlayerProfile())
        SendAddStat(profile->economy ? profile->economy->gems : 0, "gem");
    OpenStoreAt(&ShopUiManager::OnGemTabPressed);
}

void LobbyBottomHUD::AddVoicePack() { OpenStoreAt(&ShopUiManager::OnVoiceTabPressed); }

// Unlike `AddGem`, this sends no "add" statistic and picks the gem tab before the page is shown.
void LobbyBottomHUD::OpenShopViewWithGem() {
    if (auto* shop = ShopUiManager::GetInstance()) shop->OnGemTabPressed();
    OnStoreClick();
}

void LobbyBottomHUD::sendStoreButtonClickStat() {
    Globals::sendStats(Counter::button, 1, "Store", "", "", "bottom_navigation", SceneName::lobby_screen);
}

// ---- The way home ---------------------------------------------------------------------------------

void LobbyBottomHUD::SelectLobbyHomeView(bool sendStats) {
    // The common way back. It leaves the back-key stack alone; `OnBackToHome` does the pop.
    DisablePreviousActiveView();
    RoomView::gameFromFriendsTab = false;
    Show(dailyAdTrail, true);

    std::string word = "profile_popup";
    SceneName screen = SceneName::lobby_screen;
    // Picks the words for the statistics from the page being left, so it runs before `state` is
    // reset below. The initial "profile_popup" stays for both profile states, and also for LOBBY
    // and LOBBY_LEADERBOARD.
    switch (state) {
        case State::LOBBY_SETTINGS:
            word = "settings_popup";
            state = State::LOBBY;
            break;
        case State::ROOM_SETTING:
            word = "settings_popup";
            onRoomVisit.Invoke();
            state = State::ROOM;
            break;
        case State::LOBBY_FRIENDS:
            word = "friends_popup";
            break;
        case State::LOBBY_EQUIPMENT:
            word = "equipment_popup";
            break;
        case State::LOBBY_SHOP:
            word = "equipment_shop";
            break;
        case State::ROOM:
            word.clear();
            screen = SceneName::room_screen;
            state = State::LOBBY;
            break;
        case State::LOBBY_PROFILE:
            state = State::LOBBY;
            break;
        case State::ROOM_PROFILE:
            onRoomVisit.Invoke();
            state = State::ROOM;
            break;
        case State::LOBBY:
        case State::LOBBY_LEADERBOARD:
            break;
    }

    // Cleared before the room branch so that `SelectRoomView` can push a new entry. Leaving the
    // shop for the room, for example, pushes one entry for the room, and the pop in `OnBackToHome`
    // then balances the shop's.
    isOpen = false;
    auto* top = LobbyMainHUD::getInstance();
    // The flag works once: it sends this return to the room view and is then cleared, so the next
    // return goes to the lobby home. In the other branch `state` ends as LOBBY, whatever the
    // switch chose.
    if (top && top->isOpenedFomRoomScene) {
        SelectRoomView();
        top->isOpenedFomRoomScene = false;
        screen = SceneName::room_screen;
    } else {
        ScrollToPage(kHome);
        ShowHolder(top ? top->homeViewHolder : nullptr);
        Show(freeRewardButton, true);
        state = State::LOBBY;
    }

    if (sendStats) Globals::sendStats(Counter::button, 1, "back", "", "", word, screen);
    // The popup statistic uses another name for the profile page than the "back" statistic.
    // Leaving the profile sends "profile_popup" with "back", then "player_popup" with class
    // "player"; leaving settings sends "settings_popup" both times, with an empty class.
    const bool profile = word == "profile_popup";
    Globals::sendStats(Counter::popup, 1, profile ? "player_popup" : word, "", profile ? "player" : "", "hide", screen);
    Globals::SendCrashLog(screen, *this, Globals::CRASH_ACTION::BUTTON, "backToLobby");

    // Both pages lose focus, otherwise the next press on their button would be taken as a request
    // to close.
    if (auto* page = UserProfileView::getInstance()) page->RemoveFocus();
    if (auto* page = LobbySettingsView::getInstance()) page->RemoveFocus();
    FriendsManager::ResetChallenge();
    SelectTab(Tabs::Home);
    // `SelectRoomView` hides the lower panel, so it stays hidden when the return led to the room.
    // The top panel is restored in both cases.
    if (state != State::ROOM) Show(lowerPanel, true);
    Show(TopPanel, true);
    if (popupNameText) {
        popupNameText->text.clear();
        popupNameText->gameObject().SetActive(false);
    }
    if (auto* store = EquipmentStoreManager::instance) store->resetActiveTab();

    Globals::sendStats(Counter::button, 1, "Home", "", "", "", SceneName::none);
    Globals::sendStats(Counter::visit, 1, "Home", "", "", "", SceneName::none);
}

// Pops after the page change, because returning to the room may push an entry of its own on the
// way.
void LobbyBottomHUD::OnBackToHome(bool sendStats) {
    DisablePreviousActiveView();
    SelectLobbyHomeView(sendStats);
    PopFromStack();
}

// ---- Toggles --------------------------------------------------------------------------------------

void LobbyBottomHUD::OnHomeBtn(bool) {
    // The four toggle handlers ignore their argument, so they act the same on switching on and
    // off. They only scroll and set the free-reward button; `state`, `activeView` and the back-key
    // stack stay untouched.
    ScrollTo(0);
    Show(freeRewardButton, true);
}

void LobbyBottomHUD::OnRankingBtn(bool) {
    ScrollTo(2.0f / static_cast<float>(viewCount));
    Show(freeRewardButton, false);
}

void LobbyBottomHUD::OnStoreBtn(bool) {
    ScrollTo(3.0f / static_cast<float>(viewCount));
    Show(freeRewardButton, false);
}

void LobbyBottomHUD::OnRateUsBtn(bool) {
    // 1 is the right end of the scroll, independent of `viewCount`.
    ScrollTo(1);
    Show(freeRewardButton, false);
}

// ---- Back-key stack -------------------------------------------------------------------------------

void LobbyBottomHUD::PushToStack() {
    // Without a popup controller the page still opens, only without a back-key entry.
    if (auto* popups = PopupController::GetInstance()) popups->Push(this);
}

void LobbyBottomHUD::PopFromStack() {
    if (auto* popups = PopupController::GetInstance()) popups->Pop(this);
}

// Goes home without the "back" button statistic and, unlike `OnBackToHome`, does not call
// `PopFromStack` itself.
void LobbyBottomHUD::OnDeviceBackButtonPressed() {
    if (auto* audio = AudioController::getInstance()) audio->playButtonClick();
    SelectLobbyHomeView(false);
}

// ---- Layout ---------------------------------------------------------------------------------------

namespace {

// Width of one page and the distance between neighbouring pages, in layout units.
constexpr float kPageWidth = 1080;

// Anchors at opposite corners with a zero size delta make the object exactly as large as its
// parent and let it follow the parent's size.
engine::GameObject& Stretch(const char* name, engine::GameObject* parent) {
    auto& object = engine::GameObject::CreateUI(name, parent);
    object.rectTransform()->SetAnchors({0, 0}, {1, 1});
    object.rectTransform()->SetSizeDelta({0, 0});
    return object;
}

// A page of the scroll content at its position, hidden until its operation shows it.
engine::GameObject& PageHolder(const char* name, engine::GameObject& content, int page) {
    auto& holder = engine::GameObject::CreateUI(name, &content);
    holder.rectTransform()->SetAnchors({0, 0}, {0, 1});
    holder.rectTransform()->SetPivot({0, 0.5f});
    holder.rectTransform()->SetSizeDelta({kPageWidth, 0});
    // With left anchors and a left pivot, the x position is the page's left edge: page 6 starts at
    // 6 * 1080 = 6480.
    holder.rectTransform()->SetAnchoredPosition({kPageWidth * static_cast<float>(page), 0});
    holder.SetActive(false);
    return holder;
}

// For pages that have a view component. The component sits on an outer object that stays active,
// and only its "ViewHolder" child is shown and hidden. `Page` here is the type parameter, which
// hides the enum of the same name.
template <class Page>
Page& PageOf(const char* name, engine::GameObject& content, int page) {
    auto& object = engine::GameObject::CreateUI(name, &content);
    auto& view = object.AddComponent<Page>();
    // Position 0, because the outer object already carries the page offset. Passing `page` here
    // would shift the holder twice.
    view.viewHolder = &PageHolder("ViewHolder", object, 0);
    object.rectTransform()->SetAnchoredPosition({kPageWidth * static_cast<float>(page), 0});
    return view;
}

// A tab: its button runs the page operation, its looks follow the bar's selection.
LobbyTabButton& Tab(const char* name, engine::GameObject& bar, float x, void (*operation)(LobbyBottomHUD&)) {
    auto& object = engine::GameObject::CreateUI(name, &bar);
    object.rectTransform()->SetAnchoredPosition({x, 0});
    object.rectTransform()->SetSizeDelta({200, 150});
    auto& image = object.AddComponent<engine::ui::Image>();
    auto& button = object.AddComponent<engine::ui::Button>();
    button.targetGraphic = &image;
    // The navigation object is looked up at the click, since `Build` creates the tabs before it
    // adds the `LobbyBottomHUD` component. Without an instance the click does nothing.
    button.onClick.AddListener([operation] {
        if (auto* navigation = LobbyBottomHUD::getInstance()) operation(*navigation);
    });
    auto& tab = object.AddComponent<LobbyTabButton>();
    auto& label = engine::GameObject::CreateUI("Label", &object).AddComponent<engine::ui::Text>();
    label.text = name;
    // Keeps the label from taking presses meant for the button's image beneath it.
    label.raycastTarget = false;
    tab.label = &label;
    tab.selectedColor = engine::Color::white();
    tab.deselectedColor = engine::Color(0.6f, 0.6f, 0.6f, 1);
    // The listeners refer to the label and tab components themselves, so both must live as long as
    // these events can fire.
    tab.onSelection.AddListener([&label, &tab] { label.color = tab.selectedColor; });
    tab.onDeselection.AddListener([&label, &tab] { label.color = tab.deselectedColor; });
    return tab;
}

}  // namespace

// Builds scroll, pages, lower panel and title first, and adds the `LobbyBottomHUD` component last,
// when the parts it refers to exist. `Awake` reads none of the fields filled in at the end, but
// `Start` needs `lowerPanel`.
LobbyBottomHUD& LobbyBottomHUD::Build(engine::GameObject* parent, LobbyMainHUD& topBar) {
    auto& root = Stretch("LobbyBottomHUD", parent);

    auto& scroll = Stretch("MainScrollView", &root);
    auto& scrollView = scroll.AddComponent<engine::ui::ScrollView>();
    auto& content = engine::GameObject::CreateUI("Content", &scroll);
    content.rectTransform()->SetAnchors({0, 0}, {0, 1});
    content.rectTransform()->SetPivot({0, 0.5f});
    // Eight pages give 8 * 1080 = 8640, with the last one starting at 7560. Another page needs
    // this factor raised together with the `Page` values, and `viewCount` must still fit the
    // scroll.
    content.rectTransform()->SetSizeDelta({kPageWidth * 8, 0});
    scrollView.content = content.rectTransform();
    scrollView.vertical = false;
    scrollView.movementType = engine::ui::ScrollView::MovementType::Clamped;
    auto& bar = engine::GameObject::CreateUI("HorizontalScrollbar", &root);
    bar.rectTransform()->SetAnchors({0, 0}, {1, 0});
    bar.rectTransform()->SetSizeDelta({0, 10});
    scrollView.horizontalScrollbar = &bar.AddComponent<engine::ui::Scrollbar>();

    auto& home = PageHolder("HomeViewHolder", content, kHome);
    // Home is the page shown at the start; the other holders stay hidden until their operation
    // runs.
    home.SetActive(true);
    auto& room = PageOf<RoomView>("RoomView", content, kRoom);
    auto& blocker = engine::GameObject::CreateUI("UItouchBlocker", &room.gameObject());
    auto& touchBlocker = blocker.AddComponent<UItouchBlocker>();
    auto& swallow = Stretch("Blocker", &blocker);
    // Alpha 0 keeps the image invisible while it can still receive touches. It is a child of the
    // blocker object, so it can be switched off while the `UItouchBlocker` component stays active.
    swallow.AddComponent<engine::ui::Image>().color = engine::Color(0, 0, 0, 0);
    touchBlocker.blocker = &swallow;
    swallow.SetActive(false);
    room.uiTouchBlocker = &touchBlocker;
    auto& profile = PageHolder("UserProfileViewHolder", content, kProfile);
    auto& settings = PageHolder("LobbySettingsViewHolder", content, kSettings);
    PageOf<FriendsView>("FriendsView", content, kFriends);
    EquipmentStoreManager::LayOut(PageOf<EquipmentStoreManager>("EquipmentStoreManager", content, kEquipment));
    ShopUiManager::LayOut(PageOf<ShopUiManager>("ShopUiManager", content, kShop));
    PageOf<LeaderboardManager>("LeaderboardManager", content, kBoard);

    auto& freeReward = engine::GameObject::CreateUI("FreeRewardButton", &home);
    freeReward.rectTransform()->SetSizeDelta({200, 200});
    freeReward.AddComponent<engine::ui::Image>();
    freeReward.AddComponent<engine::ui::Button>();

    auto& lower = engine::GameObject::CreateUI("LowerPanel", &root);
    lower.rectTransform()->SetAnchors({0, 0}, {1, 0});
    lower.rectTransform()->SetSizeDelta({0, 160});
    auto& tabBar = lower.AddComponent<LobbyTabBar>();
    // The tabs are 200 wide and centred 200 apart from -400 to 400, so they fill -500 to 500
    // without gaps, within the 1080 page width.
    tabBar.buttons = {
        &Tab("Friends", lower, -400, [](LobbyBottomHUD& n) { n.SelectFriendsView(); }),
        &Tab("LeaderBoard", lower, -200, [](LobbyBottomHUD& n) { n.SelectLeaderBoardView(); }),
        // Home from a page is that page's way back; at home the tab only marks itself.
        &Tab("Home", lower, 0,
             [](LobbyBottomHUD& n) {
                 if (n.state != LobbyBottomHUD::CURRENT_STATE::LOBBY)
                     n.OnBackToHome(true);
                 else if (n.tabBar)
                     n.tabBar->SetIndex(LobbyTabBar::LOBBYTABS::Home);
             }),
        &Tab("Equipments", lower, 200, [](LobbyBottomHUD& n) { n.SelectEquipmentView(); }),
        &Tab("Store", lower, 400,
             [](LobbyBottomHUD& n) {
                 // The bottom-navigation statistic is sent here and not in `OnStoreClick`, because
                 // the add-coin, add-gem and voice-pack paths also run `OnStoreClick` and would be
                 // counted as tab presses.
                 n.sendStoreButtonClickStat();
                 n.OnStoreClick();
             }),
    };
    tabBar.selectedIndex = LobbyTabBar::LOBBYTABS::Home;

    auto& title = engine::GameObject::CreateUI("PopupNameText", &root);
    title.rectTransform()->SetAnchors({0.5f, 1}, {0.5f, 1});
    title.rectTransform()->SetAnchoredPosition({0, -80});
    auto& titleText = title.AddComponent<engine::ui::Text>();
    titleText.raycastTarget = false;
    title.SetActive(false);

    auto& navigation = root.AddComponent<LobbyBottomHUD>();
    navigation.mainScrollView = &scrollView;
    navigation.roomView = &room;
    navigation.freeRewardButton = &freeReward;
    navigation.lowerPanel = &lower;
    // Found by name in the top bar's own tree, so renaming that object there breaks the link.
    navigation.TopPanel = topBar.gameObject().FindChild("TopPanel");
    navigation.popupNameText = &titleText;
    navigation.profileViewHolder = &profile;
    navigation.settingsViewHolder = &settings;
    // `SelectLobbyHomeView` reads the home holder from the top bar, so it must be handed over
    // here; without it the way back would show no page.
    topBar.homeViewHolder = &home;
    return navigation;
}
