/*
 * Moves an icon through a burst, a flight and an arrival, one state per phase, with Update running
 * the current one. The phases share animElapsedTime, animMaxTime and startPos, so each change of
 * state must reset the clock and set the next length. Nothing moves until Start has drawn the
 * random burst and entered SPAWN.
 */
#include "lobby/FlyObject.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "lobby/Easing.h"

namespace {

float Progress(float elapsed, float length) {
    // A phase without length counts as complete, which also avoids dividing by zero.
    if (length <= 0) return 1;
    return std::clamp(elapsed / length, 0.0f, 1.0f);
}

void SetUniformScale(engine::GameObject& object, float scale) {
    object.transform().SetLocalScale({scale, scale, scale});
}

}  // namespace

void FlyObject::RemapReferences(const engine::CopyMap& map) {
    map.Remap(iconImg);
    map.Remap(childRoot);
    map.Remap(target);
    map.Remap(source);
}

void FlyObject::Start() {
    startPos = gameObject().transform().localPosition();
    const float angle = engine::Random::Range(disperseAngleMin, dsperseAngleMax);
    initDisperseVector = {std::cos(angle), std::sin(angle), 0};
    animMaxTime = engine::Random::Range(spawnMinThresholdTime, spawnMaxThresholdTime);
    initDisperseDistanceToTravel = engine::Random::Range(spawnMinDisperseDistance, spawnMaxDisperseDistance);
    state = FLYSTATE::SPAWN;
}

void FlyObject::Update() {
    const float dt = engine::Time::deltaTime();
    switch (state) {
        case FLYSTATE::SPAWN:
            UpdateSpawn(dt);
            break;
        case FLYSTATE::FLYTOTARGET:
            UpdateFlight(dt);
            break;
        case FLYSTATE::DESTRUCTION:
            UpdateArrival(dt);
            break;
        case FLYSTATE::STATE_MAX:
            break;
    }
}

void FlyObject::UpdateSpawn(float dt) {
    auto& transform = gameObject().transform();
    const float e = Easing::EaseInOut(Progress(animElapsedTime, animMaxTime));
    transform.SetLocalPosition(startPos + initDisperseVector * (initDisperseDistanceToTravel * e));
    if (useScale) {
        transform.SetLocalScale(targetScale);
    } else {
        // The icon starts at half size and grows once the eased progress passes 0.5.
        const float grown = std::max(e, 0.5f);
        transform.SetLocalScale({grown, grown, 0});
    }
    if (auto* from = source.get()) SetUniformScale(*from, 1 + 0.2f * e);
    animElapsedTime += dt;
    if (animElapsedTime <= animMaxTime) return;
    // The swelling reaches up to 1.2, so the source is put back to its normal size before the
    // flight begins.
    if (auto* from = source.get()) SetUniformScale(*from, 1);
    animElapsedTime = 0;
    // From here startPos is a world position, since the flight interpolates towards targetPos in
    // world space; during the burst it was local.
    startPos = transform.position();
    animMaxTime = engine::Random::Range(flyMinTime, flyMaxTime);
    state = FLYSTATE::FLYTOTARGET;
}

void FlyObject::UpdateFlight(float dt) {
    auto& transform = gameObject().transform();
    const float p = Progress(animElapsedTime, animMaxTime);
    const float q = p * p;
    animElapsedTime += dt;
    // Squared progress reaches 0.95 at about 0.975 of the flight time, and the icon then snaps
    // over the remaining distance.
    if (q >= kArrivedProgress) {
        transform.SetPosition(targetPos);
        state = FLYSTATE::DESTRUCTION;
        animElapsedTime = 0;
        animMaxTime = kArrivalSeconds;
        // Only the visible child is hidden; this object stays active so that Update can still run
        // the arrival.
        if (auto* visible = childRoot.get()) visible->SetActive(false);
        return;
    }
    transform.SetPosition(startPos + (targetPos - startPos) * q);
}

void FlyObject::UpdateArrival(float dt) {
    if (calledBack_) return;
    // With no target, or one destroyed meanwhile, the swelling is skipped and the callback follows
    // at once.
    if (auto* to = target.get()) {
        const float p = Progress(animElapsedTime, kArrivalSeconds);
        SetUniformScale(*to, 1 + 0.2f * p * p);
        animElapsedTime += dt;
        if (animElapsedTime <= kArrivalSeconds) return;
        SetUniformScale(*to, 1);
    }
    // Once only, even when the callback throws: the destroy is asked for first and the icon goes
    // at the end of this frame.
    calledBack_ = true;
    engine::GameObject::Destroy(&gameObject());
    if (endAnimationCallback) endAnimationCallback(*this);
}
