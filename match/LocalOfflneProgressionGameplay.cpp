/*
 * Runs a practice board on which the local seat is the one that plays and the running story step
 * decides what happens next. The constructor sets up an empty board, `OnInit` and
 * `OnBoardCoinReseted` prepare the seats and give the turn to the local one, and the solver's
 * state callbacks are then turned into events. `currentStory` selects which callbacks matter: in
 * lesson 1 the striker's x range is gathered from grab to release, in lesson 2 the pocketed list
 * is judged at the end of the turn. A step must therefore set `currentStory` before the player
 * grabs or shoots.
 */
#include "match/LocalOfflneProgressionGameplay.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/RibbonText.h"
#include "match/Board.h"
#include "match/CarromPlayer.h"
#include "match/Coin.h"
#include "match/Stricker.h"
#include "match/solver/CarromPlugin.h"

namespace {
constexpr std::int32_t kUnit = 4096;

Stricker* StrikerNamed(Board* board, const std::string& name) {
    if (!board) return nullptr;
    auto it = board->strickers.find(name);
    return it == board->strickers.end() ? nullptr : it->second.get();
}

// Gives a seat a fresh start without a platform player. `local` decides turn, ownership and coin
// type together, so exactly one of the two seats should get true.
void SetUpSeat(CarromPlayer* seat, int order, const char* name, bool local) {
    if (!seat) return;
    seat->playerPlayOrder = order;
    seat->SetSDKPlayer(std::nullopt);
    seat->SetPlayerName(name);
    seat->ShowHideXP(false);
    seat->SetMyTurn(local);
    seat->SetSelf(local);
    seat->SetMyCoinType(local);
    seat->HideRedCoin();
    seat->SetScore(0);
    seat->SetTimerValue(0);
}

// Reads the anchored position when the coin has a rect transform, else the x and y of its local
// position.
engine::Vector2 ViewPosition(const Coin& coin) {
    if (auto* rect = coin.gameObject().rectTransform()) return rect->anchoredPosition();
    return coin.gameObject().transform().localPosition().xy();
}
}  // namespace

LocalOfflneProgressionGameplay::LocalOfflneProgressionGameplay(Board* boardValue, GAMEPLAY_TYPE type,
                                                               CallbackDelegateToScene_OnExitToLobby callback)
    : GameplayHooks(boardValue, type, std::move(callback)) {
    currentStory = 1;
    if (board) board->DisableCarromPlayers();
    // Formation 0: the lessons add their own coin.
    PreInitGamePlay(FORMATION::FORMATION_PG_1, 0);
    Globals::gameCount += 1;
}

// The solver takes fixed point, so the start (-200, 175) is passed as (-819200, 716800).
void LocalOfflneProgressionGameplay::AddCoinToBoard() {
    CarromPlugin::PluginCarrom_addCoinToBoardWithPosx(2, coinPosX * kUnit, coinPosY * kUnit);
}

// Each box refuses touches just while its own flag is set. The edges count as outside: a touch at
// x = 175 passes the holder box, one at x = 174 inside its y range does not.
bool LocalOfflneProgressionGameplay::IsStrikerMovementEnabled(engine::Vector3 localPt) {
    if (disableStrikerTouch && kStrikerHolderBox.ContainsStrictly(localPt)) return false;
    if (disableDupeStrikerTouch && kDupeStrikerStripBox.ContainsStrictly(localPt)) return false;
    return true;
}

void LocalOfflneProgressionGameplay::OnInit(CarromPlayer*, CarromPlayer*, CarromPlayer*, CarromPlayer*) {
    clog::log("+++++++++++++ GAMEPLAY - LOCAL_PROGRESSION +++++++++++++", clog::LEVEL::LEVEL3);
    if (Stricker* top = StrikerNamed(board, "O")) top->hideStricker();
    SetUpSeat(GetCarromPlayer(CarromPlugin::PLAYER_SELF), 1, "Player1", true);
    SetUpSeat(GetCarromPlayer(CarromPlugin::PLAYER_TOP), 2, "Player2", false);
}

