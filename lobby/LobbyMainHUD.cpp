/*
 * Feeds the lobby's top bar and turns its button presses into page changes. UpdateView passes the
 * profile's balances to the coin and gem counters, which walk there by themselves, and refreshes
 * the voice and user panels. The click handlers work out the screen a press came from, log it, ask
 * the bottom navigation for the page and send the statistics. Build creates the objects, wires the
 * buttons and hands the finished panels to the component that refreshes them.
 */
#include "lobby/LobbyMainHUD.h"

#include <string>

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "frame/CarromPlayerLoadResponse.h"
#include "frame/CarromPlayerProfile.h"
#include "frame/Counter.h"
#include "frame/Globals.h"
#include "lobby/LobbyBottomHUD.h"
#include "lobby/LobbyHUDCoinInfo.h"
#include "lobby/LobbyHUDGemInfo.h"
#include "lobby/LobbyHUDUserProfile.h"
#include "lobby/LobbyHUDVoicePackInfo.h"
#include "social/FriendsManager.h"
#include "social/FriendsView.h"
#include "story/PlayerProgressionManager.h"

namespace {

bool InRoomView() {
    // Relies on the order of CURRENT_STATE: ROOM, ROOM_PROFILE and ROOM_SETTING (7 to 9) lie above
    // LOBBY_LEADERBOARD (6), so a new lobby state must not be numbered after it. Without a
    // navigation the answer is false.
    auto* navigation = LobbyBottomHUD::getInstance();
    return navigation && static_cast<std::int32_t>(navigation->state) >
                             static_cast<std::int32_t>(LobbyBottomHUD::CURRENT_STATE::LOBBY_LEADERBOARD);
}

}  // namespace

void LobbyMainHUD::Start() {
    activeView = homeViewHolder;
    // The voice counter is hidden when the reply has no voice data or switches voice off; without
    // a reply it stays as laid out.
    if (auto reply = Globals::carromPlayerLoadResponse; reply && voicePackInfo) {
        const auto& voice = reply->voiceChatClientData;
        if (!voice || voice->disabledForUnsupportedVersion || voice->killSwitchTurnedOn)
            voicePackInfo->gameObject().SetActive(false);
    }
    UpdateView();
}

void LobbyMainHUD::UpdateView() {
    if (settingsBtn) settingsBtn->SetActive(PlayerProgressionManager::IsLobbyAccessible());
    // The START and END entries bracket the refresh and are both sent even when there is no
    // profile.
    Globals::SendCrashLog(SceneName::lobby_screen, *this, Globals::CRASH_ACTION::START, "UpdateView");
    if (auto profile = Globals::getCarromPlayerProfile()) {
        if (profile->economy) {
            // The counter decides whether to walk: a balance equal to the cached one is shown at
            // once, another is reached in steps.
            if (coinInfo) coinInfo->SetUserPendingCoins(profile->economy->coins);
            if (gemInfo) gemInfo->SetUserPendingGems(profile->economy->gems);
        }
        if (voicePackInfo) voicePackInfo->UpdateView();
        if (userProfile) userProfile->UpdateView();
    }
    Globals::SendCrashLog(SceneName::lobby_screen, *this, Globals::CRASH_ACTION::END, "UpdateView");
}

void LobbyMainHUD::UpdateShopCoins(std::int64_t coinAMount) {
    // The profile only has to exist here; the balance shown is the caller's amount, not the
    // profile's. The gem counter is left alone.
    if (!Globals::getCarromPlayerProfile()) return;
    if (coinInfo) coinInfo->SetUserPendingCoins(coinAMount);
    if (userProfile) userProfile->UpdateView();
}

void LobbyMainHUD::UpdateShopGems(std::int64_t gemAmount) {
    if (!Globals::getCarromPlayerProfile()) return;
    if (gemInfo) gemInfo->SetUserPendingGems(gemAmount);
    if (userProfile) userProfile->UpdateView();
}

namespace {

// The screen of a profile or settings press: the room view's while the navigation is in it (and
// the page then returns there), or while an earlier press from there is still unanswered.
SceneName ScreenOfPagePress(bool& openedFromRoom) {
    // Sets the caller's flag and does not clear it, so a later press from a page opened over the
    // room view still counts as room_screen.
    if (InRoomView()) {
        openedFromRoom = true;
        return SceneName::room_screen;
    }
    return openedFromRoom ? SceneName::room_screen : SceneName::lobby_screen;
}

}  // namespace

