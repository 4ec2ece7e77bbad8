/*
 * Splits a balance change into equal timed steps and hands back the number to show. Begin sizes
 * the walk from the shown number to the target, then Advance, called once per frame, answers when
 * a step ends. The caller must store each answer back into `shown`, because the next step adds to
 * it.
 */
#include "lobby/LobbyCounterWalk.h"

#include <string>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/Image.h"
#include "frame/AudioController.h"
#include "frame/clog.h"
#include "lobby/Easing.h"
#include "lobby/ItemEffectFactory.h"

namespace {

constexpr float kTickVolume = 0.05f;

void Scale(engine::ui::Image* icon, float scale) {
    if (icon) icon->gameObject().transform().SetLocalScale({scale, scale, scale});
}

}  // namespace

void LobbyCounterWalk::Tick() {
    if (auto* audio = AudioController::getInstance()) audio->playAddPuckToCounter(kTickVolume);
}

std::optional<std::int64_t> LobbyCounterWalk::Begin(std::int64_t newTarget, std::int64_t cachedBalance,
                                                    std::string_view deltaLog) {
    if (newTarget == cachedBalance) {
        stepsLeft = 0;
        return newTarget;
    }
    target = newTarget;
    const std::int64_t delta = newTarget - shown;
    if (delta == 0) return std::nullopt;
    if (!deltaLog.empty()) clog::debug(std::string(deltaLog) + std::to_string(delta));
    // The whole 64-bit difference sizes the walk: the factory holds large magnitudes itself, where
    // narrowing first would wrap a difference past 2^31 into the opposite sign.
    const std::int64_t steps = ItemEffectFactory::GetNoOfCoinsForFlyAnimation(delta);
    if (steps <= 0) {
        stepsLeft = 0;
        return newTarget;
    }
    stepsLeft = steps;
    // Division truncates toward zero: if a delta of 1003 gets 10 steps, perStep is 100 and
    // remainder 3, so nine steps add 100 and the last one adds 103 by showing the target.
    perStep = delta / steps;
    remainder = delta % steps;
    return std::nullopt;
}

std::optional<std::int64_t> LobbyCounterWalk::Advance() {
    if (stepsLeft == 0) return std::nullopt;
    Scale(icon, 1 + 0.2f * Easing::EaseIn(elapsed / stepSeconds));
    elapsed += engine::Time::deltaTime();
    if (elapsed <= stepSeconds) return std::nullopt;
    Scale(icon, 1);
    // Time past the step's end is dropped, so one frame ends at most one step.
    elapsed = 0;
    --stepsLeft;
    Tick();
    if (stepsLeft <= 0) {
        stepsLeft = 0;
        return target;
    }
    return shown + perStep;
}
