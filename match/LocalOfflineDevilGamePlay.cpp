/*
 * Runs the single-player clearing mode on top of the classic match. The constructor lets the base
 * class set up seats and board, empties the solver of coins and starts level 1. During a shot each
 * pocketed body is counted and its coin view recorded for the seat on turn; after it, OnFinishTurn
 * asks the solver how many coins remain, moves on to the next level if there are none, and gives
 * the bottom seat the turn again. Apart from the shots, each expiry of the clock makes the current
 * level spawn. The solver's count, not the recorded views, decides when a level is cleared.
 */
#include "match/LocalOfflineDevilGamePlay.h"

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "frame/AudioController.h"
#include "frame/Globals.h"
#include "lobby/PopupController.h"
#include "lobby/RibbonText.h"
#include "match/Board.h"
#include "match/CarromPlayer.h"
#include "match/GameSessionController.h"
#include "match/Stricker.h"
#include "match/solver/CarromPlugin.h"
#include "online/PopupResult.h"

namespace {
AudioController* Audio() { return AudioController::gameAudioController; }

void MoveTo(engine::ui::Text* text, engine::Vector3 at) {
    if (text) text->gameObject().transform().SetLocalPosition(at);
}
}  // namespace

LocalOfflineDevilGamePlay::LocalOfflineDevilGamePlay(Board* boardValue, CallbackDelegateToScene_OnExitToLobby callback)
    : LocalOfflineGamePlay(boardValue, GAMEPLAY_TYPE::Rush, std::move(callback)) {
    allLevels.resize(kLevelCount + 1);
    for (std::int32_t level = 1; level <= kLevelCount; ++level) {
        allLevels[level] = std::make_unique<LevelDefinitionDevil>(level, this);
    }

    // The base constructor has already run PreInitGamePlay with a formation, so the solver is
    // emptied before level 1 starts. Clearing after start() would also take away whatever the
    // level had just added.
    CarromPlugin::PluginCarrom_clearAllCoins();
    if (auto* ribbon = RibbonText::instance) {
        ribbon->ShowRibbon("Clear the Board", "Start Potting", 2.0f);
        if (ribbon->coinImageBG) ribbon->coinImageBG->SetActive(false);
    }
    allLevels[1]->start(0);
    SetUpSeats();

    pocketedPuckCountInThisShot = 0;
    // The room id must exist before the statistics below, which carry staticRoomId. The classic
    // OnInit assigns an id only for the OFFLINE and OFFLINE_BOT types, so Rush makes its own.
    getRushModeRoomID();
    const std::string mode = Globals::GetModeName();
    Globals::sendGenericStat("game_start", 1, "null", mode, "null", "null", staticRoomId);
    Globals::sendGenericStat("game_level_start", currentLevel, "null", mode, "null", "null", staticRoomId);
    GameSessionController::startLevelTimer();
    GameSessionController::startGameModeTimer();
}

// Turns the two classic panels into a solo display: parts of the top one are hidden, and the
// bottom name label becomes the caption of the score text, which OnFinishTurn sets to the number
// of coins left.
void LocalOfflineDevilGamePlay::SetUpSeats() {
    CarromPlayer* bottom = GetCarromPlayer(CarromPlugin::PLAYER_SELF);
    CarromPlayer* top = GetCarromPlayer(CarromPlugin::PLAYER_TOP);
    if (top) {
        top->SetAvatarID(99);
        if (top->playerNameNormal) top->playerNameNormal->text.clear();
        if (top->myCoinType) top->myCoinType->gameObject().SetActive(false);
        if (top->ProfileHolder) top->ProfileHolder->SetActive(false);
    }
    if (bottom) {
        if (bottom->playerNameNormal) bottom->playerNameNormal->text = "Puck Left :";
        MoveTo(bottom->playerNameNormal, {260, -90, 0});
        MoveTo(bottom->scoreText, {80, 35, 0});
        if (bottom->ProfileHolder) bottom->ProfileHolder->transform().SetLocalPosition({278, 0, 0});
        if (bottom->myCoinType) bottom->myCoinType->gameObject().SetActive(false);
    }
}

std::string LocalOfflineDevilGamePlay::getRushModeRoomID() {
    if (gamePlayType == GAMEPLAY_TYPE::Rush) {
        roomId = "rush_" + std::to_string(engine::Random::Range(0, 0x7FFFFFFF));
        staticRoomId = roomId;
    }
    return roomId;
}

LevelDefinitionDevil* LocalOfflineDevilGamePlay::CurrentLevelDefinition() const {
    // Holds both ends: level 0 would hit the empty slot, and with 200 entries level 200 would lie
    // past the end. Callers must test the answer for null.
    if (currentLevel < 1 || currentLevel >= static_cast<std::int32_t>(allLevels.size())) return nullptr;
    return allLevels[static_cast<std::size_t>(currentLevel)].get();
}

bool LocalOfflineDevilGamePlay::shouldTimerBeRunning() { return IsTurnTimerEnabled() && !timerExpired; }

