// `DeepeningEnergyPopup`: the Deepening energy popup of the level map (reached as
// `PopupDeepeningLevel.energyPopup`). So far what a rewarded energy ad needs of it: after the
// backend granted the ad's energy, it asks for the updated energy ("getUpdatedDeepeningEnergy").
// Depends on lobby/PopupBase.h and engine/Task.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "engine/Task.h"
#include "lobby/PopupBase.h"

class DeepeningEnergyPopup : public PopupBase {
  public:
    // Requests of the updated energy answered so far (with a reply).
    std::int32_t energyUpdates = 0;

    void OnAdWatchedSuccess();

  private:
    engine::Task<void> UpdateEnergy();
};
