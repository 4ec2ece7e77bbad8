#include "lobby/LobbyHUDGemInfo.h"

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frame/AudioController.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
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

void LobbyHUDGemInfo::Start() {
    SetUserGems(Globals::GetUserDataFromCache().gems);
    instance = this;
}

void LobbyHUDGemInfo::SetUserGems(std::int64_t gem) {
    gems = gem;
    if (gemText) gemText->text = Utils::getINCurencyFormatString(gem, false);
}

void LobbyHUDGemInfo::SetUserPendingGems(std::int64_t target) {
    if (target == Globals::GetUserDataFromCache().gems) {
        numberOfPendingDeltas = 0;
        SetUserGems(target);
        return;
    }
    finalGems = target;
    const std::int64_t delta = target - gems;
    if (delta == 0) return;
    // Sized like the coin walk, from the whole 64-bit difference.
    const std::int64_t steps = ItemEffectFactory::GetNoOfCoinsForFlyAnimation(delta);
    if (steps <= 0) {
        numberOfPendingDeltas = 0;
        SetUserGems(target);
        return;
    }
    numberOfPendingDeltas = steps;
    pendingDeltaGems = delta / steps;
    pendingReminderGems = delta % steps;
}

void LobbyHUDGemInfo::Update() {
    if (numberOfPendingDeltas == 0) return;
    Scale(gemIcon, 1 + 0.2f * Easing::EaseIn(elapsedPendingGemAnimation / pendingGemAnimationMaxTime));
    elapsedPendingGemAnimation += engine::Time::deltaTime();
    if (elapsedPendingGemAnimation <= pendingGemAnimationMaxTime) return;
    Scale(gemIcon, 1);
    elapsedPendingGemAnimation = 0;
    --numberOfPendingDeltas;
    Tick();
    if (numberOfPendingDeltas <= 0) {
        numberOfPendingDeltas = 0;
        SetUserGems(finalGems);
    } else {
        SetUserGems(gems + pendingDeltaGems);
    }
}

void LobbyHUDGemInfo::CollectGems(FlyObject& flyObject) {
    (void)flyObject;
    Tick();
}
