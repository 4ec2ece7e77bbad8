// `Gameplay`: the base of every match mode. Exactly one match is current (`instance`); the board
// turns each solver callback into one of the non-virtual wrappers here, which add what all modes
// share (sounds, vibration, streak texts, the turn timer) and then call the mode's hook. The base
// also owns the client turn timer, the two-second delay between a result and its hand-over, the
// exit dialog and the way back to the lobby, the team and coin queries and the seats' default
// equipment.
// Depends on match/gameScene.h (the selected mode), match/Board.h, match/CarromPlayer.h,
// match/Coin.h and the frame's audio, statistics and scene helpers (in the .cpp).
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

class Board;
class CarromPlayer;
class Coin;
class Stricker;

// The level a finished match brought the player to and the reward that came with it.
struct LevelUpInfo {
    std::int64_t newLevel = 0;
    std::int64_t rewardAmount = 0;
    LevelUpInfo(std::int64_t level, std::int64_t reward) : newLevel(level), rewardAmount(reward) {}
};

namespace engine {
class GameObject;
class SpriteRenderer;
}  // namespace engine

class Gameplay {
  public:
    // The game scene's selection and a match's own type.
    enum class GAMEPLAY_TYPE : std::int32_t {
        OFFLINE = 0,
        Arena = 1,
        Rush = 2,
        OFFLINE_BOT = 3,
        ONLINE_PLAY = 4,
        ONLINE_BOT = 5,
        ONLINE_PVT_PLAY = 6,
        ONLINE_FREE_STYLE_PLAY = 7,
        ONLINE_PVT_FREE_STYLE_PLAY = 8,
        OFFLINE_PLAYER_PROGRESSION = 9,
        OFFLINE_DEEPENING = 10,
        OFFLINE_LUCKY_SHOT = 11,
        GAMEPLAY_MAX = 12,
    };

    enum class WINTYPE : std::int32_t { NORMAL = 0, OPPONENT_LEFT = 1 };

    // Coin formations: bit n set = coin n on the board (coin 0 is the queen).
    struct FORMATION {
        static constexpr std::int64_t FORMATION0 = 0x7FFFF;
        static constexpr std::int64_t FORMATION1 = 0x7FFFE;
        static constexpr std::int64_t FORMATION2 = 0x4CCFE;
        static constexpr std::int64_t FORMATION3 = 0x7F;
        static constexpr std::int64_t FORMATION4 = 0x7E;
        static constexpr std::int64_t FORMATION_PG_1 = 0;
        static constexpr std::int64_t FORMATION_FULL_SET = (std::int64_t{1} << 37) - 1;
    };

    // Run by ExitToLobby with an extras text; the game scene's loads the lobby.
    using CallbackDelegateToScene_OnExitToLobby = std::function<void(const std::string& extras)>;

    // Seconds between a result and OnResultGeneratedTimerExpire.
    static constexpr float WINLOSE_RIBON_DURATION = 2.0f;
    // The game id the online code writes into its realtime records.
    static constexpr std::string_view GAME_ID = "brinzel";

    // The enumerator's name ("ONLINE_PLAY"); the number as text for a value outside the list.
    static std::string TypeName(GAMEPLAY_TYPE type);

    // Over the game scene's selected mode id: "4" is the four-player table, "2" and "4" the
    // classic rules, "1" freestyle.
    static bool IsFourPlayer();
    static bool IsClassicMode();
    static bool IsFreeStyleMode();

    // The current match, or null. Cleared when that match is destroyed, so nothing reaches a
    // finished scene's match.
    static Gameplay* GetInstance() { return instance; }
    static bool IsGameplayObjectLive() { return isGameplayObjectLive; }
    // "CARROM_OKEY" while the solver's checksum equals its board-reset checksum, else the current
    // checksum in decimal.
    static std::string GetBoardChecksum();

    static inline Gameplay* instance = nullptr;
    static inline bool isGameplayObjectLive = false;

