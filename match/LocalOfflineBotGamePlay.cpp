/*
 * Plays the top seat's turns against the local player. When the striker is to be placed, the turn
 * hook searches the bot's coins against the pockets, keeps the shot with the smallest errorFactor
 * or falls back to the nearest coin, and stores a striker position and a force. Entering
 * DECIDE_TO_SHOOT then queues a script that waits, moves and aims the striker; its last step sets
 * SHOOT, and the next OnUpdate() fires the stored shot and goes to HOLD_BACK. The stored values
 * must therefore be set before the state changes, and the match must outlive its queued steps.
 */
#include "match/LocalOfflineBotGamePlay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "frame/Utils.h"
#include "frame/clog.h"
#include "match/AIAction.h"
#include "match/AIScriptor.h"
#include "match/Board.h"
#include "match/CarromPlayer.h"
#include "match/Coin.h"
#include "match/Stricker.h"
#include "match/solver/CarromPlugin.h"

namespace {

using engine::Vector2;
using engine::Vector3;

// A fraction of the bar's length, not board units: on a bar 200 wide the scan moves 10 at a time.
constexpr float kScanStep = 0.05f;
// The value that no body has: the direct test ignores no coin at the pocket.
constexpr std::int32_t kIgnoreNone = 999;

std::string NumberText(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the length has to come from result.ptr.
    return std::string(buffer, result.ptr);
}

std::string Vector3Text(Vector3 v) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return buffer;
}

// A board-unit value in the solver's fixed point (12 fraction bits), cut toward zero and held to
// what an int32 can carry.
std::int32_t Fixed(float units) {
    // Converting NaN or an infinity to an integer is undefined, so both become 0.
    if (!std::isfinite(units)) return 0;
    const double scaled = std::trunc(static_cast<double>(units) * 4096.0);
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(scaled, lo, hi));
}

// A board-unit value cut to whole units first, then shifted into fixed point; the products are
// taken in 64 bits and held to int32 (the largest shot, 440000 << 12, is near its end).
std::int32_t WholeFixed(float units) {
    if (!std::isfinite(units)) return 0;
    // The fraction is lost before scaling: 1.9 becomes 4096 here, while Fixed(1.9) gives 7782.
    const double whole = std::trunc(static_cast<double>(units));
    // Integer division makes the limits -524288 and 524287, so the product with 4096 always fits
    // an int32.
    constexpr double lo = std::numeric_limits<std::int32_t>::min() / 4096;
    constexpr double hi = std::numeric_limits<std::int32_t>::max() / 4096;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(std::clamp(whole, lo, hi)) * 4096);
}

Vector3 LocalPosition(const engine::Component& c) { return c.gameObject().transform().localPosition(); }

bool Debugging() { return clog::isDebugOn.load(); }

}  // namespace

// ---- Texts ----------------------------------------------------------------------------------------

std::string LocalOfflineBotGamePlay::ClearShotData::ToString() const {
    return "coin : " + (coin ? coin->id : std::string()) + ", strickerPos : " + VectorText(strickerPos) +
           ", holeID : " + std::to_string(holeID) + ", hitPoint : " + VectorText(hitPoint) +
           ", errorFactor : " + NumberText(errorFactor);
}

std::string_view LocalOfflineBotGamePlay::StateName(AISTATE state) {
    switch (state) {
        case AISTATE::DECIDE_TO_SHOOT:
            return "DECIDE_TO_SHOOT";
        case AISTATE::SHOOT:
            return "SHOOT";
        case AISTATE::HOLD_BACK:
            return "HOLD_BACK";
    }
    return "UNKNOWN";
}

std::string LocalOfflineBotGamePlay::VectorText(Vector2 v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "(%.2f, %.2f)", v.x, v.y);
    return buffer;
}

// ---- Construction ---------------------------------------------------------------------------------

LocalOfflineBotGamePlay::LocalOfflineBotGamePlay(Board* boardValue, CallbackDelegateToScene_OnExitToLobby onExitToLobby)
    : LocalOfflineGamePlay(boardValue, GAMEPLAY_TYPE::OFFLINE_BOT, std::move(onExitToLobby)) {}