void LocalOfflneProgressionGameplay::OnBoardCoinReseted() {
    CarromPlayer* self = GetCarromPlayer(CarromPlugin::PLAYER_SELF);
    if (board && self) {
        self->SetMyTurn(true);
        self->SetSelf(true);
        if (CarromPlayer* top = GetCarromPlayer(CarromPlugin::PLAYER_TOP)) {
            top->SetMyTurn(false);
            top->SetSelf(false);
        }
        if (auto* ribbon = RibbonText::instance) ribbon->closeGraphiti();
        for (auto& [name, ref] : board->strickers) {
            if (Stricker* s = ref.get()) s->hideAllDecorations();
        }
        board->ShowHideOpponentStrickerHolder(false);
    }
    // Requested after the seats' flags are set, and also when the board or the local seat is
    // absent.
    CarromPlugin::PluginCarrom_tryTurnForPlayer(CarromPlugin::PLAYER_SELF, true);
    if (Stricker* top = GetPlayerStricker(CarromPlugin::PLAYER_TOP)) top->hideStricker();
}

// Turns the solver's fixed point into board units, 40960 giving 10. An empty answer reads as 0,
// the centre.
float LocalOfflneProgressionGameplay::LocalStrikerX() {
    const auto values = getStrickerPosAndForceOrVelx(CarromPlugin::PLAYER_SELF);
    return values.empty() ? 0.0f : static_cast<float>(values[0]) / kUnit;
}

void LocalOfflneProgressionGameplay::OnStateChangeToPlaceStricker(CarromPlayer*) { onPlaceStriker.Invoke(); }

void LocalOfflneProgressionGameplay::OnStateChangeToGrab(CarromPlayer*) {
    onGrab.Invoke();
    if (currentStory == 1) {
        // Both ends start at the grab position, so the range of an earlier grab cannot count
        // towards this one.
        minX = maxX = LocalStrikerX();
    }
}

void LocalOfflneProgressionGameplay::OnStrickerMoving(CarromPlayer*) {
    if (currentStory != 1) return;
    const float x = LocalStrikerX();
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
}

void LocalOfflneProgressionGameplay::OnStateChangeToReleaseGrab(CarromPlayer*) {
    if (currentStory == 2) {
        onRelease.Invoke();
    } else if (currentStory == 1) {
        // Tests the extremes and not the release point: dragging from 0 to -14 and back to 3
        // leaves minX = -14 and ends the movement lesson, while a range of -4 to 8 is reported as
        // a plain release.
        if (std::fabs(minX) > 10 || std::fabs(maxX) > 10) {
            onMovementEnd.Invoke();
        } else {
            onRelease.Invoke();
        }
    }
}

void LocalOfflneProgressionGameplay::OnStateChangeToStrickerAim(CarromPlayer*, bool) { onAim.Invoke(); }

void LocalOfflneProgressionGameplay::OnFinishTurn(CarromPlayer*, bool) {
    if (currentStory != 2 || !board) return;
    // Counted over the shot's pocketed list, strikers included; a view that has finished its
    // pocketing still counts as a body of the shot.
    const std::size_t bodies = board->pocketedCoins.size();
    // The board holds one coin, so two bodies mean coin and striker fell together, which passes
    // the lesson. A lone body passes unless it is "P"; an empty list is a miss.
    bool success = bodies == 2;
    if (bodies == 1) {
        const Ball* only = board->pocketedCoins.front().get();
        success = !only || only->id != "P";
    }
    if (success) {
        onCoinPocketed.Invoke();
        return;
    }
    // Without the coin's view the point cannot equal the start, so the step puts the coin back.
    engine::Vector2 where{0, 0};
    if (Coin* coin = board->GetCoin("c2")) {
        where = ViewPosition(*coin);
    } else {
        clog::warn("Lesson coin c2 has no view at the turn end");
    }
    // Listeners get the coin's position before the next turn is requested, so a step can put the
    // coin back first. On success no turn is requested here.
    onCoinPocketFailed.Invoke(where);
    CarromPlugin::PluginCarrom_tryTurnForPlayer(CarromPlugin::PLAYER_SELF, true);
}
