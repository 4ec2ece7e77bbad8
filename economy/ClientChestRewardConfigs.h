// The chest reward table: the reward ranges of each chest before it is opened, by mode, room and
// chest type; the ad-skip thresholds per chest type; and the rewards of the Deepening worlds. A
// server configuration document. Depends on the platform JSON record helper and sdk/ServerConfig.h.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/json/JsonRecord.h"
#include "sdk/ServerConfig.h"

// The ranges shown before a chest is opened, each [minimum, maximum].
struct ClientChestReward {
    std::vector<std::int64_t> coins;
    std::vector<std::int64_t> gems;
    // Numbers of equipment cards of each rarity.
    std::vector<std::int32_t> common;
    std::vector<std::int32_t> rare;
    std::vector<std::int32_t> epic;
};
BRINZEL_JSON_RECORD(ClientChestReward, coins, gems, common, rare, epic)

struct ClientChestRewardConfigs : TW::ServerConfig {
    // Per chest type, milliseconds above the ad skip time under which ads are no longer offered.
    std::map<std::string, std::int64_t> chestRewardAdSkipTimeThresholds;
    // Mode id to an object: room key to chest type to a ClientChestReward.
    std::map<std::string, platform::json::Json> chestRewards;
    // World id to the world's reward record.
    std::map<std::string, platform::json::Json> deepeningWorldRewards;
};
BRINZEL_JSON_RECORD_DERIVED(ClientChestRewardConfigs, TW::ServerConfig, chestRewardAdSkipTimeThresholds,
                            chestRewards, deepeningWorldRewards)
