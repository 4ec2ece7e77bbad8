#include "economy/StrikerUpgradeAnimation.h"

#include "economy/PopupStrikerUpgrade.h"
#include "engine/GameObject.h"

void StrikerUpgradeAnimation::SetTrigger(const std::string& trigger) {
    if (trigger != "start") return;
    if (running_) StopCoroutine(running_);
    running_ = {};
    pending_ = !gameObject().activeInHierarchy();
    if (!pending_) running_ = StartCoroutine(Play());
}

void StrikerUpgradeAnimation::OnEnable() {
    if (!pending_) return;
    pending_ = false;
    running_ = StartCoroutine(Play());
}

engine::Routine StrikerUpgradeAnimation::Play() {
    co_await engine::WaitForSeconds(kChangeSpriteSeconds);
    ChangeSprite();
    co_await engine::WaitForSeconds(kEndSeconds - kChangeSpriteSeconds);
    AnimationEnd();
}

void StrikerUpgradeAnimation::ChangeSprite() {
    if (popupStrikerUpgrade) popupStrikerUpgrade->ChangeUpgradedStrikerSprite();
}

void StrikerUpgradeAnimation::AnimationEnd() {
    if (popupStrikerUpgrade) popupStrikerUpgrade->OnUpgradeAnimationEnd();
}
