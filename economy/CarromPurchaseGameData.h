// `CarromPurchaseGameData`: the game's view of a catalogue pack's presentation data, and
// `ShopDisplayItem`, what a pack card shows. Depends on sdk/ConfigItem.h.
#pragma once

#include <cstdint>
#include <string>

#include "sdk/ConfigItem.h"

struct CarromPurchaseGameData : TW::GameData {
    bool availableToPurchaseFromShop = false;
};
BRINZEL_JSON_RECORD_DERIVED(CarromPurchaseGameData, TW::GameData, availableToPurchaseFromShop)

struct ShopDisplayItem {
    std::string packId;
    // The first grant's name: "coins", "gems", "voicePack" or "shot".
    std::string packType;
    // For a voice pack: 1 counted in days, 2 in games.
    std::int32_t specialType = 0;
    std::string localPrice;
    std::string itemName;
    // The last grant's val as text.
    std::string itemAmount;
    std::string imageName;
    bool operator==(const ShopDisplayItem&) const = default;
};