LocalOfflineBotGamePlay::~LocalOfflineBotGamePlay() {
    // The runner outlives a match only when the scene replaces it; its queued steps must not call
    // into a match that is gone.
    AIScriptor* runner = AIScriptor::instance;
    if (!runner) return;
    // The end callback names this match; a bot that follows installs its own at its first turn.
    runner->aIScriptorEndCallback = nullptr;
    const bool ours = std::any_of(runner->aiActions.begin(), runner->aiActions.end(),
                                  [this](const auto& action) { return action->gameplay == this; });
    if (!ours) return;
    // The end callback is already cleared at this point, so ending the run cannot call back
    // through it into a match being destroyed.
    runner->ForceEndExecution();
    std::erase_if(runner->aiActions, [this](const auto& action) { return action->gameplay == this; });
}

// ---- Turn start -----------------------------------------------------------------------------------

void LocalOfflineBotGamePlay::OnStateChangeToPlaceStricker(CarromPlayer* turnPlayer) {
    clog::log("=========== OnStateChangeToPlaceStricker LocalOfflineBotGamePlay");
    CarromPlayer* bottom = GetCarromPlayer(CarromPlugin::PLAYER_SELF);
    // Only the opponent's turn is planned; the bottom seat's turn leaves the candidates and the
    // bot state untouched.
    if (!turnPlayer || turnPlayer == bottom) return;
    if (AIScriptor* runner = AIScriptor::instance) {
        runner->aIScriptorEndCallback = [this] { HandleScriptorEndCallback(); };
    }
    candidates_.clear();
    CarromPlayer* top = GetCarromPlayer(CarromPlugin::PLAYER_TOP);
    // Tested before any search, because ChooseFallbackShot() dereferences the striker without a
    // check of its own.
    if (!GetPlayerStricker(CarromPlugin::PLAYER_TOP)) {
        // The board reaches this hook only through the striker's view, so this is a view destroyed
        // by hand; the board cannot end a turn without it either, so there is nothing to play.
        clog::warn("The bot's striker is missing: no shot this turn");
        return;
    }
    std::vector<Coin*> own;
    getMyCoinsInBoard(top, own, false);

    // Reused as output slots for each test below; they are read only after a test returns true.
    Vector2 strickerPos;
    Vector2 hitPoint;
    float errorFactor = 0;
    for (Coin* coin : own) {
        clog::log("Check coin " + coin->id);
        for (const auto& [holeID, hole] : board->holes) {
            (void)hole;
            if (doWeHaveClearShot(coin, holeID, strickerPos, hitPoint, errorFactor, 5.0f)) {
                candidates_.push_back({strickerPos, hitPoint, coin, holeID, errorFactor});
            }
        }
    }
    clog::log("NUMBER OF CLEAR SHOTS : " + std::to_string(candidates_.size()));
    // The second pass runs only when the first found nothing, so the two kinds of shot never
    // compete on errorFactor.
    if (candidates_.empty()) {
        for (Coin* coin : own) {
            clog::log("Check coin " + coin->id);
            for (const auto& [holeID, hole] : board->holes) {
                (void)hole;
                if (doWeHaveConnectShot(coin, holeID, strickerPos, hitPoint, errorFactor, 5.0f)) {
                    candidates_.push_back({strickerPos, hitPoint, coin, holeID, errorFactor});
                }
            }
        }
    }

    if (candidates_.empty()) {
        ChooseFallbackShot(own);
    } else {
        // Points into candidates_, which must not grow while this pointer is in use.
        const ClearShotData* best = &candidates_.front();
        for (const ClearShotData& shot : candidates_) {
            // The strict comparison lets the earliest of equals win: with errors 0.2, 0.1 and 0.1
            // the second is played. The order of coins and pockets thus decides ties.
            if (shot.errorFactor < best->errorFactor) best = &shot;
        }
        clog::log("BEST CLEAR SHOT - " + best->ToString());
        decidedStrickerPosToShoot = best->strickerPos;
        // The hit point lies on the far side of the coin as seen from its target, and the shot is
        // aimed from the chosen striker spot toward it.
        DecideForce(best->hitPoint - best->strickerPos);
    }
    // Entering the state is what queues the script, so a bot already in it does not queue a second
    // one. After a shot the state is HOLD_BACK, which lets the next turn through.
    if (botState != AISTATE::DECIDE_TO_SHOOT) SetBotState(AISTATE::DECIDE_TO_SHOOT);
}

