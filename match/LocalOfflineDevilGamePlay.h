// `LocalOfflineDevilGamePlay`: Rush, the single-player clearing game. The bottom seat shoots alone
// on a board that starts each level with a few white coins; a coin joins whenever the level's clock
// runs out (the clock also runs while coins move), and a level is won when the board is empty.
// Clearing level 150 wins the game. No fouls, no opponent: the bottom seat keeps the turn after
// every shot. It keeps the classic match's seats, set-up and result hooks and replaces the shot
// evaluation; the levels are LevelDefinitionDevil.
// Depends on match/LocalOfflineGamePlay.h and match/LevelDefinitionDevil.h; in the .cpp the board,
// its seats and coin views, the ribbon, the result popup, GameSessionController and the frame's
// sounds and statistics.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "match/Coin.h"
#include "match/LevelDefinitionDevil.h"
#include "match/LocalOfflineGamePlay.h"

class LocalOfflineDevilGamePlay : public LocalOfflineGamePlay {
  public:
    // The last level that is played; clearing it is the win.
    static constexpr std::int32_t kLastLevel = 150;
    // Level definitions made (1 to 199; those above kLastLevel are never started).
    static constexpr std::int32_t kLevelCount = 199;
    // Extra milliseconds on the first interval of every level after the first.
    static constexpr std::int32_t kNextLevelBuffer = 3000;

    // ---- Fields, in declaration order (the room id is the classic match's `roomId`) -----------
    std::int32_t currentLevel = 1;
    // Index = level; entry 0 stays empty.
    std::vector<std::unique_ptr<LevelDefinitionDevil>> allLevels;
    // Coins pocketed while the bottom (P1) or the top (P2) seat had the turn; P1 collects over the
    // level. Views destroy themselves at the end of their flights, so these are handles.
    std::vector<engine::Ref<Coin>> currentTurnPocketedCoinsP1;
    std::vector<engine::Ref<Coin>> currentTurnPocketedCoinsP2;
    // Shots in the current level.
    std::int32_t turnNumber = 0;
    // currentLevel after the last shot (the exit flow and the quit statistic read it).
    static inline std::int32_t finalLevel = 0;
    // Bodies pocketed in the current shot, the striker included.
    std::int32_t pocketedPuckCountInThisShot = 0;
    // The room id for code that has no match object.
    static inline std::string staticRoomId;

    LocalOfflineDevilGamePlay(Board* board, CallbackDelegateToScene_OnExitToLobby onExitToLobbyCallback);

    // In Rush: a fresh "rush_" + number room id, also kept in staticRoomId.
    std::string getRushModeRoomID();
    static std::int32_t getFinalLevel() { return finalLevel; }
    LevelDefinitionDevil* CurrentLevelDefinition() const;

    // ---- Replaced operations of Gameplay, in slot order -----------------------------------------
    void FinishTurn(CarromPlayer* turnPlayer, bool expiredOnlineTimer) override;
    void CoinPocketedImmidiate(const std::string& rbName, std::int32_t holeIndex, std::int32_t vel) override;
    // On until the game ends and until the clock expires, whatever the board does.
    bool shouldTimerBeRunning() override;
    void OnClientTurnTimerExpiry() override;
    void OnFinishTurn(CarromPlayer* turnPlayer, bool expiredOnlineTimer) override;
    void OnExitToLobby() override {}

  private:
    void SetUpSeats();
};
