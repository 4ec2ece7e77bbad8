// The reward ranges of one chest, shown before it is opened. Depends on the platform JSON record
// helper.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/json/JsonRecord.h"

// Each field is [minimum, maximum].
struct ClientChestReward {
    std::vector<std::int64_t> coins;
    std::vector<std::int64_t> gems;
    // Numbers of equipment cards of each rarity.
    std::vector<std::int32_t> common;
    std::vector<std::int32_t> rare;
    std::vector<std::int32_t> epic;
};
BRINZEL_JSON_RECORD(ClientChestReward, coins, gems, common, rare, epic)
