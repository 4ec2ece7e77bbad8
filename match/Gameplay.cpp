/*
 * Runs what the modes of a match have in common: turn clock, pocket streaks, equipment, result and
 * exit. Events come in through wrappers that do any shared sound, vibration or state work and then
 * call an On method for the mode's own part. OnUpdate either advances the turn clock or, once
 * ResultGenerated has stored a result, waits out a delay and hands it over. The newest match is
 * reachable through a static pointer, and coin and player queries go to the board, giving an empty
 * answer without one. ExitToLobby must come last, since the match may be gone when it returns.
 */
#include "match/Gameplay.h"

#include <array>
#include <charconv>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Dropdown.h"
#include "frame/AudioController.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "frame/clog.h"
#include "levels/DeepeningHelper.h"
#include "levels/LocalOfflineDeepeningGameplay.h"
#include "lobby/PopupController.h"
#include "lobby/PopupGeneric.h"
#include "levels/PopupDeepeningLevel.h"
#include "lobby/RibbonText.h"
#include "match/Board.h"
#include "match/CarromPlayer.h"
#include "match/Coin.h"
#include "match/GameSessionController.h"
#include "match/LocalOfflineDevilGamePlay.h"
#include "match/Stricker.h"
#include "match/gameScene.h"
#include "match/solver/CarromPlugin.h"
#include "economy/CarromPlayerEquipment.h"
#include "economy/EquipmentConfig.h"
#include "online/OnlineGamePlay.h"
#include "online/PopupResult.h"
#include "online/PopupRoomJoin.h"
#include "online/RoomCard.h"
#include "realtime/MiniGame.h"

using T = Gameplay::GAMEPLAY_TYPE;

namespace {
AudioController* Audio() { return AudioController::gameAudioController; }

// Partners in a four-player match share this value: play orders 0 and 2 give 0, orders 1 and 3
// give 1.
int SeatParity(const CarromPlayer* player) { return player->playerPlayOrder % 2; }
}  // namespace

// The enum's numeric value indexes the table, so the table order must follow the enum's. A value
// outside it is returned as its decimal text, so -1 becomes "-1".
std::string Gameplay::TypeName(GAMEPLAY_TYPE type) {
    static constexpr std::array<std::string_view, 13> kNames = {
        "OFFLINE",         "Arena",
        "Rush",            "OFFLINE_BOT",
        "ONLINE_PLAY",     "ONLINE_BOT",
        "ONLINE_PVT_PLAY", "ONLINE_FREE_STYLE_PLAY",
        "ONLINE_PVT_FREE_STYLE_PLAY", "OFFLINE_PLAYER_PROGRESSION",
        "OFFLINE_DEEPENING", "OFFLINE_LUCKY_SHOT",
        "GAMEPLAY_MAX",
    };
    const auto index = static_cast<std::int32_t>(type);
    if (index < 0 || index >= static_cast<std::int32_t>(kNames.size())) return std::to_string(index);
    return std::string(kNames[static_cast<std::size_t>(index)]);
}

bool Gameplay::IsFourPlayer() { return gameScene::modeId == "4"; }

bool Gameplay::IsClassicMode() { return gameScene::modeId == "2" || gameScene::modeId == "4"; }

bool Gameplay::IsFreeStyleMode() { return gameScene::modeId == "1"; }

// An unchanged board is reported as a fixed word; once the current checksum differs from the one
// at reset, the number itself is returned as text.
std::string Gameplay::GetBoardChecksum() {
    const std::int64_t current = CarromPlugin::PluginCarrom_getCurrentCheckSum();
    if (current == CarromPlugin::PluginCarrom_getBoardResetChecksum()) return "CARROM_OKEY";
    return std::to_string(current);
}

// Types are listed one by one, so a newly added type has no turn clock until it is named here.
// Both IsTurnTimerEnabled and shouldTimerBeRunning depend on this answer.
bool Gameplay::IsTimedType(GAMEPLAY_TYPE type) {
    switch (type) {
        case T::Rush:
        case T::ONLINE_PLAY:
        case T::ONLINE_BOT:
        case T::ONLINE_PVT_PLAY:
        case T::ONLINE_FREE_STYLE_PLAY:
        case T::ONLINE_PVT_FREE_STYLE_PLAY:
            return true;
        default:
            return false;
    }
}

// ---- Construction ------------------------------------------------------------------------------

Gameplay::Gameplay(Board* boardValue, GAMEPLAY_TYPE type, CallbackDelegateToScene_OnExitToLobby callback) {
    formation = FORMATION::FORMATION0;
    maxTurnTime = 20000;
    gamePlayType = GAMEPLAY_TYPE::GAMEPLAY_MAX;
    // Published before the constructor ends, so code that reaches the match through the static
    // from here on sees an object whose derived part is not built yet.
    instance = this;
    isGameplayObjectLive = true;
    onExitToLobbyCallback = std::move(callback);
    gamePlayType = type;
    CarromPlugin::PluginCarrom_forceReset();
    board = boardValue;
    ResetGamePlayVars();
}

