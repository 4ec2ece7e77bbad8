// `LocalOfflineDeepeningGameplay`: the Deepening level match. So far its first form: the queries
// the board and the exit dialog reach; the level rules come later. Depends on
// match/GameplayHooks.h.
//
// Thread safety: main thread only.
#pragma once

#include <map>
#include <string>

#include "match/GameplayHooks.h"

class DeepeningBoard;

class LocalOfflineDeepeningGameplay : public GameplayHooks {
  public:
    LocalOfflineDeepeningGameplay(Board* board, DeepeningBoard* deepeningBoard, GAMEPLAY_TYPE type,
                                  CallbackDelegateToScene_OnExitToLobby onExitToLobbyCallback);

    DeepeningBoard* deepeningBoard = nullptr;
    // The running level's board: its score-calculation type and the restitutions of its obstacles
    // (ids 100 to 199) and custom walls (200 to 299), fixed point.
    std::string levelType;
    std::map<int, int> restitutions;
    bool levelEnded = false;
    // Forfeits reported (one "game_end" row each).
    int forfeits = 0;

    std::string GetCurrntLevelType() const { return levelType; }
    // -1 for an id outside 100..299 or one no obstacle or wall has.
    int GetRestitution(int id) const;
    // Unless the level already ended, reports a forfeited level.
    void OnLevelForfeit();
};
