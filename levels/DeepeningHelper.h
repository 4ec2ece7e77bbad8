// `DeepeningHelper`: the Deepening level mode's shared state and its calls from the rest of the
// game. This first form carries what the event hub and the board read: the pause flag, the level
// being played and the energy refresh the hub asks for when the next-energy deadline passes; and
// the login merge of the player's saved progress (DeepeningHelperLogin.cpp). The level mode fills
// in the refresh (server or local refill).
// Depends on levels/DeepeningSaveData.h and engine/Task.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Task.h"
#include "levels/DeepeningSaveData.h"

// The level mode's level-up record as its server state reports it: a level-up waits to be shown
// while hasLeveledUp holds.
struct DeepeningLevelUpData {
    bool hasLeveledUp = false;
    std::int64_t oldXp = 0;
    std::int64_t newXp = 0;
    std::int64_t newMaxXp = 0;
    std::int32_t oldLevel = 0;
    std::int32_t newLevel = 0;
    std::int64_t rewards = 0;
};

class DeepeningHelper {
  public:
    // The last server state's level-up record (null when none came).
    static inline std::shared_ptr<DeepeningLevelUpData> deepeningLevelUpData;
    // The level-up has been shown: the stored state no longer says the player levelled up.
    static void OnDeepeningLevelUp() {
        if (deepeningLevelUpData) deepeningLevelUpData->hasLeveledUp = false;
    }
    // The last server state of the level mode, as far as the lobby reads it (its new level and
    // reward coins).
    static std::shared_ptr<DeepeningLevelUpData> GetDeepeningClientData() { return deepeningLevelUpData; }

    // While true the board takes no touches.
    static inline bool isGamePaused = false;
    // The number of the level being played, as text.
    static inline std::string levelToPlay;
    // A Deepening screen asked the lobby to open the gem or the coin shop on its next arrival.
    static inline bool visitToGemStorePending = false;
    static inline bool visitToCoinStorePending = false;

    // Refreshes the level-mode energy and re-arms the hub's energy watch with the next deadline.
    // For now it only counts the request (energyUpdateRequests) and logs it.
    static void UpdateDeepeningEnergy();
    static inline std::int32_t energyUpdateRequests = 0;

    // Merges the unsynced local progress with the server's copy (may be absent); see
    // DeepeningHelperLogin.cpp.
    static engine::Task<bool> CompareCloudAndLocalSavedData(std::shared_ptr<DeepeningSaveData> cloudData);
    // The progress record the last login merge settled on (null before one ran).
    static std::shared_ptr<DeepeningSaveData> LoginProgress();
    static void ResetLoginProgress();
    // The level mode's progress record (null before a login merge settled on one), and dropping
    // the cached records at logout.
    static std::shared_ptr<DeepeningSaveData> GetData() { return LoginProgress(); }
    static void ClearCacheData() { ResetLoginProgress(); }

    // A fresh process's values (tests).
    static void Reset();
};
