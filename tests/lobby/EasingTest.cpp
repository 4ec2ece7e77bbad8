// The easing curves, at their ends, in the middle and outside 0..1.
#include <gtest/gtest.h>

#include <cmath>

#include "lobby/Easing.h"

namespace {

// Pins each curve to exact values at seven points, where -1 and 2 must give the same results as 0
// and 1. The middle rows tie the curves together: EaseInOut blends from EaseIn to EaseOut with t
// as the weight, so at 0.75 it is 0.5625 + 0.75 * (0.5 - 0.5625) = 0.515625.
TEST(EasingTest, CurvesClampTheirInput) {
    struct Case {
        float t;
        float easeIn, flip, easeOut, easeInOut, spike;
    };
    // EaseOut at 0.25, about 0.134, is named because the 0.25 row needs it twice: by itself and
    // inside the EaseInOut blend.
    const float out25 = 1 - std::sqrt(0.75f);
    const Case cases[] = {
        {-1, 0, 1, 0, 0, 0},
        {0, 0, 1, 0, 0, 0},
        {0.25f, 0.0625f, 0.75f, out25, 0.0625f + 0.25f * (out25 - 0.0625f), 0.25f},
        {0.5f, 0.25f, 0.5f, 1 - std::sqrt(0.5f), 0.25f + 0.5f * (1 - std::sqrt(0.5f) - 0.25f), 1},
        {0.75f, 0.5625f, 0.25f, 0.5f, 0.5625f + 0.75f * (0.5f - 0.5625f), 0.25f},
        {1, 1, 0, 1, 1, 0},
        {2, 1, 0, 1, 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(Easing::EaseIn(c.t), c.easeIn) << c.t;
        EXPECT_FLOAT_EQ(Easing::Flip(c.t), c.flip) << c.t;
        EXPECT_FLOAT_EQ(Easing::EaseOut(c.t), c.easeOut) << c.t;
        EXPECT_FLOAT_EQ(Easing::EaseInOut(c.t), c.easeInOut) << c.t;
        EXPECT_FLOAT_EQ(Easing::Spike(c.t), c.spike) << c.t;
    }
}

// The factor is clamped, so -3 and 3 give the ends themselves. The ends may also descend: a
// quarter of the way from 20 to 10 is 20 - 2.5 = 17.5.
TEST(EasingTest, LerpStaysBetweenItsEnds) {
    EXPECT_FLOAT_EQ(Easing::Lerp(10, 20, 0.5f), 15);
    EXPECT_FLOAT_EQ(Easing::Lerp(10, 20, -3), 10);
    EXPECT_FLOAT_EQ(Easing::Lerp(10, 20, 3), 20);
    EXPECT_FLOAT_EQ(Easing::Lerp(20, 10, 0.25f), 17.5f);
}

}  // namespace