    // ---- Fields, in declaration order --------------------------------------------------------
    Board* board = nullptr;
    std::int64_t formation = FORMATION::FORMATION0;
    // Milliseconds used in the running turn and the length of a turn.
    float elapsedTurnTimer = 0;
    float maxTurnTime = 20000;
    GAMEPLAY_TYPE gamePlayType = GAMEPLAY_TYPE::GAMEPLAY_MAX;
    bool timerExpired = false;
    CallbackDelegateToScene_OnExitToLobby onExitToLobbyCallback;
    bool resultGenerated = false;
    CarromPlayer* winner = nullptr;
    std::shared_ptr<const LevelUpInfo> info;
    WINTYPE winType = WINTYPE::NORMAL;
    // Seconds since the result.
    float elapsedSinceResultGeneration = 0;
    bool isGameEnded = false;
    bool disableStrikerTouch = false;
    bool disableDupeStrikerTouch = false;
    int noOfPocketsInCurrentTurn = 0;
    int noOfCoinsPottedByP1 = 0;
    int noOfCoinsPottedByP2 = 0;
    bool pottedFirstCoinP1 = false;
    bool pottedFirstCoinP2 = false;
    std::optional<std::string> gameEndChestRewardType;
    bool IsRecordingStarted = false;
    int isHighlightSaved = 0;

    // ---- Construction --------------------------------------------------------------------------
    // Registers the match as current, marks it live, stores the callback and the type, resets the
    // solver, stores the board and resets the match variables.
    Gameplay(Board* board, GAMEPLAY_TYPE type, CallbackDelegateToScene_OnExitToLobby onExitToLobbyCallback);
    Gameplay(const Gameplay&) = delete;
    Gameplay& operator=(const Gameplay&) = delete;
    // Logs "Gameplay destructor called." and clears `instance` when it is this match.
    virtual ~Gameplay();

    // Stores the formation, hands it to the solver, then lays out the board (which initialises the
    // solver). Each mode's constructor calls it after its own set-up.
    void PreInitGamePlay(std::int64_t formationMask, std::int32_t variant);
    void SetFormation(std::int64_t formationMask);
    // Every active seat plays with the local player's striker and the default puck's physics.
    void SetDefaultPlayerEquipment();
    void ResetGamePlayVars();

