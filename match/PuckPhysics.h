// The physics of a coin set as the native solver takes them (one set for every coin of the board).
// Every value is solver fixed point (12 fraction bits, 4096 = 1.0). Depends on the platform JSON
// record helper.
#pragma once

#include <cstdint>

#include "platform/json/JsonRecord.h"

struct PuckPhysics {
    std::int32_t cmass = 0;
    std::int32_t cfrictionthreshold = 0;
    std::int32_t cbounce = 0;
    std::int32_t cstaticfrictionvelocitythreshold = 0;
    std::int32_t cstaticfrictioncoeff = 0;
    std::int32_t ckineticfrictioncoeff = 0;
    // Carried for the debug tools only; a board reset does not apply it.
    std::int32_t cmaxvelocity = 0;

    bool operator==(const PuckPhysics&) const = default;
};
BRINZEL_JSON_RECORD(PuckPhysics, cmass, cfrictionthreshold, cbounce, cstaticfrictionvelocitythreshold,
                    cstaticfrictioncoeff, ckineticfrictioncoeff, cmaxvelocity)