Gameplay::~Gameplay() {
    clog::log("Gameplay destructor called.", clog::LEVEL::LEVEL3);
    // The scene owns its match; once it is gone nothing may reach it through the static.
    if (instance == this) {
        // Skipped when a newer match has already taken the static in its own constructor, so the
        // late end of an old match does not clear the new one's pointer or live flag.
        instance = nullptr;
        isGameplayObjectLive = false;
    }
    // The board may already serve another match, so its back pointer is cleared only while it
    // still names this one.
    if (board && board->gameplay == this) board->gameplay = nullptr;
}

// Without a board the mask is still stored here and in the solver; only the board setup is
// skipped. Any mode other than "4" gets two seats, freestyle included.
void Gameplay::PreInitGamePlay(std::int64_t formationMask, std::int32_t variant) {
    formation = formationMask;
    CarromPlugin::PluginCarrom_setFormation(formationMask);
    if (board) board->InitBoard(this, IsMultiplayer(), IsFourPlayer() ? 4 : 2, formationMask, variant);
    isHighlightSaved = 0;
}

void Gameplay::SetFormation(std::int64_t formationMask) {
    formation = formationMask;
    CarromPlugin::PluginCarrom_setFormation(formationMask);
}

// Chooses one striker and one puck for the local player, then gives them to the seat panels. Each
// choice falls back in steps: the equipped item, the catalogue default, then a literal id.
void Gameplay::SetDefaultPlayerEquipment() {
    if (!board) return;
    auto& equipment = EquipmentConfig::GetInstance();
    const auto owned = CarromPlayerEquipment::GetPlayerEquipment();
    const auto defaultStriker = equipment.GetDefaultStrickerID();
    const auto defaultPuck = equipment.GetDefaultPuckID();

    std::string strikerId = defaultStriker.strikerId.value_or("default_striker");
    // An equipped id counts only if the owned map also holds it; otherwise the default stays.
    if (auto equipped = Globals::getEquipedStrickerID(); equipped && owned.count(*equipped)) strikerId = *equipped;
    const std::string defaultPuckId = defaultPuck.puckId.value_or("default_puck");
    std::string puckId = defaultPuckId;
    if (auto equipped = Globals::getEquipedPuckID(); equipped && owned.count(*equipped)) puckId = *equipped;

    // An id the map lacks (the catalogue default the player never received) plays at level 0.
    const auto levelOf = [&](const std::string& id) {
        auto it = owned.find(id);
        // A negative stored level is raised to 0, so the metadata lookups below get no level under
        // zero.
        return it == owned.end() ? 0 : std::max(it->second.level, 0);
    };
    const std::int32_t strikerLevel = levelOf(strikerId);
    const std::int32_t puckLevel = levelOf(puckId);
    const auto puckMeta = equipment.GetPuckMeta(puckId, puckLevel);
    const auto strikerMeta = equipment.GetStrikerMeta(strikerId, strikerLevel);

    for (int seat = 0; seat < board->maxPlayerCount; ++seat) {
        CarromPlayer* panel = board->GetCarromPlayer(seat);
        if (!panel) continue;
        // Bit 0 of the flag puts the local player's puck on every seat: a flag of 3 has it set, a
        // flag of 2 does not, and then the other seats show the default puck. The striker is the
        // same for all seats either way.
        if ((puckMeta.puckFlag & 1) != 0 || seat == CarromPlugin::PLAYER_SELF) {
            panel->SetMyStrickerPuckIDs(puckId, strikerId, puckLevel, strikerLevel);
        } else {
            panel->SetMyStrickerPuckIDs(defaultPuckId, strikerId, defaultPuck.puckLevel, strikerLevel);
        }
        // The puck physics come from the default puck whatever art the panel was given above,
        // while the striker's physics and size follow the chosen striker.
        panel->myPuckPhysics = equipment.GetPuckPhysicsConfig(defaultPuckId, defaultPuck.puckLevel);
        panel->myStrickerPhysics = equipment.GetStrickerPhysicsConfig(strikerId, strikerLevel);
        panel->strikerSize = strikerMeta.size;
    }
    board->solverVersion = CarromPlugin::PluginCarrom_getSolverVersion();
    board->spenitrationdepth = equipment.GetStrickerPenitrationDepth();
    board->cpenitrationdepth = equipment.GetCoinPenitrationDepth();
    board->simaccelerationfactor = equipment.GetSimAccelerationFactor();
}

// Runs from the constructor and again when the coins are reset. It leaves the turn clock alone,
// which is why BoardCoinReseted resets that separately.
void Gameplay::ResetGamePlayVars() {
    resultGenerated = false;
    gameEndChestRewardType.reset();
    winner = nullptr;
    info.reset();
    winType = WINTYPE::NORMAL;
    elapsedSinceResultGeneration = 0;
    isGameEnded = false;
    noOfPocketsInCurrentTurn = 0;
    noOfCoinsPottedByP1 = 0;
    noOfCoinsPottedByP2 = 0;
    pottedFirstCoinP1 = false;
    pottedFirstCoinP2 = false;
}

// ---- Turn end, pockets, frame --------------------------------------------------------------------