    // ---- Virtual operations, in slot order -----------------------------------------------------
    virtual void FinishTurn(CarromPlayer* turnPlayer, bool expiredOnlineTimer);
    virtual void CoinPocketedImmidiate(const std::string& rbName, std::int32_t holeIndex, std::int32_t vel);
    virtual int GetFreestyleMaxScore() { return 0; }
    virtual void OnUpdate();
    virtual bool shouldTimerBeRunning();
    virtual bool IsStrikerMovementEnabled(engine::Vector3 mousePos) {
        (void)mousePos;
        return true;
    }
    virtual float CalculateElapsedTurnTimerValue();
    virtual void OnCoinCameToHalt(const std::string& rbName) { (void)rbName; }
    virtual void OnCreateTrigger(std::int32_t index, engine::GameObject* go, std::int32_t size) {
        (void)index, (void)go, (void)size;
    }
    virtual void OnHoleAddedToBoard(std::int32_t index, std::int32_t px, std::int32_t py) {
        (void)index, (void)px, (void)py;
    }
    virtual void OnLineObstacleAddedToBoard(std::int32_t index, std::int32_t px, std::int32_t py, std::int32_t qx,
                                            std::int32_t qy) {
        (void)index, (void)px, (void)py, (void)qx, (void)qy;
    }
    virtual void OnLineObstacleDestroy(std::int32_t index) { (void)index; }
    virtual void OnObstacleCoinAddedToBoard(Coin* coin) { (void)coin; }
    virtual void OnResultGenerated(CarromPlayer* winnerPlayer) = 0;
    virtual void OnResultGeneratedTimerExpire(CarromPlayer* winnerPlayer, std::shared_ptr<const LevelUpInfo> levelUp,
                                              WINTYPE type) = 0;
    virtual void OnClientTurnTimerExpiry() = 0;
    virtual void OnApplicationBGFG(bool isBg) = 0;
    virtual bool IsMultiplayer() = 0;
    virtual void OnInit(CarromPlayer* p1, CarromPlayer* p2, CarromPlayer* p3, CarromPlayer* p4) = 0;
    virtual void OnBoardCoinReseted() = 0;
    virtual void OnFinishTurn(CarromPlayer* turnPlayer, bool expiredOnlineTimer) = 0;
    virtual void OnStateChangeToPlaceStricker(CarromPlayer* turnPlayer) = 0;
    virtual void OnStateChangeToGrab(CarromPlayer* turnPlayer) = 0;
    virtual void OnStrickerShoot(CarromPlayer* turnPlayer) = 0;
    virtual void OnStateChangeToReleaseGrab(CarromPlayer* turnPlayer) = 0;
    virtual void OnStateChangeToStrickerMove(CarromPlayer* turnPlayer) = 0;
    virtual void OnStateChangeToStrickerAim(CarromPlayer* turnPlayer, bool releaseAim) = 0;
    virtual void OnStrickerMoving(CarromPlayer* turnPlayer) = 0;
    virtual void OnStrickerAiming(CarromPlayer* turnPlayer, float angle, float powerScale, float powerLength) = 0;
    virtual void OnFoul(CarromPlayer* turnPlayer, bool isStrikerFoul) = 0;
    virtual void OnQueenCoverFailed(CarromPlayer* turnPlayer) = 0;
    virtual void OnQueenCoverSucccess(CarromPlayer* turnPlayer) = 0;
    virtual void OnPoketedCoin(CarromPlayer* turnPlayer) = 0;
    virtual void OnCoinBackToBoard(CarromPlayer* turnPlayer) = 0;
    virtual void OnRestoreCoinsFromCache(std::int64_t checksum) = 0;
    virtual void OnExitToLobby() = 0;
    virtual float GetHolderMinimumAlphaValue(bool self) = 0;
    virtual void OnQueenJustPocketed(CarromPlayer* turnPlayer) = 0;
    virtual bool IsGameStarted() = 0;
    virtual void OnCoinCollided(const std::string& rbName, const std::string& colliders, std::int32_t flag) = 0;

    // ---- Accessors -------------------------------------------------------------------------------
    bool IsResultGenerated() const { return resultGenerated; }
    GAMEPLAY_TYPE GetGamePlayType() const { return gamePlayType; }
    Board* GetBoard() const { return board; }
    int GetHighlightSaved() const { return isHighlightSaved; }
    float GetElapsedTurnTime() const { return elapsedTurnTimer; }
    void SetMaxTurnTime(float ms) { maxTurnTime = ms; }
    bool IsPvtGamePlay() const;
    // Asks about the current match, whichever object it is asked on.
    bool IsOnlineGamePlayType() const;
    CarromPlayer* GetMe() const;
    CarromPlayer* GetCarromPlayer(std::int32_t seat) const;
    CarromPlayer* GetCarromPlayerByPid(const std::string& pid) const;
    std::vector<CarromPlayer*> GetAllCarromPlayers() const;
    Stricker* GetPlayerStricker(std::int32_t seat) const;
    CarromPlayer* GetCurrentTurnPlayer() const;
    engine::SpriteRenderer* GetOpponentDupeStricker() const;

