/*
 * Keeps one star per position, copied from a template, and animates them while the component is
 * enabled. ReInitiateStars rebuilds the set and StarsVisible starts or stops it. Each star gets an
 * endless spin and a random delay, after which StartTwinkle gives it a looping scale punch. Delays
 * and twinkles are held in sequenceList so they can be stopped; spins are tied to their star
 * instead.
 */
#include "lobby/StarParticleController.h"

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Transform.h"

void StarParticleController::Awake() { ReInitiateStars(starPositions); }

void StarParticleController::OnEnable() {
    isActive = true;
    StarsVisible(true);
}

void StarParticleController::OnDisable() {
    isActive = false;
    StarsVisible(false);
}

void StarParticleController::ReInitiateStars(const std::vector<engine::Vector2>& newPositions) {
    const std::vector<engine::Vector2> positions = newPositions;  // may be starPositions itself
    // The old stars' sequences would otherwise go on driving stars that are gone.
    for (auto& sequence : sequenceList) sequence.Kill();
    sequenceList.clear();
    for (auto it = starTransformsPool.rbegin(); it != starTransformsPool.rend(); ++it) {
        if (auto* star = it->get()) engine::GameObject::Destroy(&star->gameObject());
    }
    starTransformsPool.clear();
    starPositions = positions;
    if (auto* templ = starTemplate.get()) {
        for (const auto& position : starPositions) {
            auto& star = engine::GameObject::Instantiate(*templ, &gameObject());
            star.transform().SetLocalPosition({position.x, position.y, 0});
            starTransformsPool.emplace_back(&star.transform());
        }
    }
    // New stars start at once only if the component is active; otherwise they wait for OnEnable.
    StarsVisible(isActive);
}

void StarParticleController::StarsVisible(bool show) {
    if (!show) {
        // Killing a delay that has not run out also keeps its callback from starting a twinkle
        // later.
        for (auto& sequence : sequenceList) sequence.Kill();
        sequenceList.clear();
        for (auto& star : starTransformsPool) {
            // The spin is not in sequenceList, so it is stopped through the star it was tied to.
            if (auto* live = star.get()) engine::Tween::KillAll(*live);
        }
        return;
    }
    for (auto& starRef : starTransformsPool) {
        auto* star = starRef.get();
        if (!star) continue;
        // From zero scale the star stays unseen until its first punch.
        star->SetLocalScale(engine::Vector3::zero());
        const float turnSeconds = engine::Random::Range(rotationSpeedMin, rotationSpeedMax);
        // The angle is applied to this fixed start, not to the last frame's rotation, so no error
        // builds up and the loop from 360 back to 0 shows no jump.
        const engine::Quaternion start = star->rotation();
        engine::Tween::Value(
            0.0f, 360.0f, turnSeconds,
            [starRef, start](float degrees) {
                if (auto* live = starRef.get())
                    live->SetRotation(engine::Quaternion::AngleAxis(degrees, engine::Vector3::forward()) * start);
            },
            star)
            .SetEase(engine::Ease::Linear)
            .SetLoops(-1);
        engine::Ref<StarParticleController> self(this);
        auto first = engine::Sequence::Create();
        // Random delays spread the first appearances, so the stars do not flash together.
        first.AppendInterval(engine::Random::Range(0.0f, firstAppearanceOfAllParticleInTime))
            .AppendCallback([self, starRef] {
                if (self && starRef) self->StartTwinkle(*starRef);
            });
        sequenceList.push_back(first);
    }
}

void StarParticleController::StartTwinkle(engine::Transform& star) {
    // Strength and pause are drawn once, before the loop, so each star repeats its own rhythm.
    const float punch = engine::Random::Range(scaleMin, scaleMax);
    const float pause = engine::Random::Range(durationOfSnapMin, durationOfSnapMax);
    auto twinkle = engine::Sequence::Create();
    twinkle
        .Append(engine::Tween::PunchScale(star, engine::Vector3::one() * punch, durationOfVisibility, 1, 1)
                    .SetEase(engine::Ease::Linear))
        .AppendInterval(pause);
    twinkle.SetLoops(-1);
    // Added beside the finished delay, which stays listed until the next stop or rebuild clears
    // both.
    sequenceList.push_back(twinkle);
}