void Gameplay::FinishTurn(CarromPlayer* turnPlayer, bool expiredOnlineTimer) {
    // A null player leaves the streak counters as they are, but the sound, the clock and the
    // mode's own handling below still run.
    if (turnPlayer) {
        if (turnPlayer->whichPlayer == CarromPlugin::PLAYER_SELF) {
            noOfCoinsPottedByP2 = 0;
        } else if (turnPlayer->whichPlayer == CarromPlugin::PLAYER_TOP) {
            noOfPocketsInCurrentTurn = 0;
            noOfCoinsPottedByP1 = 0;
        }
    }
    if (auto* audio = Audio()) audio->stopQueenCoverSound();
    // Zeroes the clock and clears the expired flag before the mode is told, so OnFinishTurn
    // already sees a fresh timer and may start the next turn from it.
    ResetElapsedTurnTimer();
    OnFinishTurn(turnPlayer, expiredOnlineTimer);
    if (auto* audio = Audio()) audio->playBarSwitch(1);
}

// Works on the caller's counter and flag, so each side keeps its own streak. The first pocket
// praises only once until ResetGamePlayVars clears the flag; the second is silent, the third to
// sixth each have a message, and from the seventh on nothing more is shown.
void Gameplay::CountStreakPocket(int& counter, bool& firstShown) {
    counter += 1;
    switch (counter) {
        case 1:
            if (!firstShown) {
                firstShown = true;
                ShowGraphiti("Good!", "", "FFFFFF", 1.0f, true);
            }
            break;
        case 3:
            ShowGraphiti("Great", "", "FFFFFF", 1.0f, false);
            break;
        case 4:
            ShowGraphiti("Amazing", "", "FFFFFF", 1.5f, false);
            break;
        case 5:
            ShowGraphiti("Unstoppable", "", "FFFFFF", 2.0f, false);
            break;
        case 6:
            ShowGraphiti("You are on fire", "", "ff5400", 2.5f, false);
            break;
        default:
            break;
    }
}

void Gameplay::CoinPocketedImmidiate(const std::string& rbName, std::int32_t holeIndex, std::int32_t vel) {
    (void)vel;
    if (!board) return;
    Coin* coin = board->GetCoin(rbName);
    if (!coin) return;
    if (gamePlayType == T::OFFLINE_DEEPENING) return;
    // Outside OFFLINE, only pockets made on the local seat's turn go further. In OFFLINE both
    // seats can score, so the code below decides by coin number and by whose turn it is.
    if (gamePlayType != T::OFFLINE) {
        CarromPlayer* self = GetCarromPlayer(CarromPlugin::PLAYER_SELF);
        if (!self || !self->myTurn) return;
        coin->holeIndex = holeIndex;
        const Coin* selfType = self->GetMyCoinType();
        // In classic modes a pocket counts only when the coin has the local player's tag; in
        // freestyle any coin does.
        const bool counted =
            (IsClassicMode() && selfType && coin->tagName == selfType->tagName) || IsFreeStyleMode();
        if (counted) CountStreakPocket(noOfPocketsInCurrentTurn, pottedFirstCoinP1);
        return;
    }
    int number = 0;
    // Reads the digits after the first character, so "c7" gives 7. A one-character name, or one
    // without digits there, leaves the 0 set above and is then treated as even.
    if (rbName.size() > 1) std::from_chars(rbName.data() + 1, rbName.data() + rbName.size(), number);
    CarromPlayer* bottom = GetCarromPlayer(CarromPlugin::PLAYER_SELF);
    CarromPlayer* top = GetCarromPlayer(CarromPlugin::PLAYER_TOP);
    // Odd coins count for the bottom seat and even ones for the top. The queen, "c0", counts for
    // whichever of the two is on turn: by name here, and as an even number in the branch below.
    if (bottom && bottom->myTurn && (number % 2 != 0 || rbName == "c0")) {
        CountStreakPocket(noOfCoinsPottedByP1, pottedFirstCoinP1);
    } else if (top && top->myTurn && number % 2 == 0) {
        CountStreakPocket(noOfCoinsPottedByP2, pottedFirstCoinP2);
    }
}

// After an expiry this stays false until ResetElapsedTurnTimer clears the flag, so one turn cannot
// expire again on the next frame.
bool Gameplay::shouldTimerBeRunning() {
    if (isGameEnded) return false;
    if (!IsTimedType(gamePlayType)) return false;
    if (CarromPlugin::PluginCarrom_getBoardState() != 3) return false;
    return !timerExpired;
}

// Adds the frame time in milliseconds on every call, so a frame of 0.016 s adds 16. It is not a
// plain getter: a second call in the same frame would make the clock run double.
float Gameplay::CalculateElapsedTurnTimerValue() {
    elapsedTurnTimer += static_cast<float>(engine::Time::deltaTime()) * 1000.0f;
    return elapsedTurnTimer;
}

