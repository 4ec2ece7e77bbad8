// `PopupDeepeningLevel`: the Deepening level-selection popup. Depends on lobby/PopupBase.h.
//
// Thread safety: main thread only.
#pragma once

#include "lobby/PopupBase.h"

class DeepeningEnergyPopup;

class PopupDeepeningLevel : public PopupBase {
  public:
    // Refreshes built since the popup was made; the first one builds the view.
    int refreshes = 0;
    bool built = false;
    // Its energy popup, when laid out.
    DeepeningEnergyPopup* energyPopup = nullptr;

    // Refreshes the popup (coins, gems, worlds, stars), building it on first use.
    void UpdateView();
};