void LobbyMainHUD::OnUserProfileClicked() {
    onProfileClick.Invoke();
    // Taken before the navigation is asked for the page: the answer depends on the navigation's
    // current state, and the flag it sets tells the navigation where to return. The saved value
    // also serves the statistics sent afterwards.
    const SceneName screen = ScreenOfPagePress(isOpenedFomRoomScene);
    Globals::SendCrashLog(screen, *this, Globals::CRASH_ACTION::BUTTON, "profilePopup");
    if (auto* navigation = LobbyBottomHUD::getInstance()) navigation->SelectUserProfileeView();
    Globals::sendStats(Counter::button, 1, "player_profile", "", "", "", screen);
}

void LobbyMainHUD::OnSettingsClicked() {
    // As with the profile page, the screen is settled before the page change and used for both the
    // log and the statistics.
    const SceneName screen = ScreenOfPagePress(isOpenedFomRoomScene);
    Globals::SendCrashLog(screen, *this, Globals::CRASH_ACTION::BUTTON, "settingsPopup");
    if (auto* navigation = LobbyBottomHUD::getInstance()) navigation->SelectSettingsView();
    Globals::sendStats(Counter::button, 1, "settings", "", "", "", screen);
}

void LobbyMainHUD::OnFriendsClicked() {
    Globals::SendCrashLog(SceneName::lobby_screen, *this, Globals::CRASH_ACTION::BUTTON, "friendsPopup");
    if (auto* navigation = LobbyBottomHUD::getInstance()) navigation->SelectFriendsView();
    auto* friends = FriendsView::GetInstance();
    // Told of the press before `onlineCount` is read below; without a friends view the count is
    // sent as 0.
    if (friends) friends->FriendsButtonPressed();
    const std::string online = std::to_string(friends ? friends->onlineCount : 0);
    Globals::sendStats(Counter::button, 1, "friends", online, "", "", SceneName::none);
    // The visit carries the number of friends as its amount and the online count as text: 12
    // friends with 3 online send 12 and "3".
    Globals::sendStats(Counter::visit, FriendsManager::GetAllFriendCount(), "friends_list", online, "", "",
                       SceneName::none);
}

void LobbyMainHUD::OnEquipmentClicked() {
    Globals::SendCrashLog(SceneName::lobby_screen, *this, Globals::CRASH_ACTION::BUTTON, "equipmentPopup");
    // This page does not set the opened-from-room flag, and its statistics name the lobby screen
    // whatever the navigation's state.
    if (auto* navigation = LobbyBottomHUD::getInstance()) navigation->SelectEquipmentView();
    Globals::sendStats(Counter::button, 1, "equipment_store", "", "", "", SceneName::lobby_screen);
}

// ---- Layout ---------------------------------------------------------------------------------------

namespace {

// Sets position and size only; the anchors stay as CreateUI made them, so a stretched rect has to
// set its own, as Build does for the root and the panel.
engine::GameObject& Rect(const char* name, engine::GameObject& parent, engine::Vector2 at, engine::Vector2 size) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetAnchoredPosition(at);
    object.rectTransform()->SetSizeDelta(size);
    return object;
}

engine::ui::Text& AddText(const char* name, engine::GameObject& parent, engine::Vector2 at) {
    auto& text = Rect(name, parent, at, {200, 50}).AddComponent<engine::ui::Text>();
    // Texts are not press targets, so one that overlaps a button does not take its presses.
    text.raycastTarget = false;
    return text;
}

template <class Action>
engine::ui::Button& AddButton(const char* name, engine::GameObject& parent, engine::Vector2 at, Action action) {
    auto& object = Rect(name, parent, at, {90, 90});
    auto& image = object.AddComponent<engine::ui::Image>();
    auto& button = object.AddComponent<engine::ui::Button>();
    // The image added to the same object serves as the button's graphic, so it has to be created
    // first.
    button.targetGraphic = &image;
    button.onClick.AddListener(action);
    return button;
}

// The navigation at the moment of a press (the bar may be laid out without one).
template <class Member>
auto OnNavigation(Member member) {
    // The member pointer is captured by value because the parameter is gone by the time of a
    // press. The navigation is looked up at each press, so the bar can be built before it exists.
    return [member] {
        if (auto* navigation = LobbyBottomHUD::getInstance()) (navigation->*member)();
    };
}

}  // namespace

