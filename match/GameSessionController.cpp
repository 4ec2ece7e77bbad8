/*
 * Stamps the engine clock into shared start times and subtracts them on demand; a quit during Rush
 * reports from them.
 */
#include "match/GameSessionController.h"

#include <string>

#include "engine/Time.h"
#include "frame/Globals.h"
#include "match/LocalOfflineDevilGamePlay.h"
#include "match/gameScene.h"
#include "match/solver/CarromPlugin.h"

void GameSessionController::startLevelTimer() { startTime = engine::Time::time(); }

void GameSessionController::startGameModeTimer() { gameModeStartTime = engine::Time::time(); }

// The cast drops the fraction: a level started at 10.0 and read at 69.9 gives 59.
int GameSessionController::getLevelTimer() { return static_cast<int>(engine::Time::time() - startTime); }

int GameSessionController::getModeTimer() { return static_cast<int>(engine::Time::time() - gameModeStartTime); }

void GameSessionController::OnApplicationQuit() {
    // Leaving Rush through the exit dialog does not rely on this; Gameplay::OnLeaveGame sends its
    // own row.
    if (gameScene::selectedGamePlayType != Gameplay::GAMEPLAY_TYPE::Rush) return;
    Globals::sendGenericStat("game_end", CarromPlugin::PluginCarrom_getCoinCountOnBoard(),
                             std::to_string(LocalOfflineDevilGamePlay::finalLevel), "rush",
                             std::to_string(getModeTimer()), "force", LocalOfflineDevilGamePlay::staticRoomId);
}
