// The game's data inside the equipment catalogue: the default striker and puck with their levels,
// and per item its rarity and the experiment values for which the store shows it. Depends on the
// platform JSON record helper.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/JsonRecord.h"

enum class Rarity : std::int32_t { COMMON = 0, RARE = 1, EPIC = 2, LEGENDARY = 3, MYTHIC = 4 };

struct StrikerIdentifier {
    std::optional<std::string> strikerId;
    std::int32_t strikerLevel = 0;
};
BRINZEL_JSON_RECORD(StrikerIdentifier, strikerId, strikerLevel)

struct PuckIdentifier {
    std::optional<std::string> puckId;
    std::int32_t puckLevel = 0;
};
BRINZEL_JSON_RECORD(PuckIdentifier, puckId, puckLevel)

struct EquipmentDefaults {
    std::shared_ptr<StrikerIdentifier> strikerIdentifier;
    std::shared_ptr<PuckIdentifier> puckIdentifier;
};
BRINZEL_JSON_RECORD(EquipmentDefaults, strikerIdentifier, puckIdentifier)

// The catalogue's gameMeta.
struct CarromEquipmentMeta {
    std::shared_ptr<EquipmentDefaults> defaults;
};
BRINZEL_JSON_RECORD(CarromEquipmentMeta, defaults)

// An item's levelAgnosticData.
struct CarromEquipmentLevelAgnosticData {
    Rarity rarity = Rarity::COMMON;
    // The equipment experiment's values for which the store shows the item; absent: every value.
    std::optional<std::vector<std::int32_t>> varientList;
};
BRINZEL_JSON_RECORD(CarromEquipmentLevelAgnosticData, rarity, varientList)

// The enumerator's name, which cards and popups show ("COMMON" ... "MYTHIC").
inline const char* RarityName(Rarity rarity) {
    switch (rarity) {
        case Rarity::COMMON:
            return "COMMON";
        case Rarity::RARE:
            return "RARE";
        case Rarity::EPIC:
            return "EPIC";
        case Rarity::LEGENDARY:
            return "LEGENDARY";
        case Rarity::MYTHIC:
            return "MYTHIC";
    }
    return "COMMON";
}