LobbyMainHUD& LobbyMainHUD::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("LobbyMainHUD", parent);
    // Anchors at opposite corners with a zero size delta make the root fill its parent.
    root.rectTransform()->SetAnchors({0, 0}, {1, 1});
    root.rectTransform()->SetSizeDelta({0, 0});
    auto& panel = engine::GameObject::CreateUI("TopPanel", &root);
    panel.rectTransform()->SetAnchors({0, 1}, {1, 1});
    // The panel is stretched across the top edge: a width delta of 0 keeps the parent's full
    // width, while both vertical anchors at 1 make 160 the actual height.
    panel.rectTransform()->SetSizeDelta({0, 160});

    auto& user = Rect("UserProfile", panel, {-380, -80}, {300, 140});
    // Members not set below, such as the star and the level-up dummies, stay null, and the code
    // that uses them checks for that.
    auto& profile = user.AddComponent<LobbyHUDUserProfile>();
    profile.profilePic = &Rect("ProfilePic", user, {-100, 0}, {110, 110}).AddComponent<engine::ui::Image>();
    profile.userName = &AddText("UserName", user, {40, 35});
    profile.xpLevelText = &AddText("XpLevel", user, {-100, -55});
    profile.xpText = &AddText("XpText", user, {40, -35});
    auto& bar = Rect("XpBar", user, {40, -10}, {180, 20});
    profile.xpBar = &bar.AddComponent<engine::ui::Slider>();
    // The slider only displays the experience; its value comes from UpdateXPBar and not from the
    // player's touch.
    profile.xpBar->interactable = false;
    // Has no action of its own, and the panel's UpdateView makes it non-interactable while
    // `isInUserProfile` is false, as it is here.
    profile.invisibleButton = &AddButton("InvisibleButton", user, {0, 0}, [] {});

    auto& coins = Rect("CoinInfo", panel, {0, -80}, {220, 70});
    auto& coinInfo = coins.AddComponent<LobbyHUDCoinInfo>();
    coinInfo.coinIcon = &Rect("CoinIcon", coins, {-90, 0}, {60, 60}).AddComponent<engine::ui::Image>();
    coinInfo.coinText = &AddText("CoinText", coins, {0, 0});
    AddButton("AddCoin", coins, {95, 0}, OnNavigation(&LobbyBottomHUD::AddCoin));

    auto& gems = Rect("GemInfo", panel, {250, -80}, {220, 70});
    auto& gemInfo = gems.AddComponent<LobbyHUDGemInfo>();
    gemInfo.gemIcon = &Rect("GemIcon", gems, {-90, 0}, {60, 60}).AddComponent<engine::ui::Image>();
    gemInfo.gemText = &AddText("GemText", gems, {0, 0});
    AddButton("AddGem", gems, {95, 0}, OnNavigation(&LobbyBottomHUD::AddGem));

    auto& voice = Rect("VoicePackInfo", panel, {450, -80}, {160, 70});
    auto& voiceInfo = voice.AddComponent<LobbyHUDVoicePackInfo>();
    voiceInfo.voicePackText = &AddText("VoicePackText", voice, {0, 0});
    AddButton("AddVoicePack", voice, {70, 0}, OnNavigation(&LobbyBottomHUD::AddVoicePack));

    // Made after the counters, so that they show the previous totals before its first refresh.
    auto& hud = root.AddComponent<LobbyMainHUD>();
    // UpdateView skips a null panel, so one that is not handed over here would silently miss the
    // refreshes.
    hud.userProfile = &profile;
    hud.coinInfo = &coinInfo;
    hud.gemInfo = &gemInfo;
    hud.voicePackInfo = &voiceInfo;
    // The panel's own invisible button serves the profile page's header; the bar opens the page
    // through a button of its own.
    AddButton("ProfileButton", panel, {-380, -80}, [&hud] { hud.OnUserProfileClicked(); });
    // The game object is kept rather than the button, since UpdateView shows or hides it as a
    // whole. The lambda's reference is to the component itself, not to a local of Build, so it
    // stays valid after the return; the button lies below the component's own object.
    hud.settingsBtn =
        &AddButton("SettingsButton", panel, {-520, -80}, [&hud] { hud.OnSettingsClicked(); }).gameObject();
    AddButton("FriendsButton", panel, {520, -200}, [&hud] { hud.OnFriendsClicked(); });
    AddButton("EquipmentButton", panel, {-520, -200}, [&hud] { hud.OnEquipmentClicked(); });
    return hud;
}