// Used when no coin has a playable line. It leaves the striker where it stands and aims at the
// centre of the nearest coin, first among the bot's own and then among all on the board, so the
// turn still produces a shot.
void LocalOfflineBotGamePlay::ChooseFallbackShot(const std::vector<Coin*>& own) {
    const Vector3 strike = LocalPosition(*GetPlayerStricker(CarromPlugin::PLAYER_TOP));
    const auto nearest = [&](const std::vector<Coin*>& coins) -> Coin* {
        Coin* found = nullptr;
        float best = std::numeric_limits<float>::max();
        for (Coin* coin : coins) {
            const float d = Vector3::Distance(LocalPosition(*coin), strike);
            // Strict, so the first of two equally distant coins is kept; an empty list leaves the
            // result null.
            if (d < best) {
                best = d;
                found = coin;
            }
        }
        return found;
    };
    Coin* target = nearest(own);
    if (!target) target = nearest(board->CoinsOnBoard());
    decidedStrickerPosToShoot = strike.xy();
    // With no coin at all, straight across the board (the top seat faces down).
    const Vector2 toward = target ? LocalPosition(*target).xy() - strike.xy() : Vector2(0, -1);
    DecideForce(toward);
    clog::log("NO SHOT FOUND - the bot plays straight at " + (target ? target->id : std::string("the board")));
}

void LocalOfflineBotGamePlay::DecideForce(Vector2 toward) {
    // A vector too short to normalize becomes zero, and so does the force. Otherwise only the
    // direction survives: (3, -4) becomes (0.6, -0.8) before it is scaled.
    const Vector2 d = toward.magnitude() > 0.00001f ? toward.normalized() : Vector2();
    // The solver takes the shot as a velocity or as a force depending on its fire method, and the
    // two need different magnitudes.
    const bool velocity = CarromPlugin::PluginCarrom_getFireMethod(CarromPlugin::PLAYER_TOP) == 1;
    decidedForceToShoot = d * (velocity ? kVelocityShot : kForceShot);
}

// ---- Bot state and script -------------------------------------------------------------------------

void LocalOfflineBotGamePlay::SetBotState(AISTATE state, bool force) {
    // Repeating the current state does nothing unless forced, so a state's entry action runs once
    // per change.
    if (!force && state == botState) return;
    const AISTATE prev = botState;
    // Stored before the hook runs, because the hook reads botState and may itself change it:
    // without a runner, StartScript() moves on to SHOOT from inside this call.
    botState = state;
    OnBotStateChange(prev);
}

void LocalOfflineBotGamePlay::OnBotStateChange(AISTATE prevState) {
    (void)prevState;
    clog::log("Bot state changed to " + std::string(StateName(botState)));
    // SHOOT needs no action here; OnUpdate() polls for it.
    if (botState == AISTATE::DECIDE_TO_SHOOT) StartScript();
}

void LocalOfflineBotGamePlay::StartScript() {
    AIScriptor* runner = AIScriptor::instance;
    if (!runner) {
        // Without a runner there is nobody to move the striker: fire from the chosen spot at once,
        // so the turn still ends.
        clog::warn("No script runner in the scene: the bot fires without moving its striker");
        SetBotState(AISTATE::SHOOT);
        return;
    }
    // The steps are queued in playing order, with the shot last so that the striker has been moved
    // and aimed before it. Each step carries this match as its owner, which is how the destructor
    // finds the ones to remove.
    runner->AddAIScript(std::make_shared<AIScript_Wait>(this, 1.0f));
    runner->AddAIScript(std::make_shared<AIScript_selectStricker>(this));
    runner->AddAIScript(std::make_shared<AIScript_moveStricker>(this, decidedStrickerPosToShoot));
    runner->AddAIScript(std::make_shared<AIScript_Wait>(this, 1.0f));
    runner->AddAIScript(std::make_shared<AIScript_aimtricker>(this));
    // The captured pointer is valid only while the match lives; the destructor drops this step
    // from the queue.
    runner->AddAIScript(std::make_shared<AIScript_Function>(this, [this] { HandlerAI_Function_Shoot(); }));
    runner->BeginExecution();
}

