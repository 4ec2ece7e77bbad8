/*
 * Shows the user's picture, name, level and experience from the global data and animates the
 * experience bar. Start puts up the cached totals first, then UpdateView replaces them when both
 * the profile and the load reply are there. SetUserXP either sets the bar at once or records a
 * start and a stop value, between which Update moves it frame by frame. UpdateXPBar draws the
 * current `xpValue`, whichever way it changed.
 */
#include "lobby/LobbyHUDUserProfile.h"

#include <algorithm>
#include <string>

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "frame/CarromPlayerLoadResponse.h"
#include "frame/CarromPlayerProfile.h"
#include "frame/Globals.h"
#include "frame/clog.h"

namespace {

void Show(engine::GameObject* object, bool on) {
    if (object) object->SetActive(on);
}

// For components; a GameObject pointer picks the plain overload above, since a non-template wins
// over an equally good template.
template <class C>
void Show(C* component, bool on) {
    if (component) component->gameObject().SetActive(on);
}

}  // namespace

void LobbyHUDUserProfile::Awake() {
    auto* camera = engine::Camera::main();
    // Only an aspect above iPadRatio moves the star; otherwise it keeps its laid-out place.
    if (camera && camera->aspect() > Globals::iPadRatio && starRect) starRect->SetAnchoredPosition({30, 16.5f});
}

void LobbyHUDUserProfile::Start() {
    const auto previous = Globals::GetUserDataFromCache();
    xpValue = previous.xpValue;
    xpMaxValue = previous.xpMaxValue;
    // Equal stop and current values keep Update idle until SetUserXP asks for a move.
    xpBarStopValue = xpValue;
    UpdateXPBar();
    clog::debug("START -- > LobbyHUDUserProfile xpValue " + std::to_string(xpValue));
    UpdateView();
}

void LobbyHUDUserProfile::UpdateView() {
    clog::debug("Updating lobby User profile");
    if (invisibleButton) invisibleButton->interactable = isInUserProfile;
    Show(xpLevelTextForUserProfile, !isInUserProfile);
    // Must come before UpdateProfilePic below, which falls back on the `avatarID` stored here when
    // it finds no profile picture.
    SetAvatarID(Globals::GetAvatarID());
    SetUserDisplayName(Globals::GetUserName());
    auto profile = Globals::getCarromPlayerProfile();
    auto reply = Globals::carromPlayerLoadResponse;
    // Level and experience come from the profile but the level's maximum from the reply, so both
    // are needed; if either is absent, the values already shown stay.
    if (profile && reply) {
        const auto skills = profile->skills;
        SetUserXPLevel(skills ? skills->level : 0);
        SetUserXP(skills ? skills->xp : 0, reply->currentLevelMaxXp, true);
    }
    UpdateProfilePic();
}

void LobbyHUDUserProfile::UpdateXPBar() {
    // A level without a maximum yet shows an empty bar rather than a division by zero.
    const float fraction = xpMaxValue == 0 ? 0.0f : static_cast<float>(xpValue) / static_cast<float>(xpMaxValue);
    if (xpBar) xpBar->SetValue(fraction);
    if (xpText)
        xpText->text =
            std::string(isInUserProfile ? "" : "XP: ") + std::to_string(xpValue) + "/" + std::to_string(xpMaxValue);
}

void LobbyHUDUserProfile::UpdateProfilePic() {
    auto profile = Globals::getCarromPlayerProfile();
    if (profile) {
        if (auto picture = Globals::GetFbProfilePic(profile->pid.value_or(""))) {
            if (profilePic) profilePic->sprite = picture;
            return;
        }
    }
    // A negative id is turned into 0 and stored that way, which selects the first avatar.
    SetAvatarID(avatarID < 0 ? 0 : avatarID);
}

void LobbyHUDUserProfile::SetAvatarID(std::int32_t id) {
    avatarID = id;
    // A negative id is stored but leaves the picture and the URL as they are.
    if (id < 0) return;
    const std::size_t index = id == 0 ? 0 : static_cast<std::size_t>(id) - 1;
    // An id past the laid-out avatars keeps the picture shown.
    if (profilePic && index < avatars.size()) profilePic->sprite = avatars[index];
    avatarURL.clear();
}

