// One stored feature record of a player ("data" of a feature-storage reply): the player, the
// feature's name and its free JSON body, which each feature converts to its own record.
// Depends on the platform JSON record helper and sdk/JsonConvert.h (peer reading mode).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/json/JsonRecord.h"
#include "sdk/JsonConvert.h"

struct PlayerCacheData {
    std::optional<std::string> pid;
    std::optional<std::string> featureName;
    platform::json::Json PlayerExtension;

    // PlayerExtension as a T; null when it is absent or null. A body that does not convert throws
    // std::runtime_error naming the field, as every reply reader does.
    template <class T>
    std::shared_ptr<T> getPlayerCache() const {
        if (PlayerExtension.is_null()) return nullptr;
        auto converted = platform::json::fromJson<T>(PlayerExtension, TW::Utils::JsonConvert::kReadOptions);
        if (!converted)
            throw std::runtime_error("Unable to read PlayerExtension: " + TW::Utils::JsonConvert::DescribeError(converted));
        return std::make_shared<T>(std::move(converted).value());
    }
};
BRINZEL_JSON_RECORD(PlayerCacheData, pid, featureName, PlayerExtension)
