// The contents of an opened chest, as the backend fills a chest's "rewards": equipment fragments
// and coins and gems. Depends on the platform JSON record helper.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/JsonRecord.h"

struct EquipmentRewardMeta {
    // A striker or puck id of the equipment catalogue.
    std::optional<std::string> equipmentId;
    std::int32_t fragments = 0;
};
BRINZEL_JSON_RECORD(EquipmentRewardMeta, equipmentId, fragments)

struct EconomyRewardMeta {
    std::int32_t coins = 0;
    std::int32_t gems = 0;
};
BRINZEL_JSON_RECORD(EconomyRewardMeta, coins, gems)

struct CarromChestReward {
    std::vector<EquipmentRewardMeta> equipment;
    std::shared_ptr<EconomyRewardMeta> economy;
};
BRINZEL_JSON_RECORD(CarromChestReward, equipment, economy)
