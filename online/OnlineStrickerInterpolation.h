// `OnlineStrickerInterpolation`: the two ends of the running replay step of a remote striker:
// positions in the solver's fixed-point units (as floats), aim angles in degrees, power scale and
// length. All zero when made. Depends on engine/Math.h.
#pragma once

#include "engine/Math.h"

struct OnlineStrickerInterpolation {
    engine::Vector3 interpolationEndPos{0, 0, 0};
    engine::Vector3 interpolationStartPos{0, 0, 0};
    float interpolationStartAngle = 0;
    float interpolationStartPowerScale = 0;
    float interpolationStartPowerLength = 0;
    float interpolationEndAngle = 0;
    float interpolationEndPowerScale = 0;
    float interpolationEndPowerLength = 0;
};
