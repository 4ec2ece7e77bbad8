/*
 * Sets up a Deepening match on the shared gameplay base, answers restitution lookups by id and
 * counts forfeits until the level has ended.
 */
#include "levels/LocalOfflineDeepeningGameplay.h"


LocalOfflineDeepeningGameplay::LocalOfflineDeepeningGameplay(Board* boardValue, DeepeningBoard* deepening,
                                                             GAMEPLAY_TYPE type,
                                                             CallbackDelegateToScene_OnExitToLobby callback)
    : GameplayHooks(boardValue, type, std::move(callback)), deepeningBoard(deepening) {
    PreInitGamePlay(FORMATION::FORMATION_PG_1, 20);
}

int LocalOfflineDeepeningGameplay::GetRestitution(int id) const {
    // Both ends are accepted, 100 and 299; an entry stored under another id is never returned.
    if (id < 100 || id > 299) return -1;
    auto it = restitutions.find(id);
    return it == restitutions.end() ? -1 : it->second;
}

void LocalOfflineDeepeningGameplay::OnLevelForfeit() {
    if (levelEnded) return;
    // The level's "game_end" row joins with the level rules.
    ++forfeits;
}
