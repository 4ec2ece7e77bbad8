// Empty bodies for every hook of `Gameplay` that a mode leaves alone: the first forms of the
// online and level modes derive from this until their rules are built. Depends on
// match/Gameplay.h.
//
// Thread safety: main thread only.
#pragma once

#include "match/Gameplay.h"

class GameplayHooks : public Gameplay {
  public:
    using Gameplay::Gameplay;

    void OnResultGenerated(CarromPlayer*) override {}
    void OnResultGeneratedTimerExpire(CarromPlayer*, std::shared_ptr<const LevelUpInfo>, WINTYPE) override {}
    void OnClientTurnTimerExpiry() override {}
    void OnApplicationBGFG(bool) override {}
    bool IsMultiplayer() override { return false; }
    void OnInit(CarromPlayer*, CarromPlayer*, CarromPlayer*, CarromPlayer*) override {}
    void OnBoardCoinReseted() override {}
    void OnFinishTurn(CarromPlayer*, bool) override {}
    void OnStateChangeToPlaceStricker(CarromPlayer*) override {}
    void OnStateChangeToGrab(CarromPlayer*) override {}
    void OnStrickerShoot(CarromPlayer*) override {}
    void OnStateChangeToReleaseGrab(CarromPlayer*) override {}
    void OnStateChangeToStrickerMove(CarromPlayer*) override {}
    void OnStateChangeToStrickerAim(CarromPlayer*, bool) override {}
    void OnStrickerMoving(CarromPlayer*) override {}
    void OnStrickerAiming(CarromPlayer*, float, float, float) override {}
    void OnFoul(CarromPlayer*, bool) override {}
    void OnQueenCoverFailed(CarromPlayer*) override {}
    void OnQueenCoverSucccess(CarromPlayer*) override {}
    void OnPoketedCoin(CarromPlayer*) override {}
    void OnCoinBackToBoard(CarromPlayer*) override {}
    void OnRestoreCoinsFromCache(std::int64_t) override {}
    void OnExitToLobby() override {}
    float GetHolderMinimumAlphaValue(bool) override { return 1.0f; }
    void OnQueenJustPocketed(CarromPlayer*) override {}
    bool IsGameStarted() override { return true; }
    void OnCoinCollided(const std::string&, const std::string&, std::int32_t) override {}
};
