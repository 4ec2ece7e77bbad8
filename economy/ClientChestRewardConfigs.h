// The chest reward table: the reward ranges of each chest before it is opened, by mode, room and
// chest type; the ad-skip thresholds per chest type; and the rewards of the Deepening worlds. A
// server configuration document. The lookups convert the maps they are given once and keep the
// result for as long as they are given the same document, so a server copy that replaces the
// packaged one is converted afresh.
// Depends on the platform JSON record helper, sdk/ServerConfig.h, economy/ClientChestReward.h and
// levels/DeepeningWorldRewards.h.
//
// Thread safety: the lookups are main-thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "economy/ClientChestReward.h"
#include "levels/DeepeningWorldRewards.h"
#include "platform/json/JsonRecord.h"
#include "sdk/ServerConfig.h"

struct ClientChestRewardConfigs : TW::ServerConfig {
    using ChestRewardDictionary =
        std::map<std::string, std::map<std::string, std::map<std::string, ClientChestReward>>>;

    // Per chest type, milliseconds above the ad skip time under which ads are no longer offered.
    std::map<std::string, std::int64_t> chestRewardAdSkipTimeThresholds;
    // Mode id to an object: room key to chest type to a ClientChestReward.
    std::map<std::string, platform::json::Json> chestRewards;
    // World id to the world's reward record.
    std::map<std::string, platform::json::Json> deepeningWorldRewards;

    // The ranges of a chest type in a room (the room key) of a mode; null, with the error logged,
    // when the table has none.
    static std::shared_ptr<ClientChestReward> GetClientChestReward(
        const std::string& modeId, const std::string& roomId, const std::string& chestType,
        const std::map<std::string, platform::json::Json>& chestRewards);
    // A Deepening world's reward; null, with the error logged, when the table has none.
    static std::shared_ptr<DeepeningWorldRewards> GetDeepeningWorldRewards(
        const std::string& worldId, const std::map<std::string, platform::json::Json>& deepeningWorldRewards);

    // Forgets both conversions (tests).
    static void ResetCaches();
};
BRINZEL_JSON_RECORD_DERIVED(ClientChestRewardConfigs, TW::ServerConfig, chestRewardAdSkipTimeThresholds, chestRewards,
                            deepeningWorldRewards)
