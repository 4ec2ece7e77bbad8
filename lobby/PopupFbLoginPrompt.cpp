/*
 * Shows the coin reward for a social login and turns a click on the button into a logout followed
 * by the login scene. Build creates the popup hidden and binds the button; Awake tries the binding
 * again through the same flag, so that one click runs the handler once. The reward is read from
 * Globals again at each show.
 */
#include "lobby/PopupFbLoginPrompt.h"

#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "frame/Counter.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "levels/DeepeningHelper.h"
#include "lobby/ListenerHelper.h"
#include "lobby/PopupLayout.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"

PopupFbLoginPrompt& PopupFbLoginPrompt::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PopupFbLoginPrompt", parent);
    root.rectTransform()->SetSizeDelta({800, 600});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<PopupFbLoginPrompt>();
    popup.loginRewardText = PopupLayout::AddText("Reward", root, {0, 80});
    auto& login = engine::GameObject::CreateUI("LoginButton", &root);
    login.rectTransform()->SetAnchoredPosition({0, -200});
    login.rectTransform()->SetSizeDelta({300, 100});
    popup.loginButton = &login.AddComponent<engine::ui::Button>();
    popup.loginButton->targetGraphic = &login.AddComponent<engine::ui::Image>();
    PopupLayout::BindOnce(popup.bound_, popup.loginButton, popup, &PopupFbLoginPrompt::OnFBLogin);
    root.SetActive(false);
    return popup;
}

void PopupFbLoginPrompt::Awake() {
    // Set on creation as well: a popup laid out hidden does not start until it is first shown.
    instance = this;
    PopupLayout::BindOnce(bound_, loginButton, *this, &PopupFbLoginPrompt::OnFBLogin);
}

// The static is cleared only while it still points here, so destroying an old popup cannot wipe
// out a newer one that has taken its place.
void PopupFbLoginPrompt::onDestroyView() {
    if (instance == this) instance = nullptr;
}

void PopupFbLoginPrompt::onShowView() {
    const std::int32_t reward = Globals::GetFbLoginReward();
    if (loginRewardText) loginRewardText->text = std::to_string(reward) + " coins";
    Globals::sendStats(Counter::popup, reward, "friends_login", "", "", "", SceneName::lobby_screen);
}

void PopupFbLoginPrompt::OnFBLogin() {
    Globals::sendStats(Counter::button, Globals::GetFbLoginReward(), "fb_login", "", "", "friends_login",
                       SceneName::none);
    // Without a manager the logout is skipped, yet the cached data is still cleared and the scene
    // still changes. The flags are set before LoadScene, so the login scene finds them in place.
    if (auto manager = TW::TWSDK::GetUserMgr()) manager->Logout();
    DeepeningHelper::ClearCacheData();
    Globals::didLogout = true;
    Globals::cacheCurrentTimeForStats();
    Globals::isRoomUnlockAnimationPending = false;
    Utils::LoadScene("loginScene", false, false);
}

// A hide that comes from start is no dismissal by the player, so it must not advance the queue.
void PopupFbLoginPrompt::onHideView(bool calledFromStart) {
    if (calledFromStart) return;
    ListenerHelper::Execute();
}
