// `LocalOfflineBotGamePlay`: the offline match against the computer. The classic rules of
// LocalOfflineGamePlay; the human plays the bottom seat (white), the bot the top seat (black).
// When the top striker is placed for a turn the bot looks, over its coins (the queen among them)
// and the pockets, for the straightest shot whose path is free: the striker spot on its bar where
// the line from the pocket through the coin meets the bar, scanned along the bar for a spot from
// which a ray reaches the coin; failing that, a coin blocking the way is played into the coin.
// It then plays the shot as a player would, through the scene's script runner (wait, take the
// striker, drag it, wait, tap it), and fires on the next frame through the solver's remote fire.
// With no shot at all it fires straight at its nearest coin, so its turn always ends.
// Depends on match/LocalOfflineGamePlay.h; in the .cpp the board, the coin and striker views, the
// script runner (match/AIScriptor.h), frame/Utils.h for the line geometry and the solver.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "match/LocalOfflineGamePlay.h"

class LocalOfflineBotGamePlay : public LocalOfflineGamePlay {
  public:
    enum class AISTATE : std::int32_t { DECIDE_TO_SHOOT = 0, SHOOT = 1, HOLD_BACK = 2 };

    // One candidate shot. errorFactor: 0 when the striker sits on the straight line through the
    // coin and the pocket, more the further off it is, in lengths of the striker bar.
    struct ClearShotData {
        engine::Vector2 strickerPos;
        // Where the striker's centre must reach.
        engine::Vector2 hitPoint;
        Coin* coin = nullptr;
        std::int32_t holeID = 0;
        float errorFactor = 0;

        // "coin : c4, strickerPos : (1.00, 178.00), holeID : 2, hitPoint : (...), errorFactor : 0"
        std::string ToString() const;
    };

    // Board units; kept for reference, the search uses its own radii.
    static constexpr float STRICKER_RADIUS = 19.0f;
    static constexpr float COIN_RADIUS = 14.0f;
    // The solver's swept radii of the two ray scans (22 and 19 board units in fixed point).
    static constexpr std::int32_t kDirectScanRadius = 0x16000;
    static constexpr std::int32_t kBlockerScanRadius = 0x13000;
    // Force lengths of the chosen shot: for the velocity fire method (1), else a force.
    static constexpr float kVelocityShot = 900.0f;
    static constexpr float kForceShot = 440000.0f;

    // ---- Fields, in declaration order --------------------------------------------------------
    AISTATE botState = AISTATE::HOLD_BACK;
    engine::Vector2 decidedStrickerPosToShoot;
    engine::Vector2 decidedForceToShoot;

    LocalOfflineBotGamePlay(Board* board, CallbackDelegateToScene_OnExitToLobby onExitToLobby);
    // Drops a script of this match that is still queued in the runner.
    ~LocalOfflineBotGamePlay() override;

    static std::string_view StateName(AISTATE state);
    // "(x.xx, y.yy)", as the bot's log lines write points.
    static std::string VectorText(engine::Vector2 v);

    // ---- Hooks ---------------------------------------------------------------------------------
    // The shot search at the top seat's turn start (the turn highlight and sound of the classic
    // match are not used here).
    void OnStateChangeToPlaceStricker(CarromPlayer* turnPlayer) override;
    // The classic frame step, then the fire of a chosen shot.
    void OnUpdate() override;
    // The human's finger moves nothing while the bot has the turn.
    bool IsStrikerMovementEnabled(engine::Vector3 mousePos) override;

    void SetBotState(AISTATE state, bool force = false);
    void OnBotStateChange(AISTATE prevState);
    // The script's last step.
    void HandlerAI_Function_Shoot();
    void HandleScriptorEndCallback() {}

    // ---- Search geometry (board-local, board units) ---------------------------------------------
    // Accepts nothing: every shot comes from the connect test.
    bool doWeHaveClearShot(Coin* coin, std::int32_t holeID, engine::Vector2& newStrickerPos, engine::Vector2& hitPoint,
                           float& errorFactor, float straightShot);
    // A striker spot and hit point that play the coin into the pocket, directly or through a
    // blocker; false when there is none.
    bool doWeHaveConnectShot(Coin* coin, std::int32_t holeID, engine::Vector2& newStrickerPos,
                             engine::Vector2& hitPoint, float& errorFactor, float straightShot);
    // Where the striker's centre must hit the coin to send it toward target: 32 units behind it
    // when the coin lies within 19 units of the striker's line, else 18. False when the coin and
    // target lie on opposite sides of that line, or another body occupies the target.
    bool getHitPointFor(const Coin& coin, engine::Vector3 target, engine::Vector3 strike, engine::Vector2& hitPoint,
                        engine::Vector3& target_to_coin, std::int32_t& coinValue,
                        std::int32_t ignoreIntersectionForCoin);
    // Where the line from target through the coin meets the striker bar (pb), that point held to
    // the bar, the bar's ends and its vector. False when the line runs parallel to the bar: it
    // meets it nowhere, so there is no shot along it.
    bool getStrickerPBValue(engine::Vector3 strike, engine::Vector3 target, engine::Vector3 target_to_coin,
                            float& errorFactor, engine::Vector2& pb, engine::Vector2& strickerPosInValidRange,
                            engine::Vector2& validLeftMargin, engine::Vector2& validRightMargin,
                            engine::Vector2& leftToRight, float straightShot);

    // The candidate shots of the last turn start, in the order they were found.
    const std::vector<ClearShotData>& LastCandidates() const { return candidates_; }

  private:
    // The bar scans of one shot line: from the start spot toward the right end, then from just
    // below it toward the left end, in steps of 0.05 of the bar. Answers the first spot whose ray
    // meets nothing or only `accept`; `lastHit` is what the last ray met.
    bool ScanBar(engine::Vector2 left, engine::Vector2 right, engine::Vector2 start, engine::Vector2 hitPoint,
                 std::int32_t radius, std::int32_t accept, engine::Vector2& found, std::int32_t& lastHit) const;
    // With no shot found: straight at the nearest own coin, else the nearest coin, else ahead.
    void ChooseFallbackShot(const std::vector<Coin*>& own);
    void DecideForce(engine::Vector2 toward);
    void StartScript();

    std::vector<ClearShotData> candidates_;
};
