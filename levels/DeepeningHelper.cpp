// The Deepening mode's shared state. See DeepeningHelper.h.
#include "levels/DeepeningHelper.h"

#include "engine/Log.h"

void DeepeningHelper::UpdateDeepeningEnergy() {
    ++energyUpdateRequests;
    engine::Log::Info("bz-client : Deepening energy update requested");
}

// The login merge's record is held in DeepeningHelperLogin.cpp and is dropped separately, by
// ResetLoginProgress.
void DeepeningHelper::Reset() {
    isGamePaused = false;
    levelToPlay.clear();
    visitToGemStorePending = false;
    visitToCoinStorePending = false;
    energyUpdateRequests = 0;
    // Drops only this reference; a caller still holding the pointer from GetDeepeningClientData
    // keeps its record.
    deepeningLevelUpData.reset();
}