// Has two exclusive phases. While a result is waiting, only its delay advances; otherwise the turn
// clock runs, if shouldTimerBeRunning allows it.
void Gameplay::OnUpdate() {
    if (resultGenerated) {
        elapsedSinceResultGeneration += static_cast<float>(engine::Time::deltaTime());
        if (elapsedSinceResultGeneration > WINLOSE_RIBON_DURATION) {
            // The stored winner and details are passed on before the lines below clear them.
            // Clearing resultGenerated makes this happen once per result, while isGameEnded stays
            // set and keeps the turn clock stopped.
            OnResultGeneratedTimerExpire(winner, info, winType);
            resultGenerated = false;
            info.reset();
            winType = WINTYPE::NORMAL;
            elapsedSinceResultGeneration = 0;
            winner = nullptr;
        }
        return;
    }
    if (!shouldTimerBeRunning()) return;
    elapsedTurnTimer = CalculateElapsedTurnTimerValue();
    // With the default limit of 20000, 5000 ms gives 0.25 and the panel shows 0.75 left. A limit
    // of zero or less counts as fully used, which also avoids dividing by zero.
    const float ratio = maxTurnTime > 0 ? elapsedTurnTimer / maxTurnTime : 1.0f;
    if (CarromPlayer* turnPlayer = GetCurrentTurnPlayer()) turnPlayer->SetTimerValue(1 - ratio);
    if (ratio > 0.78f) {
        // The ratio stays above 0.78 for the rest of the turn, from 15.6 s of 20, so the check for
        // a running tick keeps the sound from being started again each frame.
        if (auto* audio = Audio(); audio && !audio->isTickTick()) audio->playTickTick();
    }
    if (elapsedTurnTimer > maxTurnTime) {
        elapsedTurnTimer = maxTurnTime;
        ExpireTurnTimer();
    }
}

// ---- Accessors -------------------------------------------------------------------------------------

bool Gameplay::IsPvtGamePlay() const {
    return gamePlayType == T::ONLINE_PVT_PLAY || gamePlayType == T::ONLINE_PVT_FREE_STYLE_PLAY;
}

// Judges the match held in the static pointer and is false when there is none. The range 4 to 8
// spans ONLINE_PLAY to ONLINE_PVT_FREE_STYLE_PLAY in the name table, so those types must stay next
// to each other in the enum.
bool Gameplay::IsOnlineGamePlayType() const {
    if (!instance) return false;
    const auto type = static_cast<std::int32_t>(instance->gamePlayType);
    return type >= 4 && type <= 8;
}

CarromPlayer* Gameplay::GetMe() const {
    auto game = Globals::GetMg();
    if (!game || !board) return nullptr;
    return board->GetCarromPlayer(game->GetPid());
}

CarromPlayer* Gameplay::GetCarromPlayer(std::int32_t seat) const { return board ? board->GetCarromPlayer(seat) : nullptr; }

CarromPlayer* Gameplay::GetCarromPlayerByPid(const std::string& pid) const {
    return board ? board->GetCarromPlayerByPid(pid) : nullptr;
}

std::vector<CarromPlayer*> Gameplay::GetAllCarromPlayers() const {
    return board ? board->GetAllCarromPlayers() : std::vector<CarromPlayer*>{};
}

Stricker* Gameplay::GetPlayerStricker(std::int32_t seat) const { return board ? board->GetStricker(seat) : nullptr; }

// Relies on at most one panel having its turn flag set; if several did, the lowest seat would win.
// Null means no seat is on turn, so callers must check.
CarromPlayer* Gameplay::GetCurrentTurnPlayer() const {
    if (!board) return nullptr;
    for (int seat = 0; seat < board->maxPlayerCount; ++seat) {
        CarromPlayer* panel = board->GetCarromPlayer(seat);
        if (panel && panel->myTurn) return panel;
    }
    return nullptr;
}

engine::SpriteRenderer* Gameplay::GetOpponentDupeStricker() const {
    return board ? board->dupeOpponentStricker : nullptr;
}

// ---- Wrappers ----------------------------------------------------------------------------------------

void Gameplay::InitGamePlay(CarromPlayer* p1, CarromPlayer* p2, CarromPlayer* p3, CarromPlayer* p4) {
    OnInit(p1, p2, p3, p4);
}

// The result, streaks and clock are reset before the mode is told, so OnBoardCoinReseted can set
// its own starting values without having them overwritten.
void Gameplay::BoardCoinReseted() {
    ResetGamePlayVars();
    ResetElapsedTurnTimer();
    OnBoardCoinReseted();
}

void Gameplay::StateChangeToGrab(CarromPlayer* turnPlayer) {
    // The grab is passed on in this one type only; the other state changes below are forwarded in
    // every type.
    if (gamePlayType == T::OFFLINE_PLAYER_PROGRESSION) OnStateChangeToGrab(turnPlayer);
}

void Gameplay::StateChangeToReleaseGrab(CarromPlayer* turnPlayer) { OnStateChangeToReleaseGrab(turnPlayer); }

void Gameplay::StateChangeToPlaceStricker(CarromPlayer* turnPlayer) { OnStateChangeToPlaceStricker(turnPlayer); }

void Gameplay::StateChangeToStrickerMove(CarromPlayer* turnPlayer) { OnStateChangeToStrickerMove(turnPlayer); }

void Gameplay::StateChangeToStrickerAim(CarromPlayer* turnPlayer, bool releaseAim) {
    OnStateChangeToStrickerAim(turnPlayer, releaseAim);
}

void Gameplay::StateChangeToShoot(CarromPlayer* turnPlayer) {
    // A ticking sound is left alone in OFFLINE_DEEPENING, as in ResetElapsedTurnTimer.
    // ExpireTurnTimer and ResultGenerated make no such exception and stop it in every type.
    if (gamePlayType != T::OFFLINE_DEEPENING) {
        if (auto* audio = Audio()) audio->stopTickTick();
    }
    OnStrickerShoot(turnPlayer);
}

void Gameplay::StrickerMoving(CarromPlayer* turnPlayer) { OnStrickerMoving(turnPlayer); }

