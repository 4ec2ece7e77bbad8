// `LocalOfflneProgressionGameplay`: the practice board of the story chapters. It has no rules of its
// own: a two-seat board without coins, the turn always with the local seat, and the player's
// striker actions reported to the running story step through multicast events. The step picks
// the lesson (`currentStory`: 1 move the striker, 2 pocket the one coin), restricts where the
// player may touch (`disableStrikerTouch`, `disableDupeStrikerTouch`) and adds the lesson's coin
// with AddCoinToBoard.
// Depends on match/GameplayHooks.h (the hooks it leaves empty), engine/Event.h and, in the .cpp, the board, its seats and strikers.
//
// Thread safety: main thread only (solver callbacks and story steps).
#pragma once

#include "engine/Event.h"
#include "engine/Math.h"
#include "match/GameplayHooks.h"

class LocalOfflneProgressionGameplay : public GameplayHooks {
  public:
    // ---- Events for the story steps; a slot without listeners is skipped ------------------------
    engine::Event<> onGrab;
    engine::Event<> onRelease;
    engine::Event<> onPlaceStriker;
    engine::Event<> onAim;
    // Lesson 1: released after moving the striker more than 10 board units off the centre.
    engine::Event<> onMovementEnd;
    // Lesson 2: the shot missed; the point is where coin "c2" now lies (board units).
    engine::Event<engine::Vector2> onCoinPocketFailed;
    engine::Event<> onCoinPocketed;

    // 1 = move the striker, 2 = pocket the coin; written by the story steps.
    int currentStory = 1;
    // Smallest and largest striker x since the last grab, board units (lesson 1).
    float minX = 0;
    float maxX = 0;

    // Where the lesson coin starts, board units.
    static constexpr int coinPosX = -200;
    static constexpr int coinPosY = 175;
    // Half-open boxes of board-local points a touch-begin may be refused in: the local striker's
    // holder (while disableStrikerTouch) and the ghost-striker strip (while disableDupeStrikerTouch).
    struct Box {
        float minX, maxX, minY, maxY;
        bool ContainsStrictly(engine::Vector3 p) const { return p.x > minX && p.x < maxX && p.y > minY && p.y < maxY; }
    };
    static constexpr Box kStrikerHolderBox{-175, 175, -228, -128};
    static constexpr Box kDupeStrikerStripBox{-165, 165, -348, -308};

    LocalOfflneProgressionGameplay(Board* board, GAMEPLAY_TYPE type,
                                   CallbackDelegateToScene_OnExitToLobby onExitToLobbyCallback);

    // Puts coin 2 at (coinPosX, coinPosY).
    void AddCoinToBoard();

    // ---- Gameplay overrides (the hooks it leaves empty come from GameplayHooks) ----------------------
    bool IsStrikerMovementEnabled(engine::Vector3 localPt) override;
    void OnInit(CarromPlayer* p1, CarromPlayer* p2, CarromPlayer* p3, CarromPlayer* p4) override;
    void OnBoardCoinReseted() override;
    void OnFinishTurn(CarromPlayer* turnPlayer, bool expiredOnlineTimer) override;
    void OnStateChangeToPlaceStricker(CarromPlayer* turnPlayer) override;
    void OnStateChangeToGrab(CarromPlayer* turnPlayer) override;
    void OnStateChangeToReleaseGrab(CarromPlayer* turnPlayer) override;
    void OnStateChangeToStrickerAim(CarromPlayer* turnPlayer, bool releaseAim) override;
    void OnStrickerMoving(CarromPlayer* turnPlayer) override;
    float GetHolderMinimumAlphaValue(bool) override { return 0.25f; }
    bool IsGameStarted() override { return false; }

  private:
    // The local striker's x in board units, as the solver has it now.
    float LocalStrikerX();
};
