/*
 * Sets a sprite's material on each Update to a grey whose brightness follows a triangle wave over
 * time.
 */
#include "lobby/BlinkForEver.h"

#include <cmath>

#include "engine/Time.h"

float BlinkForEver::Brightness(float time, float blinkSpeed) {
    // The phase runs from 0 to 2: 0.5 gives brightness 0.5, 1 gives 1, and 1.5 gives 0.5 again.
    // fmod keeps the sign of its input, hence the shift by 2 for a negative phase.
    const float phase = std::fmod(time * blinkSpeed, 2.0f);
    return 1 - std::fabs((phase < 0 ? phase + 2 : phase) - 1);
}

void BlinkForEver::Update() {
    auto* renderer = blinkImage.get();
    if (!renderer) return;
    const float v = Brightness(engine::Time::time(), blinkSpeed);
    renderer->material.color = {v, v, v, 1};
}