void Gameplay::StrickerAiming(CarromPlayer* turnPlayer, float angle, float powerScale, float powerLength) {
    OnStrickerAiming(turnPlayer, angle, powerScale, powerLength);
}

void Gameplay::CoinCameToHalt(const std::string& rbName) { OnCoinCameToHalt(rbName); }

void Gameplay::HoleAddedToBoard(std::int32_t index, std::int32_t px, std::int32_t py) {
    OnHoleAddedToBoard(index, px, py);
}

void Gameplay::LineObstacleAddedToBoard(std::int32_t index, std::int32_t px, std::int32_t py, std::int32_t qx,
                                        std::int32_t qy) {
    OnLineObstacleAddedToBoard(index, px, py, qx, qy);
}

void Gameplay::LineObstacleDestroy(std::int32_t index) { OnLineObstacleDestroy(index); }

void Gameplay::ObstacleCoinAddedToBoard(Coin* coin) { OnObstacleCoinAddedToBoard(coin); }

void Gameplay::CoinCollided(const std::string& rbName, const std::string& colliders, std::int32_t flag) {
    OnCoinCollided(rbName, colliders, flag);
}

void Gameplay::CreateTrigger(std::int32_t index, engine::GameObject* go, std::int32_t size) {
    OnCreateTrigger(index, go, size);
}

namespace {
// True only for the local player during their own turn. A null player gives false, so the callers
// below then use the sounds meant for someone else's event and do not vibrate.
bool LocalOnTurn(const CarromPlayer* p) { return p && p->myTurn && p->isSelf; }
}  // namespace

void Gameplay::Foul(CarromPlayer* turnPlayer, bool isStrikerFoul) {
    if (auto* audio = Audio()) audio->playFoul(1);
    if (Globals::isVibration() && LocalOnTurn(turnPlayer)) engine::Application::Vibrate();
    OnFoul(turnPlayer, isStrikerFoul);
}

void Gameplay::QueenJustPocketed(CarromPlayer* turnPlayer) {
    // Only the sound depends on the audio controller; the mode is told of the event even when
    // there is none. The two queen cover methods below work the same way.
    if (auto* audio = Audio()) {
        if (LocalOnTurn(turnPlayer)) {
            audio->playMyQueenPocket(0.6f);
        } else {
            audio->playQueenPocket(1);
        }
    }
    OnQueenJustPocketed(turnPlayer);
}

void Gameplay::QueenCoverFailed(CarromPlayer* turnPlayer) {
    if (auto* audio = Audio()) {
        if (LocalOnTurn(turnPlayer)) {
            audio->playMyQueenCoverFail(1);
        } else {
            audio->playQueenCoverFail(0.5f);
        }
    }
    OnQueenCoverFailed(turnPlayer);
}

void Gameplay::QueenCoverSucccess(CarromPlayer* turnPlayer) {
    if (auto* audio = Audio()) {
        if (LocalOnTurn(turnPlayer)) {
            audio->playMyQueenCoverSuccess(1);
            audio->playMyQueenConfetti();
        } else {
            audio->playQueenCoverSuccess(0.5f);
        }
    }
    OnQueenCoverSucccess(turnPlayer);
}

void Gameplay::PoketedCoin(CarromPlayer* turnPlayer) { OnPoketedCoin(turnPlayer); }

void Gameplay::CoinBackToBoard(CarromPlayer* turnPlayer) {
    if (auto* audio = Audio()) audio->playPuckBackToBoard(1);
    OnCoinBackToBoard(turnPlayer);
}

// ---- Solver operations -------------------------------------------------------------------------------

void Gameplay::FinishTurn(bool expiredOnlineTimer) {
    // Only asks the board to end the turn. The streak counters and the clock are handled by the
    // overload that takes a player.
    if (board) board->FinishTurn(expiredOnlineTimer);
}

void Gameplay::ResetGameBoard() {
    if (board) board->ResetBoard();
}

std::vector<std::int32_t> Gameplay::getStrickerPosAndForceOrVelx(std::int32_t seat) {
    return CarromPlugin::CopyStrickerPosAndForceOrVelx(seat);
}

std::vector<std::int32_t> Gameplay::getBoardCoinInfox() { return CarromPlugin::CopyCoinInfoArray(); }

void Gameplay::RestoreCoinsFromCache() {
    // The argument is evaluated first, so the solver has already restored the positions when the
    // mode receives the result.
    OnRestoreCoinsFromCache(CarromPlugin::PluginCarrom_restoreCoinsPositionFromCache());
}

void Gameplay::LoadEquipedEquipmentConfig() {
    if (board) board->ApplyPhysicsSolverConfigs();
}

void Gameplay::DebugAddACoinOnNextTouch() {
    if (board) board->debugTouchToAddACoin = true;
}

// ---- Timer, result, exit -----------------------------------------------------------------------------

void Gameplay::ResetElapsedTurnTimer() {
    // Both lines are needed: with the flag still set the clock would stay stopped, and with the
    // old time kept the new turn would begin partly used.
    elapsedTurnTimer = 0;
    timerExpired = false;
    if (gamePlayType != T::OFFLINE_DEEPENING) {
        if (auto* audio = Audio()) audio->stopTickTick();
    }
}

