#include "lobby/LobbyHUDCoinInfo.h"

#include <string>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frame/AudioController.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "frame/clog.h"
#include "lobby/Easing.h"
#include "lobby/ItemEffectFactory.h"

namespace {

constexpr float kTickVolume = 0.05f;

void Tick() {
    if (auto* audio = AudioController::getInstance()) audio->playAddPuckToCounter(kTickVolume);
}

void Scale(engine::ui::Image* icon, float scale) {
    if (icon) icon->gameObject().transform().SetLocalScale({scale, scale, scale});
}

}  // namespace

void LobbyHUDCoinInfo::Start() {
    const auto shown = Globals::GetUserDataFromCache().coins;
    SetUserCoins(shown);
    clog::debug("START -- > LobbyHUDCoinInfo coins " + std::to_string(shown));
    instance = this;
}

void LobbyHUDCoinInfo::SetUserCoins(std::int64_t coin) {
    coins = coin;
    if (coinText) coinText->text = Utils::getINCurencyFormatString(coin, false);
}

void LobbyHUDCoinInfo::SetUserPendingCoins(std::int64_t target) {
    if (target == Globals::GetUserDataFromCache().coins) {
        numberOfPendingDeltas = 0;
        SetUserCoins(target);
        return;
    }
    finalCoins = target;
    const std::int64_t delta = target - coins;
    if (delta == 0) return;
    clog::debug("DELTA COINS " + std::to_string(delta));
    // The whole 64-bit difference sizes the walk: the factory holds large magnitudes itself, where
    // narrowing first would wrap a difference past 2^31 into the opposite sign.
    const std::int64_t steps = ItemEffectFactory::GetNoOfCoinsForFlyAnimation(delta);
    if (steps <= 0) {
        numberOfPendingDeltas = 0;
        SetUserCoins(target);
        return;
    }
    numberOfPendingDeltas = steps;
    pendingDeltaCoins = delta / steps;
    pendingReminderCoins = delta % steps;
}

void LobbyHUDCoinInfo::Update() {
    if (numberOfPendingDeltas == 0) return;
    Scale(coinIcon, 1 + 0.2f * Easing::EaseIn(elapsedPendingCoinAnimation / pendingCoinanimationMaxTime));
    elapsedPendingCoinAnimation += engine::Time::deltaTime();
    if (elapsedPendingCoinAnimation <= pendingCoinanimationMaxTime) return;
    Scale(coinIcon, 1);
    elapsedPendingCoinAnimation = 0;
    --numberOfPendingDeltas;
    Tick();
    if (numberOfPendingDeltas <= 0) {
        numberOfPendingDeltas = 0;
        SetUserCoins(finalCoins);
    } else {
        SetUserCoins(coins + pendingDeltaCoins);
    }
}

void LobbyHUDCoinInfo::CollectCoin(FlyObject& flyObject) {
    (void)flyObject;
    Tick();
}

void LobbyHUDCoinInfo::SetTempDataForOfflineDeepeningLevelUpShow() {
    if (!deepeningDummyCoinGO) return;
    if (coinText) coinText->gameObject().SetActive(false);
    deepeningDummyCoinGO->SetActive(true);
    if (auto* text = deepeningDummyCoinGO->GetComponentInChildren<engine::ui::Text>(true))
        text->text = Utils::getINCurencyFormatString(Globals::GetUserDataFromCache().coins, false);
}

void LobbyHUDCoinInfo::ResetDummy() {
    if (!deepeningDummyCoinGO) return;
    deepeningDummyCoinGO->SetActive(false);
    if (coinText) coinText->gameObject().SetActive(true);
}