void LobbyHUDUserProfile::SetAvatarURL(const std::string& url) {
    (void)url;
    clog::error("Not implemented !!!");
}

void LobbyHUDUserProfile::SetUserDisplayName(const std::string& name) {
    if (userName) userName->text = name;
}

void LobbyHUDUserProfile::SetUserXPLevel(std::int32_t xpLevel) {
    if (xpLevelText) xpLevelText->text = std::to_string(xpLevel);
    if (xpLevelTextForUserProfile) xpLevelTextForUserProfile->text = "Level: " + std::to_string(xpLevel);
}

void LobbyHUDUserProfile::SetUserXP(std::int64_t value, std::int64_t maxValue, bool immediate) {
    const auto previous = Globals::GetUserDataFromCache();
    if (immediate || (maxValue == previous.xpMaxValue && value == previous.xpValue)) {
        xpValue = value;
        xpMaxValue = maxValue;
        xpBarStopValue = value;
        UpdateXPBar();
        return;
    }
    if (maxValue == 0) maxValue = 1;
    xpMaxValue = maxValue;
    // The move starts from the value now shown, even in the middle of an earlier move, and stops
    // at the maximum so that the bar cannot pass full. With 40 shown, a value of 130 and a maximum
    // of 100 give a move from 40 to 100.
    xpBarStartValue = xpValue;
    xpBarStopValue = std::min(value, maxValue);
    elapsedPendingXPBarAnimation = 0;
    UpdateXPBar();
}

void LobbyHUDUserProfile::Update() {
    if (xpBarStopValue == xpValue) return;
    // Held to the limit so that the last frame gets f = 1 and lands on the stop value, which ends
    // the move. From 40 to 100 over 2 s, an elapsed 0.5 s gives f = 0.25 and shows 55.
    if (elapsedPendingXPBarAnimation > pendingXPBarAnimationMaxTime)
        elapsedPendingXPBarAnimation = pendingXPBarAnimationMaxTime;
    const double f = pendingXPBarAnimationMaxTime <= 0
                         ? 1.0
                         : static_cast<double>(elapsedPendingXPBarAnimation) / pendingXPBarAnimationMaxTime;
    xpValue = static_cast<std::int32_t>(static_cast<double>(xpBarStartValue) +
                                        f * static_cast<double>(xpBarStopValue - xpBarStartValue));
    UpdateXPBar();
    elapsedPendingXPBarAnimation += engine::Time::deltaTime();
}

void LobbyHUDUserProfile::SetUserPic(engine::SpritePtr sp2) {
    // The next UpdateView chooses the picture anew and can replace this one.
    if (profilePic) profilePic->sprite = std::move(sp2);
}

void LobbyHUDUserProfile::SetTempDataForOfflineDeepeningLevelUpShow(std::int32_t oldLevel, std::int64_t oldXp,
                                                                    std::int64_t newMaxXp) {
    (void)newMaxXp;
    if (!deepeningDummyXpLevelGO) return;
    Show(xpLevelText, false);
    Show(xpBar, false);
    Show(deepeningDummyXpLevelGO, true);
    Show(deepeningDummyXpBarGO, true);
    if (auto* text = deepeningDummyXpLevelGO->GetComponentInChildren<engine::ui::Text>(true))
        text->text = std::to_string(oldLevel);
    if (deepeningDummyXpBarGO) {
        // The old experience is measured against the cached maximum, not the one passed in: 80 of
        // 100 sets the bar to 0.8.
        const auto max = Globals::GetUserDataFromCache().xpMaxValue;
        if (auto* bar = deepeningDummyXpBarGO->GetComponentInChildren<engine::ui::Slider>(true))
            bar->SetValue(max == 0 ? 0.0f : static_cast<float>(oldXp) / static_cast<float>(max));
    }
}

void LobbyHUDUserProfile::ResetDummy() {
    // The same guard as when the dummies are put up, so both calls act on the same condition.
    if (!deepeningDummyXpLevelGO) return;
    Show(deepeningDummyXpLevelGO, false);
    Show(deepeningDummyXpBarGO, false);
    Show(xpLevelText, true);
    Show(xpBar, true);
}