// Tells whether this match uses a turn clock at all. Unlike shouldTimerBeRunning, it ignores the
// solver's state and an expiry, so it stays true while the clock is merely paused.
bool Gameplay::IsTurnTimerEnabled() const { return !isGameEnded && IsTimedType(gamePlayType); }

void Gameplay::ExpireTurnTimer() {
    if (timerExpired) {
        clog::error("Timer already expired !!!. Ignoring the call.");
        return;
    }
    // Set before the mode is called, so an expiry raised again from inside OnClientTurnTimerExpiry
    // is refused by the check above.
    timerExpired = true;
    OnClientTurnTimerExpiry();
    if (auto* audio = Audio()) audio->stopTickTick();
}

// Ends the match at once but keeps the result for later: OnResultGenerated runs now, and OnUpdate
// calls OnResultGeneratedTimerExpire when the ribbon time has passed. A second call before that
// replaces the stored result and starts the wait again.
void Gameplay::ResultGenerated(CarromPlayer* winnerPlayer, std::shared_ptr<const LevelUpInfo> levelUp, WINTYPE type) {
    winner = winnerPlayer;
    if (winnerPlayer && IsMyTeam(winnerPlayer) && Globals::isVibration()) engine::Application::Vibrate();
    winType = type;
    info = std::move(levelUp);
    resultGenerated = true;
    isGameEnded = true;
    if (auto* audio = Audio()) {
        audio->stopTickTick();
        audio->stopQueenCoverSound();
    }
    elapsedSinceResultGeneration = 0;
    OnResultGenerated(winnerPlayer);
}

std::string Gameplay::ExitConfirmationMessage(GAMEPLAY_TYPE type) {
    return type == T::OFFLINE_LUCKY_SHOT ? "Are you sure you want to exit?" : "You will lose the game if you leave.";
}

void Gameplay::ShowExitConfirmationPopup() {
    auto* dialog = PopupGeneric::popupInstance;
    if (!dialog) {
        clog::error("No generic popup in the scene for the exit confirmation");
        return;
    }
    // Both button callbacks hold a plain pointer to this match, so it must still exist when one of
    // them is pressed.
    dialog->ShowGenericPopup("Exit", ExitConfirmationMessage(gamePlayType), "Keep Playing", "Leave Game",
                             [this] { OnKeepPlaying(); }, [this] { OnLeaveGame(); }, false, true, true, "", "", "");
}

namespace {
// Joins mode and room type for the statistics rows: mode "2" with room type "7" gives "2_7".
std::string RoomClass() { return gameScene::modeId + "_" + gameScene::roomTypeId; }

// Text that does not start with a number leaves the level at 0. The result is cut to 16 bits, so
// 70000 would come out as 4464.
std::int32_t DeepeningLevelCount() {
    std::int32_t level = 0;
    const auto& text = DeepeningHelper::levelToPlay;
    std::from_chars(text.data(), text.data() + text.size(), level);
    return static_cast<std::int16_t>(level);
}
}  // namespace

void Gameplay::OnKeepPlaying() {
    const std::string mode = Globals::GetModeName();
    Globals::sendStatWithRoomId(Counter::button, 1, "keep_playing", mode, RoomClass(), "exit_popup_gameplay_screen");
    Globals::sendStatWithRoomId(Counter::popup, 1, "exit_popup", mode, RoomClass(), "hide_gameplay_screen");
    if (gamePlayType == T::OFFLINE_DEEPENING) {
        Globals::sendGenericStat("popup", DeepeningLevelCount(), "exit_popup", "", "", "hide", "gameplay_screen");
        Globals::sendGenericStat("button", DeepeningLevelCount(), "keep_playing", "", "", "", "exit_popup");
    }
}

void Gameplay::OnLeaveGame() {
    const std::string mode = Globals::GetModeName();
    Globals::sendStatWithRoomId(Counter::button, 1, "exit", mode, RoomClass(), "exit_popupgameplay_screen");
    Globals::sendStatWithRoomId(Counter::popup, 1, "exit_popup", mode, RoomClass(), "hide_gameplay_screen");
    if (gamePlayType == T::OFFLINE_DEEPENING) {
        // The forfeit comes before the statistics and the exit because it needs the live match;
        // for an object of another class the cast gives null and nothing is forfeited.
        if (auto* deepening = dynamic_cast<LocalOfflineDeepeningGameplay*>(this)) deepening->OnLevelForfeit();
        Globals::sendGenericStat("popup", DeepeningLevelCount(), "exit_popup", "", "", "hide", "gameplay_screen");
        Globals::sendGenericStat("button", DeepeningLevelCount(), "leave_game", "", "", "", "exit_popup");
    }
    Globals::sendStatWithRoomId(Counter::debug, 1, "gameplay.c.exittolobby", mode, "reason.exit_confirmation_btn",
                                "gameplay_screen");
    if (gameScene::selectedGamePlayType == T::Rush) {
        Globals::sendGenericStat("game_end", CarromPlugin::PluginCarrom_getCoinCountOnBoard(),
                                 std::to_string(LocalOfflineDevilGamePlay::finalLevel), "rush", "exit",
                                 std::to_string(GameSessionController::getModeTimer()),
                                 LocalOfflineDevilGamePlay::staticRoomId);
    }
    // Every row above has to be sent first, because the match may be destroyed inside this call
    // and no member may be used after it.
    ExitToLobby();
}

