// The player's state of one striker or puck, as the player record of every backend reply carries it
// (values of TW::TWSDKPlayer::equipment). Depends on the platform JSON record helper.
#pragma once

#include <cstdint>

#include "platform/json/JsonRecord.h"

namespace TW {

struct PlayerEquipment {
    // -1: not owned; 0 is the first owned level (screens show level + 1).
    std::int32_t level = 0;
    // Fragments collected towards the next level.
    std::int32_t fragments = 0;
};
BRINZEL_JSON_RECORD(PlayerEquipment, level, fragments)

}  // namespace TW
