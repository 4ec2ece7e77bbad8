// `ClientChestManager`: the lobby's chest slots (static `instance`, null outside the lobby). The
// lobby scene calls UpdateView when it starts and whenever it refreshes its view.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

class ClientChestManager : public engine::Component {
  public:
    static inline ClientChestManager* instance = nullptr;

    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

    // Rebuilds the slots from the chests of the current player record.
    void UpdateView();
};