void LocalOfflineBotGamePlay::HandlerAI_Function_Shoot() {
    // A second call while a shot is pending changes nothing. The handler only marks the shot as
    // due and leaves the firing to OnUpdate().
    if (botState == AISTATE::SHOOT) return;
    botState = AISTATE::SHOOT;
    OnBotStateChange(AISTATE::DECIDE_TO_SHOOT);
}

void LocalOfflineBotGamePlay::OnUpdate() {
    LocalOfflineGamePlay::OnUpdate();
    if (botState != AISTATE::SHOOT) return;
    // Position and force go out in whole units: an x of 12.7 is sent as 12 * 4096 = 49152, so the
    // fired shot can differ from the scanned one by less than a unit per axis.
    CarromPlugin::PluginCarrom_remoteFirex(CarromPlugin::PLAYER_TOP, WholeFixed(decidedStrickerPosToShoot.x),
                                           WholeFixed(decidedStrickerPosToShoot.y), WholeFixed(decidedForceToShoot.x),
                                           WholeFixed(decidedForceToShoot.y));
    // Leaving SHOOT in the same frame is what keeps the next update from firing again.
    SetBotState(AISTATE::HOLD_BACK);
}

bool LocalOfflineBotGamePlay::IsStrikerMovementEnabled(Vector3 mousePos) {
    (void)mousePos;
    CarromPlayer* top = GetCarromPlayer(CarromPlugin::PLAYER_TOP);
    // Locks the striker against input while the top seat has the turn; with no top player it stays
    // movable.
    return !(top && top->myTurn);
}

// ---- Search geometry ------------------------------------------------------------------------------

bool LocalOfflineBotGamePlay::doWeHaveClearShot(Coin*, std::int32_t, Vector2&, Vector2&, float&, float) {
    return false;
}

// Looks for a striker spot that sends the coin toward the pocket, and failing that, one that plays
// a blocking coin into it. Each attempt has three stages: find the point to hit, project the line
// of travel back onto the striker's bar, then scan the bar for a free path. The output parameters
// are written only when the result is true.
bool LocalOfflineBotGamePlay::doWeHaveConnectShot(Coin* coin, std::int32_t holeID, Vector2& newStrickerPos,
                                                  Vector2& hitPoint, float& errorFactor, float straightShot) {
    Stricker* stricker = GetPlayerStricker(CarromPlugin::PLAYER_TOP);
    if (!coin || !stricker || !board) return false;
    const auto hole = board->holes.find(holeID);
    if (hole == board->holes.end()) return false;
    const Vector3 target = hole->second;
    const Vector3 strike = LocalPosition(*stricker);

    Vector2 hit;
    Vector3 toCoin;
    std::int32_t value = 0;
    // Also fills value with the coin's solver number, which the scan below accepts as a legitimate
    // first contact.
    if (!getHitPointFor(*coin, target, strike, hit, toCoin, value, kIgnoreNone)) return false;

    float ideal = 0;
    Vector2 pb, start, left, right, bar;
    if (getStrickerPBValue(strike, target, toCoin, ideal, pb, start, left, right, bar, straightShot)) {
        Vector2 found;
        std::int32_t lastHit = -1;
        // The scan begins at start, the ideal spot or the bar point nearest to it, and leaves in
        // lastHit what its final probe ran into.
        if (ScanBar(left, right, start, hit, kDirectScanRadius, value, found, lastHit)) {
            clog::log("WE HAVE CLEAR SHOT");
            // Distance from the ideal crossing to the spot found, as a share of the bar: with a
            // bar 200 wide, an ideal x of 30 and a found x of 50 the error is 0.1. The division is
            // sound because ScanBar() refuses a bar of no length.
            errorFactor = (pb - found).magnitude() / (right - left).magnitude();
            newStrickerPos = found;
            hitPoint = hit;
            return true;
        }
        // Play the blocker nearest the left end of the scan into the coin.
        Coin* blocker = board->GetCoin("c" + std::to_string(lastHit));
        const Vector3 coinAt = LocalPosition(*coin);
        // The same three stages again, with the coin taking the pocket's place as target and the
        // blocker as the body to hit. The coin's own number is passed as the one to ignore, since
        // it naturally occupies that target. Each call overwrites what the next one reads, value
        // included, so the order of the conditions matters.
        if (blocker && getHitPointFor(*blocker, coinAt, strike, hit, toCoin, value, Coin::GetCoinValue(coin->id)) &&
            getStrickerPBValue(strike, coinAt, toCoin, ideal, pb, start, left, right, bar, straightShot) &&
            ScanBar(left, right, start, hit, kBlockerScanRadius, value, found, lastHit)) {
            clog::log("WE HAVE CLEAR SHOT");
            errorFactor = (pb - found).magnitude() / (right - left).magnitude();
            newStrickerPos = found;
            hitPoint = hit;
            return true;
        }
    }
    clog::log("NO CLEAR SHOT FOR --> " + coin->id);
    return false;
}

