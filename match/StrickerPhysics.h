// The physics of one striker as the native solver takes them, per seat. Every value is solver fixed
// point (12 fraction bits, 4096 = 1.0) and reaches the solver unchanged. Depends on the platform
// JSON record helper.
#pragma once

#include <cstdint>

#include "platform/json/JsonRecord.h"

struct StrickerPhysics {
    std::int32_t smass = 0;
    std::int32_t sfrictionthreshold = 0;
    std::int32_t sbounce = 0;
    std::int32_t sstaticfrictionvelocitythreshold = 0;
    std::int32_t sstaticfrictioncoeff = 0;
    std::int32_t skineticfrictioncoeff = 0;
    // The strike power range; also handed to the solver's fire method.
    std::int32_t sminpower = 0;
    std::int32_t smaxpower = 0;
    // The solver flag word; bit kVelocityChangeFireBit picks the fire method.
    std::int32_t flag = 0;

    // Set: the strike is a change of velocity (fire method 1); clear: a force (fire method 0).
    static constexpr std::int32_t kVelocityChangeFireBit = 0x8000000;

    bool operator==(const StrickerPhysics&) const = default;
};
BRINZEL_JSON_RECORD(StrickerPhysics, smass, sfrictionthreshold, sbounce, sstaticfrictionvelocitythreshold,
                    sstaticfrictioncoeff, skineticfrictioncoeff, sminpower, smaxpower, flag)
