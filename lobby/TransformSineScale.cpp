/*
 * Maps game time onto a sine wave each frame and blends the two scales by it.
 */
#include "lobby/TransformSineScale.h"

#include <cmath>
#include <numbers>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"

// With a cycle of 4 seconds, time 0 gives 0.5, time 1 gives 1 and time 3 gives 0.
float TransformSineScale::SinePosition(float time, float cycleDuration) {
    return (std::sin(2 * std::numbers::pi_v<float> * time / cycleDuration) + 1) / 2;
}

void TransformSineScale::Update() {
    lerpPos = SinePosition(engine::Time::time(), cycleDuration);
    gameObject().transform().SetLocalScale(minScale + (maxScale - minScale) * lerpPos);
}
