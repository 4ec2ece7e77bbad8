/*
 * Sets the pace of a level and keeps the solver, the bottom seat's score and the turn limit in
 * step as coins join. The constructor turns the level into a start count and an interval, start()
 * opens the level, and spawn() serves each later interval. Both add coins through DropNextCoin()
 * and then read the count back from the solver, so the score shows what is really on the board.
 */
#include "match/LevelDefinitionDevil.h"

#include <string>

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "frame/AudioController.h"
#include "frame/clog.h"
#include "lobby/Tooltip.h"
#include "match/CarromPlayer.h"
#include "match/LocalOfflineDevilGamePlay.h"
#include "match/solver/CarromPlugin.h"

namespace {
// Scales whole board units to the solver's fixed point: a spot at -200 is passed as -819200.
constexpr std::int32_t kUnit = 4096;

AudioController* Audio() { return AudioController::gameAudioController; }

std::int32_t CoinsOnBoard() { return CarromPlugin::PluginCarrom_getCoinCountOnBoard(); }

std::int32_t RandomSpot() {
    // The upper bound is exclusive, so the + 1 keeps kSpotMax itself reachable.
    return engine::Random::Range(LevelDefinitionDevil::kSpotMin, LevelDefinitionDevil::kSpotMax + 1);
}
}  // namespace

LevelDefinitionDevil::LevelDefinitionDevil(std::int32_t levelP, LocalOfflineDevilGamePlay* gamePlayP)
    : level(levelP), gamePlay(gamePlayP) {
    // The tests run upward, so each needs only its upper limit; a level below 1 lands in the first
    // group.
    if (level <= 3) {
        intialCount = 3;
        spawnTime = 15000;
    } else if (level <= 5) {
        intialCount = 3;
        spawnTime = 12000;
    } else if (level <= 9) {
        intialCount = 4;
        spawnTime = 12000;
    } else {
        intialCount = 5;
        spawnTime = 10000;
    }
}

void LevelDefinitionDevil::DropNextCoin() {
    // Advanced before use: temp starts at 1, so the first coin gets id 3.
    temp += 2;
    // Two separate statements fix the order of the draws; as arguments of one call their order
    // would be unspecified and a seeded run could swap x and y.
    const std::int32_t x = RandomSpot();
    const std::int32_t y = RandomSpot();
    // The one random draw of the mode: with it in the log a run can be checked against its replay.
    clog::debug("Rush level " + std::to_string(level) + " drops c" + std::to_string(temp) + " at (" +
                std::to_string(x) + ", " + std::to_string(y) + ")");
    CarromPlugin::PluginCarrom_addCoinToBoardWithPosx(temp, x * kUnit, y * kUnit);
}

void LevelDefinitionDevil::start(std::int32_t buffer) {
    for (std::int32_t i = 0; i < intialCount; ++i) DropNextCoin();
    const std::int32_t count = CoinsOnBoard();
    // Overwrites the shared maximum, so the statistic starts anew with each level.
    maxPuckCountReachedOnBoard = count;
    CarromPlayer* bottom = gamePlay ? gamePlay->GetCarromPlayer(CarromPlugin::PLAYER_SELF) : nullptr;
    if (bottom) bottom->SetScore(count);
    if (auto* audio = Audio()) audio->playAddPuckToCounter(1);
    if (!gamePlay) return;
    gamePlay->ResetElapsedTurnTimer();
    // The buffer lengthens only this first interval: level 4 with a buffer of 3000 gets 15000 ms,
    // and spawn() later sets 12000.
    gamePlay->maxTurnTime = static_cast<float>(buffer + spawnTime);
    if (bottom && bottom->tooltip) {
        bottom->tooltip->ShowToolTip("Pot all Pucks to Level Up.", 5.0f, nullptr, false);
        if (auto* left = bottom->tooltip->leftRoot) left->transform().SetLocalPosition({135, 0, 0});
    }
}

void LevelDefinitionDevil::spawn() {
    AddCoinsIfNeeded();
    if (!gamePlay) return;
    gamePlay->maxTurnTime = static_cast<float>(spawnTime);
    // Read after the possible drop, so the score includes the new coin.
    if (CarromPlayer* bottom = gamePlay->GetCarromPlayer(CarromPlugin::PLAYER_SELF)) bottom->SetScore(CoinsOnBoard());
}

void LevelDefinitionDevil::AddCoinsIfNeeded() {
    const std::int32_t before = CoinsOnBoard();
    if (auto* audio = Audio()) audio->stopTickTick();
    // At 7 coins one more still joins, making 8; at 8 nothing is added, though the ticking sound
    // has already been stopped.
    if (before > kMaxCoinsBeforeSpawn) return;
    coolOffCntr = 0;
    CarromPlayer* bottom = gamePlay ? gamePlay->GetCarromPlayer(CarromPlugin::PLAYER_SELF) : nullptr;
    if (bottom && bottom->scoreText) bottom->scoreText->text = std::to_string(before);
    DropNextCoin();
    if (auto* audio = Audio()) audio->playAddPuckToCounter(1);
    const std::int32_t after = CoinsOnBoard();
    if (after > maxPuckCountReachedOnBoard) maxPuckCountReachedOnBoard = after;
}
