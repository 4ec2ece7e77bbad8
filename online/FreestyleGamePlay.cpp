// The online freestyle match. See FreestyleGamePlay.h.
#include "online/FreestyleGamePlay.h"

#include "economy/EquipmentConfig.h"
#include "frame/clog.h"
#include "lobby/RibbonText.h"
#include "lobby/Tooltip.h"
#include "match/Board.h"
#include "match/CarromPlayer.h"
#include "match/Coin.h"
#include "match/solver/CarromPlugin.h"

namespace {
using Seat = CarromPlugin::PLAYER_POSITION_ID;
}  // namespace

// Points follow from the coin's number: 0 is the queen, odd is white, other even numbers are
// black, so 3 gives kWhiteValue and 4 gives kBlackValue. Zero is tested before parity because it
// would otherwise count as black. A value of -1 is passed through for the caller to handle.
int FreestyleGamePlay::CoinPoints(std::string_view coinName) {
    const int value = Coin::GetCoinValue(coinName);
    if (value == -1) return -1;
    if (value == 0) return kQueenValue;
    return value % 2 == 1 ? kWhiteValue : kBlackValue;
}

int FreestyleGamePlay::GetFreestyleMaxScore() {
    if (!board) return 0;
    int total = 0;
    for (const auto& [name, coin] : board->coins) {
        if (!coin.get()) continue;
        const int points = CoinPoints(name);
        // Skipped so that an unknown coin does not lower the total by one. Two whites and a black
        // add up to twice kWhiteValue plus kBlackValue.
        if (points == -1) {
            clog::error("Coin Value is -1 !!!");
            continue;
        }
        total += points;
    }
    return total;
}

// The base class handles the reset first; only then do the two seats in play set their maximum
// score again.
void FreestyleGamePlay::OnBoardCoinReseted() {
    OnlineGamePlay::OnBoardCoinReseted();
    for (auto seat : {Seat::PLAYER_SELF, Seat::PLAYER_TOP})
        if (auto* panel = GetCarromPlayer(seat)) panel->SetFreestyleMaxScore();
}

void FreestyleGamePlay::OnHandleStateRibbonMsg(CarromPlayer* turnPlayer, bool) {
    auto* ribbon = RibbonText::instance;
    if (!ribbon) return;
    // Without a turn player the ribbon falls to the opponent's text.
    if (turnPlayer && IsMyTeam(turnPlayer))
        ribbon->ShowRibbon("Your Turn", kGoalText, kRibbonSeconds);
    else
        ribbon->ShowRibbon("Opponents Turn", "", kRibbonSeconds);
}

void FreestyleGamePlay::OnHandleStateTooltip() {
    auto* self = GetCarromPlayer(Seat::PLAYER_SELF);
    if (self && self->tooltip) self->tooltip->ShowToolTip(kGoalText, kTooltipSeconds);
}

// Gives each seat the default puck id and level, and a striker from the server's entry or the
// default. Without a board nothing is set.
void FreestyleGamePlay::SetPlayerEquipment(const std::optional<CarromGameStartContext>& context) {
    if (!board) return;
    auto& equipment = EquipmentConfig::GetInstance();
    const StrikerIdentifier defaultStriker = equipment.GetDefaultStrickerID();
    const PuckIdentifier defaultPuck = equipment.GetDefaultPuckID();
    const std::string puckId = defaultPuck.puckId.value_or("default_puck");
    const std::string defaultStrikerId = defaultStriker.strikerId.value_or("default_striker");
    if (!context) clog::error("SetPlayerEquipment gameStartContext==null, every seat plays the defaults");

    for (auto* seat : board->GetAllCarromPlayers()) {
        const CarromPlayerGameStartContext* entry = nullptr;
        // A seat with no player attached has no pid to look up and plays the defaults.
        if (context && seat->sdkPlayer) {
            auto it = context->playerSpecificInfo.find(seat->sdkPlayer->pid);
            if (it != context->playerSpecificInfo.end()) entry = &it->second;
        }
        StrikerIdentifier striker{defaultStrikerId, defaultStriker.strikerLevel};
        // An entry that names no striker keeps the default id, yet its sizes and physics are still
        // used below.
        if (entry && entry->strikerID && entry->strikerID->strikerId) striker = *entry->strikerID;
        seat->SetMyStrickerPuckIDs(puckId, striker.strikerId.value_or(defaultStrikerId), defaultPuck.puckLevel,
                                   striker.strikerLevel);
        if (entry) {
            seat->strikerSize = entry->strikerSize;
            seat->strikerAimLength = entry->strikerAimLength;
            seat->myStrickerPhysics = entry->strikerPhysics;
            seat->myPuckPhysics = entry->puckPhysics;
        } else {
            // With no entry the physics come from the local equipment configuration, for the ids
            // just chosen; the seat's striker size and aim length stay as they were.
            seat->myPuckPhysics = equipment.GetPuckPhysicsConfig(puckId, defaultPuck.puckLevel);
            seat->myStrickerPhysics =
                equipment.GetStrickerPhysicsConfig(striker.strikerId.value_or(defaultStrikerId), striker.strikerLevel);
            // Logged per seat only when a context exists, as its absence was already logged once
            // above.
            if (context) clog::error("CarromPlayerGameStartContext context == null, overriding with default.");
        }
    }
    // Without a context the board keeps the solver values it already has.
    if (!context) return;
    board->solverVersion = context->solverVersion;
    board->spenitrationdepth = context->spenitrationdepth;
    board->cpenitrationdepth = context->cpenitrationdepth;
    board->simaccelerationfactor = context->simaccelerationfactor;
}
