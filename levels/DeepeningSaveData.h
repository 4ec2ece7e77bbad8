// The player's Deepening progress record: the payload of "saveDeepeningPlayerProgress", the
// server's stored progress and the local file's content. Depends on the platform JSON record helper.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/json/JsonRecord.h"

struct WorldSaveData {
    std::int32_t collectedStarCount = 0;
    bool rewardCollected = false;
};
BRINZEL_JSON_RECORD(WorldSaveData, collectedStarCount, rewardCollected)

struct LevelSaveData {
    std::int32_t collectedStarCount = 0;
};
BRINZEL_JSON_RECORD(LevelSaveData, collectedStarCount)

struct DeepeningSaveData {
    std::int32_t energyCount = 0;
    // Level starts the backend has not confirmed yet (offline starts).
    std::int32_t totalTries = 0;
    bool firstWorldFreeEnergyGranted = false;
    std::int64_t remainingTimeForNextEnergy = 0;
    std::int64_t timeSinceLastUpdate = 0;
    std::int32_t totalCollectedStars = 0;
    // Highest completed level; "0" when none. Compared as a number (absent reads as 0).
    std::optional<std::string> currentLevelID;
    std::map<std::string, WorldSaveData> worldData;
    std::map<std::string, LevelSaveData> levelStarData;
};
BRINZEL_JSON_RECORD(DeepeningSaveData, energyCount, totalTries, firstWorldFreeEnergyGranted,
                    remainingTimeForNextEnergy, timeSinceLastUpdate, totalCollectedStars, currentLevelID, worldData,
                    levelStarData)
