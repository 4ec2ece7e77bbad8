// The equipment catalogue: every striker and puck by equipment id with its per-level data, and the
// game's catalogue data. A server configuration document, packaged with the app and replaced by the
// server's copy. The free JSON values stay as sent: their readers decode them into
// CarromEquipmentMeta, CarromEquipmentLevelAgnosticData, StrikerMeta and PuckMeta.
// Depends on the platform JSON record helper and sdk/ServerConfig.h.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/JsonRecord.h"
#include "sdk/ServerConfig.h"

namespace TW {

struct EquipmentLevel {
    // Fragments needed to reach this level from the one below; for level 0, to own the item.
    std::int32_t fragmentsForUpgrade = 0;
    std::optional<std::string> nextLevel;
    // StrikerMeta for a striker, PuckMeta for a puck.
    platform::json::Json data;
};
BRINZEL_JSON_RECORD(EquipmentLevel, fragmentsForUpgrade, nextLevel, data)

struct Equipment {
    std::optional<std::string> id;
    // "striker" or "puck".
    std::optional<std::string> type;
    // CarromEquipmentLevelAgnosticData.
    platform::json::Json levelAgnosticData;
    // Index = level, level 0 first.
    std::vector<EquipmentLevel> levels;
};
BRINZEL_JSON_RECORD(Equipment, id, type, levelAgnosticData, levels)

struct EquipmentStore : ServerConfig {
    // CarromEquipmentMeta.
    platform::json::Json gameMeta;
    std::map<std::string, Equipment> equipment;
};
BRINZEL_JSON_RECORD_DERIVED(EquipmentStore, ServerConfig, gameMeta, equipment)

}  // namespace TW
