// Placeholder until the level mode's helper arrives: `DeepeningHelper` with the login merge of
// the player's Deepening progress. Depends on levels/DeepeningSaveData.h and engine/Task.h.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "engine/Task.h"
#include "levels/DeepeningSaveData.h"

class DeepeningHelper {
  public:
    // Merges the unsynced local progress with the server's copy (may be absent); see
    // DeepeningHelperLogin.cpp.
    static engine::Task<bool> CompareCloudAndLocalSavedData(std::shared_ptr<DeepeningSaveData> cloudData);
    // The progress record the last login merge settled on (null before one ran).
    static std::shared_ptr<DeepeningSaveData> LoginProgress();
    static void ResetLoginProgress();
};
