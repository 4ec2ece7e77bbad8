// The Lucky Shot records of the login method "processLuckyShotLogin": the player's shot state and
// the board, free-shot and paid-shot layouts, kept as JSON until the Lucky Shot board reads them.
// Depends on the platform JSON record helper.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/JsonRecord.h"

struct LuckyShotData {
    bool freeShotAvailable = false;
    std::int64_t freeShotDeltaTime = 0;
    bool autoShowAvailable = false;
    bool popupShowAvailbale = false;
    std::int32_t availableShotsCount = 0;
    platform::json::Json boardConfig;
    platform::json::Json freeShotConfig;
    platform::json::Json paidShotConfig;
    std::optional<std::vector<std::int32_t>> receivedRewardsIndex;
};
BRINZEL_JSON_RECORD(LuckyShotData, freeShotAvailable, freeShotDeltaTime, autoShowAvailable, popupShowAvailbale,
                    availableShotsCount, boardConfig, freeShotConfig, paidShotConfig, receivedRewardsIndex)

// The board of a Lucky Shot: its id (a number sent as text), the striker's start and the pieces.
struct LuckyShotBoardConfig {
    std::optional<std::string> id;
    std::int32_t strikerPosX = 0;
    platform::json::Json trigger;
    platform::json::Json pucks;
};
BRINZEL_JSON_RECORD(LuckyShotBoardConfig, id, strikerPosX, trigger, pucks)

// The free and the paid shot: their rewards (and the paid shot's price), kept as sent.
struct LuckyShotFreeShotConfig {
    platform::json::Json rewards;
};
BRINZEL_JSON_RECORD(LuckyShotFreeShotConfig, rewards)

struct LuckyShotPaidShotConfig {
    std::int32_t gemCost = 0;
    platform::json::Json rewards;
};
BRINZEL_JSON_RECORD(LuckyShotPaidShotConfig, gemCost, rewards)
