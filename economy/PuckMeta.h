// The catalogue data of one puck level: its physics id, its art and its flags. Depends on the
// platform JSON record helper and economy/StrikerMeta.h (the physics id record).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "economy/StrikerMeta.h"
#include "platform/json/JsonRecord.h"

struct PuckMeta {
    std::shared_ptr<EquipmentPhysicsMeta> physics;
    // Art folder under "equipments/pucks/".
    std::optional<std::string> resourceName;
    // Bit kShownOnEverySeat: the puck has white, black and red art and is shown on every seat.
    std::int32_t puckFlag = 0;

    static constexpr std::int32_t kShownOnEverySeat = 1;
};
BRINZEL_JSON_RECORD(PuckMeta, physics, resourceName, puckFlag)
