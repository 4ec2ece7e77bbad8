// The reward of a completed Deepening world: coins, gems and a chest with its reward ranges. The
// values of the chest reward table's "deepeningWorldRewards". Depends on the platform JSON record
// helper and economy/ClientChestReward.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "economy/ClientChestReward.h"
#include "platform/json/JsonRecord.h"

struct DeepeningWorldRewards {
    std::int64_t coins = 0;
    std::int64_t gems = 0;
    std::optional<std::string> chestName;
    std::shared_ptr<ClientChestReward> chestRewards;
};
BRINZEL_JSON_RECORD(DeepeningWorldRewards, coins, gems, chestName, chestRewards)
