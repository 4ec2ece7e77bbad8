// `Easing`: the curves the effects and counters shape their progress with. Every input is clamped
// to 0..1 first. Depends on the standard library.
//
// Thread safety: any thread (pure functions).
#pragma once

class Easing {
  public:
    // c squared.
    static float EaseIn(float t);
    // 1 - c: 1 for negative x, 0 above 1.
    static float Flip(float x);
    // 1 - sqrt(1 - c): the square root of the flipped value, steepest at the end.
    static float EaseOut(float t);
    static float Lerp(float start_value, float end_value, float t);
    // A blend from EaseIn at the start to EaseOut at the end.
    static float EaseInOut(float t);
    // Up to 1 at the middle and back down: (2c) squared, then (2(1 - c)) squared.
    static float Spike(float t);
};