void Gameplay::ExitToLobby() {
    OnExitToLobby();
    IsRecordingStarted = false;
    isGameplayObjectLive = false;
    RoomCard::randomRoomSelectionForStats = 0;
    // Last: outside a frame the lobby loads at once, and its load drops this match with its scene.
    if (onExitToLobbyCallback) {
        // The local copy keeps the function alive while it runs, even if the call destroys the
        // match and the member with it.
        auto callback = onExitToLobbyCallback;
        callback("");
    } else {
        clog::error("this.onExitToLobbyCallback is null !!!");
        // Without a callback the lobby is loaded directly, so the player still leaves the match.
        Globals::cacheCurrentTimeForStats();
        Utils::LoadScene("lobbyScene", false, false);
    }
}

// ---- Coin and team queries -----------------------------------------------------------------------------

bool Gameplay::isStrickerPotted() const {
    if (!board) return false;
    for (auto* ball : board->PocketedBodies()) {
        if (ball->tagName == "ST") return true;
    }
    return false;
}

Coin* Gameplay::isQueenPotted() const {
    if (!board) return nullptr;
    for (auto* ball : board->PocketedBodies()) {
        if (ball->tagName == "CQ") return dynamic_cast<Coin*>(ball);
    }
    return nullptr;
}

// Appends to the list without clearing it, unlike getMyCoinsInBoard. White owns odd values and
// black even ones, so coin 3 goes to white. The queen has value 0 and is added for either colour
// unless excluded.
void Gameplay::getAllOfPlayersCoinsPotted(const CarromPlayer* turnPlayer, std::vector<Coin*>& list,
                                          bool excludeQueen) const {
    if (!board || !turnPlayer) return;
    const int parity = turnPlayer->IsWhitePlayer() ? 1 : 0;
    for (auto* ball : board->PocketedBodies()) {
        const int value = Coin::GetCoinValue(ball->id);
        // The striker has no coin value, so a pocketed striker ends up here and is left out of the
        // list.
        if (value == -1) {
            clog::error("Coin Value is -1 !!!");
            continue;
        }
        auto* coin = dynamic_cast<Coin*>(ball);
        if (!coin) continue;
        if ((value == 0 && !excludeQueen) || (value != 0 && value % 2 == parity)) list.push_back(coin);
    }
}

int Gameplay::getNumberOfPlayersCoinsInBoard(const CarromPlayer* player) const {
    if (!board || !player) return 0;
    const int parity = player->IsWhitePlayer() ? 1 : 0;
    int count = 0;
    for (auto* coin : board->CoinsOnBoard()) {
        const int value = Coin::GetCoinValue(coin->id);
        if (value == -1) {
            clog::error("Coin Value is -1 !!!");
            continue;
        }
        // The queen's 0 would pass as even and be counted for black, so it is ruled out first.
        if (value != 0 && value % 2 == parity) ++count;
    }
    return count;
}

void Gameplay::getMyCoinsInBoard(const CarromPlayer* player, std::vector<Coin*>& list, bool excludeQueen) const {
    // Cleared before the null checks, so the caller gets an empty list rather than old entries
    // when there is no board or player.
    list.clear();
    if (!board || !player) return;
    for (auto* coin : board->CoinsOnBoard()) {
        if (player->IsMyCoin(*coin, excludeQueen)) list.push_back(coin);
    }
}

bool Gameplay::IsLastCoinRemainning(const CarromPlayer* p) const {
    if (!board || !p || !p->GetMyCoinType()) return false;
    const std::string& tag = p->GetMyCoinType()->tagName;
    int count = 0;
    for (auto* coin : board->CoinsOnBoard()) {
        if (coin->tagName == tag) ++count;
    }
    // True for exactly one coin with the player's tag; a player with none left gets false too.
    return count == 1;
}

bool Gameplay::IsQueenAvilableOnBoard() const {
    if (!board) return false;
    for (auto* coin : board->CoinsOnBoard()) {
        if (coin->tagName == "CQ") return true;
    }
    return false;
}

void Gameplay::SetPlayerCoinShine(const CarromPlayer* p) const {
    if (!board || !p || !p->GetMyCoinType()) return;
    const std::string& tag = p->GetMyCoinType()->tagName;
    // Coins with another tag are switched off in the same pass, so moving the shine to the next
    // player needs no separate clearing.
    for (auto* coin : board->CoinsOnBoard()) coin->SetCoinShine(coin->tagName == tag);
}

// In modes "1" and "2" only the local seat itself matches. In mode "4" parity decides: with the
// local player at order 1, order 3 is a partner and order 2 is not. Any other mode gives false.
bool Gameplay::IsMyTeam(const CarromPlayer* player) const {
    if (!player) return false;
    const CarromPlayer* self = GetCarromPlayer(CarromPlugin::PLAYER_SELF);
    if (!self) return false;
    if (gameScene::modeId == "2" || gameScene::modeId == "1") return self->playerPlayOrder == player->playerPlayOrder;
    if (gameScene::modeId == "4") return SeatParity(self) == SeatParity(player);
    return false;
}

