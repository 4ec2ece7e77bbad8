// `GameSessionController`: the game scene's keeper of two start times, the running level's and the
// whole run's, which the Rush and level modes and the exit dialog turn into whole seconds for
// their statistics. When the app quits during Rush it sends the run's "game_end" row.
// Depends on engine/Component.h; in the .cpp the engine clock, the game scene's selection, the Rush
// mode's final level and room id and the frame's statistics.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

class GameSessionController : public engine::Component {
  public:
    // Engine time in seconds (the game clock) when the level and the run began.
    static inline float startTime = 0;
    static inline float gameModeStartTime = 0;

    static void startLevelTimer();
    static void startGameModeTimer();
    // Whole seconds (truncated) since those times.
    static int getLevelTimer();
    static int getModeTimer();

    void OnApplicationQuit() override;
};
