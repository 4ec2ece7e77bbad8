// `LocalOfflineLuckyShotGameplay`: the Lucky Shot match. So far its first form; the shots and the
// target come later. Depends on match/GameplayHooks.h.
//
// Thread safety: main thread only.
#pragma once

#include "match/GameplayHooks.h"

class LuckyShotBoard;

class LocalOfflineLuckyShotGameplay : public GameplayHooks {
  public:
    LocalOfflineLuckyShotGameplay(Board* board, LuckyShotBoard* luckyShotBoard, GAMEPLAY_TYPE type,
                                  CallbackDelegateToScene_OnExitToLobby onExitToLobbyCallback)
        : GameplayHooks(board, type, std::move(onExitToLobbyCallback)), luckyShotBoard(luckyShotBoard) {
        PreInitGamePlay(FORMATION::FORMATION_PG_1, 0);
    }

    LuckyShotBoard* luckyShotBoard = nullptr;
};