// Tries spots from start to the right end, then from start to the left end, and returns the first
// that is free. That need not be the nearest: a spot five steps right beats one a single step
// left.
bool LocalOfflineBotGamePlay::ScanBar(Vector2 left, Vector2 right, Vector2 start, Vector2 hitPoint, std::int32_t radius,
                                      std::int32_t accept, Vector2& found, std::int32_t& lastHit) const {
    const float length = (right - left).magnitude();
    if (length <= 0.00001f) return false;
    // The start as a fraction of the bar. On a bar from -100 to 100 a start of 50 gives 0.75, so
    // the probes go 0.75, 0.80 and on toward 1, then 0.70, 0.65 and down toward 0.
    const float m0 = (start - left).magnitude() / length;
    const auto tryAt = [&](float m) {
        const Vector2 c = left + (right - left) * m;
        // Uses Fixed() so the fractions of the probe points survive. Each probe overwrites
        // lastHit, so after a failed scan it holds the last blocker met, not the first.
        lastHit = CarromPlugin::PluginCarrom_checkRayCollision(radius, Fixed(c.x), Fixed(c.y), Fixed(hitPoint.x),
                                                               Fixed(hitPoint.y));
        // A path counts as free when it meets nothing (-1) or meets the body that is meant to be
        // hit.
        if (lastHit != -1 && lastHit != accept) return false;
        found = c;
        return true;
    };
    // Steps counted rather than summed, so no rounding drift decides the last spot.
    for (int k = 0;; ++k) {
        const float m = m0 + kScanStep * static_cast<float>(k);
        if (m > 1) break;
        if (tryAt(m)) return true;
    }
    // Begins at 1 because the start itself was the first probe of the loop above.
    for (int k = 1;; ++k) {
        const float m = m0 - kScanStep * static_cast<float>(k);
        if (m < 0) break;
        if (tryAt(m)) return true;
    }
    return false;
}

// Works out where the striker should meet the coin so that it heads for target. It fails when the
// target lies on the other side of the striker's row or when another body would be in the way
// there.
bool LocalOfflineBotGamePlay::getHitPointFor(const Coin& coin, Vector3 target, Vector3 strike, Vector2& hitPoint,
                                             Vector3& target_to_coin, std::int32_t& coinValue,
                                             std::int32_t ignoreIntersectionForCoin) {
    const Vector3 at = LocalPosition(coin);
    const float dy = at.y - strike.y;
    const float ty = target.y - strike.y;
    // Coin and target must lie the same way from the striker: with the striker at y 150, a coin at
    // 50 and a target at 180 are rejected. A difference of exactly 0 passes.
    if ((dy > 0 && ty < 0) || (dy < 0 && ty > 0)) return false;

    coinValue = Coin::GetCoinValue(coin.id);
    // Asks the solver what the coin would touch if it stood at the target; -1 means the place is
    // free.
    const std::int32_t occupant =
        CarromPlugin::PluginCarrom_checkCollision(coinValue, WholeFixed(target.x), WholeFixed(target.y));
    if (occupant != -1 && occupant != ignoreIntersectionForCoin) return false;

    // Runs from the target to the coin, so going further along it reaches the coin's far side,
    // where a push drives it toward the target.
    target_to_coin = at - target;
    const Vector2 u = target_to_coin.xy().magnitude() > 0.00001f ? target_to_coin.xy().normalized() : Vector2();
    // A coin less than 19 units from the striker's row gets the larger offset. Otherwise, with the
    // target at (0, 0) and the coin at (30, 40), the direction is (0.6, 0.8) and the hit point
    // (40.8, 54.4).
    const float offset = std::fabs(dy) < 19.0f ? 32.0f : 18.0f;
    hitPoint = at.xy() + u * offset;
    if (Debugging()) clog::debug("hit_point " + VectorText(hitPoint));
    return true;
}

