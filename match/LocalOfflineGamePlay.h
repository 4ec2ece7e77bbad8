// `LocalOfflineGamePlay`: the classic match of two players on one phone (bottom seat "Player 1",
// white; top seat "Player 2", black), and the base of the offline bot and Rush modes, which keep
// what they do not replace. At the end of every shot it applies the classic rules: striker foul,
// the queen and its cover, the last-coin rule, the penalty, coins granted to a seat and coins
// returned to the board, and the winner; then hands the turn over or announces the result.
// The queen held while its cover is pending, and every flying coin view, are held by engine::Ref:
// those views destroy themselves at the end of their flights, and a later look must see them gone.
// Depends on match/Gameplay.h; in the .cpp the board, seats and coin views, the lobby's ribbon,
// tooltip and debug popup, the online result popup and the frame's sounds and statistics.
//
// Thread safety: main thread only; everything runs inside the solver's callbacks or the frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "match/Coin.h"
#include "match/Gameplay.h"

class LocalOfflineGamePlay : public Gameplay {
  public:
    // What one shot evaluation decided, kept for the analytics rows and for tests.
    struct ShotOutcome {
        bool strikerFoul = false;
        bool foul = false;
        bool keepTurn = false;
        bool turnPlayerWin = false;
        bool opponentPlayerWin = false;
        // Body names, in the order they were handled.
        std::vector<std::string> granted;
        std::vector<std::string> returned;
        // The collected coin taken back as the penalty; empty when there was none.
        std::string penalty;
        int playerCount = 0;
        int opponentCount = 0;
    };

    // ---- Fields, in declaration order ------------------------------------------------------
    // The queen the turn seat pocketed and must still cover; reads as empty once its view is gone.
    engine::Ref<Coin> waitingRed;
    std::int32_t turnCounter = 0;
    bool isFirstTurn = true;
    std::string roomId;

    // The last evaluation (tests and subclasses read it).
    ShotOutcome lastOutcome;

    // Resets the solver, lays out the board with all 19 coins, sets the seats' avatars and level
    // and sends the screen-visit statistic.
    LocalOfflineGamePlay(Board* board, GAMEPLAY_TYPE type, CallbackDelegateToScene_OnExitToLobby onExitToLobby);
    ~LocalOfflineGamePlay() override;

    // The top seat for the bottom seat, else the bottom seat.
    CarromPlayer* GetOtherCarromPlayer(const CarromPlayer* checkPlayer) const;
    // Applies the rules to the shot whose bodies the board's pocketed list holds; answers whether
    // the turn seat keeps the turn.
    virtual bool EvaluatePoints(CarromPlayer* turnPlayer, bool& turnPlayerWin, bool& opponentPlayerWin);

    // The two answers of the result popup.
    virtual bool OnPlayAgain(bool rematch, bool playNext);
    virtual void OnExitFromResult();

    // ---- Hooks of Gameplay, in slot order ---------------------------------------------------
    void OnUpdate() override;
    void OnResultGenerated(CarromPlayer* winnerPlayer) override;
    void OnResultGeneratedTimerExpire(CarromPlayer* winnerPlayer, std::shared_ptr<const LevelUpInfo> levelUp,
                                      WINTYPE type) override;
    void OnClientTurnTimerExpiry() override;
    void OnApplicationBGFG(bool isBg) override;
    bool IsMultiplayer() override;
    void OnInit(CarromPlayer* p1, CarromPlayer* p2, CarromPlayer* p3, CarromPlayer* p4) override;
    void OnBoardCoinReseted() override;
    void OnFinishTurn(CarromPlayer* turnPlayer, bool expiredOnlineTimer) override;
    void OnStateChangeToPlaceStricker(CarromPlayer* turnPlayer) override;
    void OnStateChangeToGrab(CarromPlayer* turnPlayer) override;
    void OnStrickerShoot(CarromPlayer* turnPlayer) override;
    void OnStateChangeToReleaseGrab(CarromPlayer* turnPlayer) override;
    void OnStateChangeToStrickerMove(CarromPlayer* turnPlayer) override;
    void OnStateChangeToStrickerAim(CarromPlayer* turnPlayer, bool releaseAim) override;
    void OnStrickerMoving(CarromPlayer* turnPlayer) override;
    void OnStrickerAiming(CarromPlayer* turnPlayer, float angle, float powerScale, float powerLength) override;
    void OnFoul(CarromPlayer* turnPlayer, bool isStrikerFoul) override;
    void OnQueenCoverFailed(CarromPlayer* turnPlayer) override;
    void OnQueenCoverSucccess(CarromPlayer* turnPlayer) override;
    void OnPoketedCoin(CarromPlayer* turnPlayer) override;
    void OnCoinBackToBoard(CarromPlayer* turnPlayer) override;
    void OnRestoreCoinsFromCache(std::int64_t checksum) override;
    void OnExitToLobby() override;
    float GetHolderMinimumAlphaValue(bool self) override;
    void OnQueenJustPocketed(CarromPlayer* turnPlayer) override;
    // A two-seat offline game has no waiting phase: it counts as started once the board was laid
    // out for it (the question only matters to layouts these modes do not use).
    bool IsGameStarted() override;
    void OnCoinCollided(const std::string& rbName, const std::string& colliders, std::int32_t flag) override;

  protected:
    // Shows a tooltip on a seat's panel, when it has one.
    static void ShowSeatTooltip(CarromPlayer* seat, const std::string& text, float seconds);
    // Shows the centre ribbon, when the scene has one.
    static void ShowRibbon(const std::string& text, const std::string& second, float seconds);

  private:
    // Flies a coin to its owner's icon; the score rises when it lands.
    void GrantCoin(CarromPlayer* turnPlayer, Coin& coin, int& playerCount, int& opponentCount);
    // Puts a pocketed coin back through the solver and flies its old view to the fresh one.
    void ReturnCoin(Coin& coin);
    void SendShotStats(const CarromPlayer* turnPlayer, const ShotOutcome& outcome, bool queenRuleFoulTurn,
                       bool queenRuleFoulOther) const;
};
