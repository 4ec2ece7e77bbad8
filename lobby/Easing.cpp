/*
 * Stateless curves that clamp their input, so overshooting progress stays at an end value.
 */
#include "lobby/Easing.h"

#include <cmath>

namespace {

float Clamp01(float t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

}  // namespace

float Easing::EaseIn(float t) {
    const float c = Clamp01(t);
    return c * c;
}

float Easing::Flip(float x) { return 1 - Clamp01(x); }

// An input of 0.75 gives 1 - sqrt(0.25) = 0.5.
float Easing::EaseOut(float t) { return 1 - std::sqrt(Flip(t)); }

float Easing::Lerp(float start_value, float end_value, float t) {
    return start_value + (end_value - start_value) * Clamp01(t);
}

float Easing::EaseInOut(float t) {
    const float c = Clamp01(t);
    return EaseIn(c) + c * (EaseOut(c) - EaseIn(c));
}

// Both halves meet at 1; 0.25 and 0.75 each give 0.25.
float Easing::Spike(float t) {
    const float c = Clamp01(t);
    const float half = c <= 0.5f ? 2 * c : 2 * (1 - c);
    return half * half;
}
