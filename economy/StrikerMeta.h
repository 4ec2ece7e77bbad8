// The catalogue data of one striker level: its physics id, the five figures the store shows, its
// art, size and the price of the next upgrade. Depends on the platform JSON record helper.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/json/JsonRecord.h"

// Names an equipment's entry in the physics document's tables.
struct EquipmentPhysicsMeta {
    std::optional<std::string> id;
    std::int32_t version = 0;
};
BRINZEL_JSON_RECORD(EquipmentPhysicsMeta, id, version)

// Property figures on a 0 to 10 scale.
struct StrikerDisplayParams {
    std::int32_t saim = 0;
    std::int32_t spower = 0;
    std::int32_t stime = 0;
    std::int32_t srebound = 0;
    std::int32_t ssize = 0;
};
BRINZEL_JSON_RECORD(StrikerDisplayParams, saim, spower, stime, srebound, ssize)

// The price of the step from a level to the next.
struct EquipmentUpgradeCost {
    // "coin" or "gem".
    std::optional<std::string> costType;
    std::int64_t costAmount = 0;
};
BRINZEL_JSON_RECORD(EquipmentUpgradeCost, costType, costAmount)

struct StrikerMeta {
    std::shared_ptr<EquipmentPhysicsMeta> physics;
    std::shared_ptr<StrikerDisplayParams> displayParameters;
    // Art folder under "equipments/strickers/".
    std::optional<std::string> resourceName;
    std::int32_t turnTimeAllowed = 0;
    // Solver fixed point, 4096 = one board unit.
    std::int32_t size = 0;
    std::int32_t aimLength = 0;
    std::shared_ptr<EquipmentUpgradeCost> upgradeCost;
};
BRINZEL_JSON_RECORD(StrikerMeta, physics, displayParameters, resourceName, turnTimeAllowed, size, aimLength,
                    upgradeCost)
