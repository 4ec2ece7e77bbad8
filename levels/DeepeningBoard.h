// `DeepeningBoard`: the Deepening board component of the game scene. So far its first form: the
// score panel and board root other parts reach, and the pause. Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

class DeepeningScorePanel;

class DeepeningBoard : public engine::Component {
  public:
    DeepeningScorePanel* deepeningScorePanel = nullptr;
    // Hidden when the player goes to level selection.
    engine::GameObject* boardRoot = nullptr;
    // A level is running (set by the level mode).
    bool levelRunning = false;

    // While a level runs and no level popup is open: shows the pause menu and pauses the level.
    void PauseGame();
};
