// Placeholder until the first-time tutorial arrives: `FtueHandler`, the scene's tutorial handler
// (absent outside the lobby), with the one call the deep-link handler makes.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Object.h"

class FtueHandler : public engine::Component {
  public:
    static inline engine::Ref<FtueHandler> instance;
    bool isAnyFtueRunning = false;
    // Forgets the running step; nothing when none runs.
    void CancelCurrentFtue() { isAnyFtueRunning = false; }

  protected:
    void Awake() override { instance = this; }
};
