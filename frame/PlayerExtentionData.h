// The reply "data" of the feature-storage game methods: one stored feature record of a player, its
// free JSON data converted by the caller into its own record. Depends on the platform JSON record
// helper.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/json/JsonRecord.h"

struct PlayerExtentionData {
    std::optional<std::string> id;
    platform::json::Json data;
    std::optional<std::vector<platform::json::Json>> mutation;
    std::optional<std::string> pid;
    std::optional<std::string> featureName;
    std::optional<std::string> cas;
};
BRINZEL_JSON_RECORD(PlayerExtentionData, id, data, mutation, pid, featureName, cas)
