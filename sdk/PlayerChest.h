// One chest of the player, as the player record of every backend reply carries it (values of
// TW::TWSDKPlayer::chests), with how it was earned. The backend owns every chest: these records
// only carry its state to the client. Depends on the platform JSON record helper.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/json/JsonRecord.h"

namespace TW {

struct ChestGrantPayload {
    std::int32_t playerPos = 0;
    // The mode of the match that earned the chest.
    std::optional<std::string> modeId;
    // The room of that mode, counted from 0.
    std::int32_t bucketId = 0;
};
BRINZEL_JSON_RECORD(ChestGrantPayload, playerPos, modeId, bucketId)

struct ChestGrantContext {
    std::optional<std::string> contextType;
    std::optional<bool> forceGrant;
    std::shared_ptr<ChestGrantPayload> payload;
    platform::json::Json gameData;
};
BRINZEL_JSON_RECORD(ChestGrantContext, contextType, forceGrant, payload, gameData)

struct PlayerChest {
    std::optional<std::string> id;
    // The lobby slot, counted from 1.
    std::int32_t slotId = 0;
    // "WOOD", "BRONZE", "SILVER", "GOLD" or "PROGRESSION".
    std::optional<std::string> type;
    // Present once the unlock has started; only its presence matters.
    std::optional<std::int64_t> unlocksAt;
    // Milliseconds still needed until the chest unlocks, as of the reply that carried it.
    std::int64_t bakeTime = 0;
    // The contents; filled in the chest an opening returns.
    platform::json::Json rewards;
    std::shared_ptr<ChestGrantContext> grantContext;
};
BRINZEL_JSON_RECORD(PlayerChest, id, slotId, type, unlocksAt, bakeTime, rewards, grantContext)

}  // namespace TW