    // ---- Wrappers raised by the board ------------------------------------------------------------
    void InitGamePlay(CarromPlayer* p1, CarromPlayer* p2, CarromPlayer* p3, CarromPlayer* p4);
    void BoardCoinReseted();
    void StateChangeToGrab(CarromPlayer* turnPlayer);
    void StateChangeToReleaseGrab(CarromPlayer* turnPlayer);
    void StateChangeToPlaceStricker(CarromPlayer* turnPlayer);
    void StateChangeToStrickerMove(CarromPlayer* turnPlayer);
    void StateChangeToStrickerAim(CarromPlayer* turnPlayer, bool releaseAim);
    void StateChangeToShoot(CarromPlayer* turnPlayer);
    void StrickerMoving(CarromPlayer* turnPlayer);
    void StrickerAiming(CarromPlayer* turnPlayer, float angle, float powerScale, float powerLength);
    void CoinCameToHalt(const std::string& rbName);
    void HoleAddedToBoard(std::int32_t index, std::int32_t px, std::int32_t py);
    void LineObstacleAddedToBoard(std::int32_t index, std::int32_t px, std::int32_t py, std::int32_t qx,
                                  std::int32_t qy);
    void LineObstacleDestroy(std::int32_t index);
    void ObstacleCoinAddedToBoard(Coin* coin);
    void CoinCollided(const std::string& rbName, const std::string& colliders, std::int32_t flag);
    void CreateTrigger(std::int32_t index, engine::GameObject* go, std::int32_t size);

    // ---- Wrappers called by the modes' rules (sound first, then the hook) -------------------------
    void Foul(CarromPlayer* turnPlayer, bool isStrikerFoul);
    void QueenJustPocketed(CarromPlayer* turnPlayer);
    void QueenCoverFailed(CarromPlayer* turnPlayer);
    void QueenCoverSucccess(CarromPlayer* turnPlayer);
    void PoketedCoin(CarromPlayer* turnPlayer);
    void CoinBackToBoard(CarromPlayer* turnPlayer);

    // ---- Solver operations -----------------------------------------------------------------------
    // Asks the board to end the running turn; the solver answers through the virtual FinishTurn.
    void FinishTurn(bool expiredOnlineTimer);
    void ResetGameBoard();
    std::vector<std::int32_t> getStrickerPosAndForceOrVelx(std::int32_t seat);
    std::vector<std::int32_t> getBoardCoinInfox();
    void RestoreCoinsFromCache();
    void LoadEquipedEquipmentConfig();
    void DebugAddACoinOnNextTouch();

    // ---- Timer, result and exit ------------------------------------------------------------------
    void ResetElapsedTurnTimer();
    bool IsTurnTimerEnabled() const;
    void ExpireTurnTimer();
    void ResultGenerated(CarromPlayer* winnerPlayer, std::shared_ptr<const LevelUpInfo> levelUp, WINTYPE type);
    void UpdateGamePlay() { OnUpdate(); }
    void ShowExitConfirmationPopup();
    // The dialog's two buttons (also reached from the dialog's callbacks).
    void OnKeepPlaying();
    void OnLeaveGame();
    void ExitToLobby();

    // ---- Coin and team queries -------------------------------------------------------------------
    bool isQueenInFormation() const { return (formation & 1) != 0; }
    bool isStrickerPotted() const;
    Coin* isQueenPotted() const;
    void getAllOfPlayersCoinsPotted(const CarromPlayer* turnPlayer, std::vector<Coin*>& list, bool excludeQueen) const;
    int getNumberOfPlayersCoinsInBoard(const CarromPlayer* player) const;
    void getMyCoinsInBoard(const CarromPlayer* player, std::vector<Coin*>& list, bool excludeQueen) const;
    bool IsLastCoinRemainning(const CarromPlayer* p) const;
    bool IsQueenAvilableOnBoard() const;
    void SetPlayerCoinShine(const CarromPlayer* p) const;
    bool IsMyTeam(const CarromPlayer* player) const;
    std::vector<CarromPlayer*> GetMyTeam(CarromPlayer* player) const;
    std::vector<CarromPlayer*> GetOpponentTeam(const CarromPlayer* player) const;

    // ---- Screen operations -----------------------------------------------------------------------
    void ShowGraphiti(const std::string& txt, const std::string& secondTxt, const std::string& hexCode, float pitch,
                      bool isFirst);
    bool IsIngameInputBlockedByUI();
    void HideIngameLowPriorityUIs();

    // The exit dialog's message for a type.
    static std::string ExitConfirmationMessage(GAMEPLAY_TYPE type);

  private:
    static bool IsTimedType(GAMEPLAY_TYPE type);
    // The streak step shared by every counted pocket.
    void CountStreakPocket(int& counter, bool& firstShown);
};
