// `LevelDefinitionDevil`: one Rush level: how many coins it starts with, how often a coin joins
// the board, and the white coins it drops (ids 3, 5, 7, ... in the level) at random spots. The
// spots come from the engine's random source, so a seeded engine drops the same coins every run.
// Depends on the standard library; in the .cpp the Rush match, its bottom seat and tooltip, the
// solver and the frame's sounds.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

class LocalOfflineDevilGamePlay;

class LevelDefinitionDevil {
  public:
    // Coins the board may hold before spawning stops adding (so at most one more joins).
    static constexpr int kMaxCoinsBeforeSpawn = 7;
    // Spots are whole board units in [kSpotMin, kSpotMax] on both axes.
    static constexpr int kSpotMin = -200;
    static constexpr int kSpotMax = 199;

    // The last coin id this level used; every coin added takes temp + 2.
    std::int32_t temp = 1;
    std::int32_t level = 0;
    std::int32_t intialCount = 0;
    // Reset whenever a coin is added; nothing reads it.
    std::int32_t coolOffCntr = 0;
    LocalOfflineDevilGamePlay* gamePlay = nullptr;
    // Milliseconds between added coins.
    std::int32_t spawnTime = 0;
    // The most coins on the board in the current level (for the level-end statistic).
    static inline std::int32_t maxPuckCountReachedOnBoard = 0;

    // The level's start count and interval: 1-3: 3 coins / 15 s; 4-5: 3 / 12 s; 6-9: 4 / 12 s;
    // 10 and above: 5 / 10 s.
    LevelDefinitionDevil(std::int32_t levelP, LocalOfflineDevilGamePlay* gamePlayP);

    // Drops the start coins, then runs the clock for buffer + spawnTime milliseconds and shows the
    // level's hint.
    void start(std::int32_t buffer);
    // The clock ran out: maybe one more coin, then the next interval.
    void spawn();
    // Adds one coin while the board holds kMaxCoinsBeforeSpawn or fewer.
    void AddCoinsIfNeeded();

  private:
    // Adds coin temp + 2 at a random spot.
    void DropNextCoin();
};