// The player is part of the returned team, so outside four-player mode the list holds just that
// player.
std::vector<CarromPlayer*> Gameplay::GetMyTeam(CarromPlayer* player) const {
    if (!player) return {};
    if (!IsFourPlayer()) return {player};
    std::vector<CarromPlayer*> team;
    for (int seat = 0; seat < 4; ++seat) {
        CarromPlayer* panel = GetCarromPlayer(seat);
        if (panel && SeatParity(panel) == SeatParity(player)) team.push_back(panel);
    }
    return team;
}

std::vector<CarromPlayer*> Gameplay::GetOpponentTeam(const CarromPlayer* player) const {
    if (!player) return {};
    std::vector<CarromPlayer*> team;
    if (IsFourPlayer()) {
        for (int seat = 0; seat < 4; ++seat) {
            CarromPlayer* panel = GetCarromPlayer(seat);
            if (panel && SeatParity(panel) != SeatParity(player)) team.push_back(panel);
        }
        return team;
    }
    // Outside four-player mode the opponent is whoever sits opposite. An unknown seat keeps -1,
    // which skips the lookup below and returns an empty team, as does an empty seat.
    std::int32_t facing = -1;
    switch (player->whichPlayer) {
        case CarromPlugin::PLAYER_SELF: facing = CarromPlugin::PLAYER_TOP; break;
        case CarromPlugin::PLAYER_TOP: facing = CarromPlugin::PLAYER_SELF; break;
        case CarromPlugin::PLAYER_LEFT: facing = CarromPlugin::PLAYER_RIGHT; break;
        case CarromPlugin::PLAYER_RIGHT: facing = CarromPlugin::PLAYER_LEFT; break;
        default: break;
    }
    if (CarromPlayer* panel = facing >= 0 ? GetCarromPlayer(facing) : nullptr) team.push_back(panel);
    return team;
}

// ---- Screen operations -------------------------------------------------------------------------------------

void Gameplay::ShowGraphiti(const std::string& txt, const std::string& secondTxt, const std::string& hexCode,
                            float pitch, bool isFirst) {
    // Returns before the sound as well as the text, so this type gets neither. The same holds
    // below while the local side of an online match has a connection problem.
    if (gameScene::selectedGamePlayType == T::OFFLINE_PLAYER_PROGRESSION) return;
    if (IsOnlineGamePlayType()) {
        if (auto* online = dynamic_cast<OnlineGamePlay*>(instance); online && online->selfConnectionIssue) return;
    }
    if (auto* ribbon = RibbonText::instance) {
        ribbon->Graphiti(txt, secondTxt, 0.5f);
        if (ribbon->GraphitiText) {
            const auto c = Globals::GetColorFromHexaDecimal(hexCode);
            ribbon->GraphitiText->color = engine::Color(c.r, c.g, c.b, c.a);
        }
    }
    // Independent of the ribbon, so the sound still plays in a scene without one.
    if (auto* audio = Audio()) {
        if (isFirst) {
            audio->playGoodShot(pitch);
        } else {
            audio->playGreatShot(pitch);
        }
    }
}

namespace {
bool Visible(const PopupBase* popup) { return popup && popup->IsViewVisible(); }

// An open list is recognised by its child count alone, so a permanent child added to this menu's
// object would make it read as open and block the board's input. The emoticon menu has the same
// dependence with a limit of two.
bool BurgerListOpen(const engine::ui::Dropdown* menu) {
    return menu && menu->gameObject().children().size() > 1;
}

bool EmoticonListOpen(const engine::ui::Dropdown* menu) {
    return menu && menu->gameObject().activeInHierarchy() && menu->gameObject().children().size() > 2;
}
}  // namespace

bool Gameplay::IsIngameInputBlockedByUI() {
    if (Visible(PopupGeneric::popupInstance)) return true;
    auto* popups = PopupController::instance;
    if (popups && Visible(popups->popupMiniSettings)) return true;
    if (popups && Visible(popups->popupResult)) return true;
    if (popups && Visible(popups->popupRoomJoin)) return true;
    if (board && BurgerListOpen(board->burgerMenu)) return true;
    if (board && EmoticonListOpen(board->emoticonMenu)) return true;
    if (popups && Visible(popups->popupDeepeningLevelEnd)) return true;
    if (popups && Visible(popups->popupDeepeningLevel)) return true;
    if (DeepeningHelper::isGamePaused) return true;
    // These two types also refuse input until the game has started, and OFFLINE_LUCKY_SHOT can
    // block the striker separately after that.
    if (gamePlayType == T::OFFLINE_DEEPENING || gamePlayType == T::OFFLINE_LUCKY_SHOT) {
        if (!IsGameStarted()) return true;
        if (gamePlayType == T::OFFLINE_LUCKY_SHOT && disableStrikerTouch) return true;
    }
    return false;
}

// Closes only the menus and the small settings popup. The other popups that block input, such as
// the result and room dialogs, stay open, so input may still be blocked afterwards.
void Gameplay::HideIngameLowPriorityUIs() {
    if (board && BurgerListOpen(board->burgerMenu)) board->burgerMenu->Hide();
    if (board && EmoticonListOpen(board->emoticonMenu)) board->emoticonMenu->Hide();
    if (auto* popups = PopupController::instance; popups && Visible(popups->popupMiniSettings)) {
        popups->popupMiniSettings->HideView();
    }
}