// Extends the line from target through the coin until it crosses the striker's row. pb is that
// ideal crossing even when it falls outside the bar, while strickerPosInValidRange is a spot on
// the bar. The margins and the range position are set only on success.
bool LocalOfflineBotGamePlay::getStrickerPBValue(Vector3 strike, Vector3 target, Vector3 target_to_coin,
                                                 float& errorFactor, Vector2& pb, Vector2& strickerPosInValidRange,
                                                 Vector2& validLeftMargin, Vector2& validRightMargin,
                                                 Vector2& leftToRight, float straightShot) {
    (void)straightShot;
    // The solver reports the margins in fixed point; dividing by 4096 brings them to the board
    // units used for positions here.
    const float lx = static_cast<float>(CarromPlugin::PluginCarrom_getStrickerBarMarginLeftX()) / 4096.0f;
    const float rx = static_cast<float>(CarromPlugin::PluginCarrom_getStrickerBarMarginRightX()) / 4096.0f;
    float diag = 0;
    if (board) {
        const auto p0 = board->holes.find(0);
        const auto p3 = board->holes.find(3);
        if (p0 != board->holes.end() && p3 != board->holes.end()) diag = Vector3::Distance(p0->second, p3->second);
    }
    const Vector2 dir = target_to_coin.xy().magnitude() > 0.00001f ? target_to_coin.xy().normalized() : Vector2();
    const Vector2 lineStart = target.xy();
    // The length is taken from the distance between pockets 0 and 3. If either is missing it is 0
    // and the line shrinks to a point.
    const Vector2 lineEnd = lineStart + dir * (4.0f * diag);
    if (Debugging()) {
        clog::debug("line segment --> lineStart : " + VectorText(lineStart) + ", lineEnd :" + VectorText(lineEnd) +
                    ", maxDiagonalDistance :" + NumberText(diag));
    }

    const Vector2 barLeft(lx, strike.y);
    const Vector2 barRight(rx, strike.y);
    Vector2 pa;
    float ua = 0;
    float ub = 0;
    pb = Vector2();
    // A line parallel to the bar never meets it: such a line would otherwise read as a perfect
    // shot from the board's centre.
    if (!Utils::twoLineSegmentIntersection(lineStart, lineEnd, barLeft, barRight, pa, pb, ua, ub)) return false;
    if (Debugging()) {
        clog::debug("t0 --> target :" + Vector3Text(target) + ", pa :" + VectorText(pa) + ", pb : " + VectorText(pb) +
                    ", ua : " + NumberText(ua) + ", ub : " + NumberText(ub));
    }

    leftToRight = Vector2(rx - lx, 0);
    // ub tells where on the bar the crossing lies, with 0 and 1 as its ends; both ends still count
    // as on the bar.
    if (ub >= 0 && ub <= 1) {
        errorFactor = 0;
        strickerPosInValidRange = pb;
    } else {
        strickerPosInValidRange = Utils::closestPointOnLine(pb, barLeft, barRight);
        // The overshoot as a share of the bar: a crossing at 150 whose nearest bar point is 100,
        // on a bar 200 wide, gives 0.25.
        errorFactor = (pb - strickerPosInValidRange).magnitude() / leftToRight.magnitude();
    }
    validLeftMargin = barLeft;
    validRightMargin = barRight;
    return true;
}