// Unlike in the classic match, expiry does not end the turn: the current level spawns and the
// clock starts over for the next interval.
void LocalOfflineDevilGamePlay::OnClientTurnTimerExpiry() {
    if (LevelDefinitionDevil* level = CurrentLevelDefinition()) level->spawn();
    ResetElapsedTurnTimer();
}

void LocalOfflineDevilGamePlay::CoinPocketedImmidiate(const std::string& rbName, std::int32_t holeIndex,
                                                      std::int32_t vel) {
    Gameplay::CoinPocketedImmidiate(rbName, holeIndex, vel);
    // Counted before the view is looked up, so a body for which the board has no coin view still
    // enters the shot's statistic.
    pocketedPuckCountInThisShot += 1;
    Coin* coin = board ? board->GetCoin(rbName) : nullptr;
    if (!coin) return;
    coin->holeIndex = holeIndex;
    CarromPlayer* bottom = GetCarromPlayer(CarromPlugin::PLAYER_SELF);
    CarromPlayer* top = GetCarromPlayer(CarromPlugin::PLAYER_TOP);
    std::vector<engine::Ref<Coin>>* list = nullptr;
    if (bottom && bottom->myTurn) {
        list = &currentTurnPocketedCoinsP1;
    } else if (top && top->myTurn) {
        list = &currentTurnPocketedCoinsP2;
    }
    // When neither seat has the turn, the coin has been counted but is recorded for nobody.
    if (!list) return;
    list->emplace_back(coin);
    // Only the latest coin in a pocket stays in view.
    for (std::size_t i = 1; i < list->size(); ++i) {
        Coin* earlier = (*list)[i - 1].get();
        Coin* later = (*list)[i].get();
        if (earlier && later && earlier->holeIndex == later->holeIndex) earlier->gameObject().SetActive(false);
    }
}

void LocalOfflineDevilGamePlay::FinishTurn(CarromPlayer* turnPlayer, bool expiredOnlineTimer) {
    // The level clock keeps running across shots.
    if (auto* audio = Audio()) audio->stopQueenCoverSound();
    OnFinishTurn(turnPlayer, expiredOnlineTimer);
    if (auto* audio = Audio()) audio->playBarSwitch(1);
}

void LocalOfflineDevilGamePlay::OnFinishTurn(CarromPlayer* turnPlayer, bool) {
    CarromPlayer* bottom = GetCarromPlayer(CarromPlugin::PLAYER_SELF);
    CarromPlayer* top = GetCarromPlayer(CarromPlugin::PLAYER_TOP);
    if (turnPlayer && turnPlayer == bottom && GetPlayerStricker(CarromPlugin::PLAYER_SELF)) {
        currentTurnPocketedCoinsP2.clear();
    } else if (turnPlayer && turnPlayer == top) {
        currentTurnPocketedCoinsP1.clear();
    }

    const std::int32_t left = CarromPlugin::PluginCarrom_getCoinCountOnBoard();
    turnNumber += 1;
    if (bottom) bottom->SetScore(left);
    const std::string mode = Globals::GetModeName();
    Globals::sendGenericStat("game_shot", turnNumber, std::to_string(currentLevel), mode, std::to_string(left),
                             std::to_string(pocketedPuckCountInThisShot), staticRoomId);

    if (left <= 0) {
        // Sent before currentLevel and the coin list change, because the row reports the finished
        // level. Clearing level 3 reports 3, then currentLevel becomes 4 and that level starts.
        Globals::sendGenericStat("game_level_end", currentLevel, std::to_string(currentTurnPocketedCoinsP1.size()), mode,
                                 std::to_string(GameSessionController::getLevelTimer()),
                                 std::to_string(LevelDefinitionDevil::maxPuckCountReachedOnBoard), staticRoomId);
        currentLevel += 1;
        ShowRibbon("You Won !", "Now Level " + std::to_string(currentLevel) + "...!", 2.0f);
        turnNumber = 0;
        for (const auto& ref : currentTurnPocketedCoinsP1) {
            if (Coin* coin = ref.get()) coin->hideAll();
        }
        currentTurnPocketedCoinsP1.clear();
        if (auto* audio = Audio()) audio->playYouWin(1);

        // Level 150 itself is still played: clearing 149 gives 150 and starts it, clearing 150
        // gives 151 and leads to the result, with the seat that shot as the winner.
        if (currentLevel <= kLastLevel) {
            Globals::sendGenericStat("game_level_start", currentLevel, "null", mode, "null", "null", staticRoomId);
            if (LevelDefinitionDevil* level = CurrentLevelDefinition()) level->start(kNextLevelBuffer);
            GameSessionController::startLevelTimer();
            LevelDefinitionDevil::maxPuckCountReachedOnBoard = 0;
        } else {
            ResultGenerated(turnPlayer, nullptr, WINTYPE::NORMAL);
            if (auto* popups = PopupController::instance; popups && popups->popupResult) {
                popups->popupResult->NewModeWinBanner();
            }
        }
    }

    CarromPlugin::PluginCarrom_tryTurnForPlayer(CarromPlugin::PLAYER_SELF, true);
    // Reset only now, since the game_shot row above needed the count of the shot just finished.
    pocketedPuckCountInThisShot = 0;
    finalLevel = currentLevel;
}
