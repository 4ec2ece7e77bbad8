// `Board`: the game scene's one board. The native solver's listener (it derives from CarromPlugin
// and overrides its callbacks) and the view of the solver's bodies: a Coin view per announced coin,
// a Stricker view per striker, moved as the solver reports motion; the pockets by index; the bodies
// pocketed in the current shot; and the four seats of the local screen mapped to their panels.
// Every callback that the match must know about ends in a Gameplay wrapper (or, for pocketing and
// turn end, a virtual of the match).
// Views are held by engine::Ref: a coin view that destroyed itself (its pocketing or flight ended)
// reads as gone, and destroying it again is harmless.
// Each frame the board reads one tracked finger, hands it to the solver in the local seat's frame
// and advances the solver (whose motion, collision and pocket callbacks arrive inside that step);
// it presents the strikers while a turn is set up (tools, ghosts on the bars, holder fade, aim
// arrow) and picks the collision sounds.
// Depends on match/solver/CarromPlugin.h, match/Coin.h, match/Stricker.h, match/CarromPlayer.h,
// match/IngameTopHUD.h, match/Gameplay.h and the frame's sounds and configuration (in the .cpp).
//
// Thread safety: main thread only; solver callbacks arrive inside the solver calls made there.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Sprite.h"
#include "engine/SpriteRenderer.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Text.h"
#include "match/Ball.h"
#include "match/InsertionOrderedMap.h"
#include "match/solver/CarromPlugin.h"

class Coin;
class Stricker;
class CarromPlayer;
class IngameTopHUD;
class Gameplay;

class Board : public CarromPlugin {
  public:
    enum class BOARD_STATE : std::int32_t {
        BOARD_INIT = 0,
        BOARD_START = 1,
        BOARD_PLAYER_STRIKER_TO_BOARD_PIT = 2,
        BOARD_PLAYER_PLACE_STRICKER = 3,
        BOARD_PLAYER_FIRE = 4,
        BOARD_FINISH_TURN = 5,
        BOARD_RESET = 6,
        BOARD_STATE_MAX = 7,
    };

    // A velocity, as the solver reports it, above which a pocketing or collision counts as hard.
    static constexpr std::int32_t HIGH_VELOCITY_THERSHOLD = 2500000;
    // Coin views ResetCoins destroys at most.
    static constexpr int kMaxCoinViewsReset = 31;

    static inline bool isMultiplayer = false;
    // Board log lines and warnings are written only while this is on (tests switch it on).
    static inline bool enableBoardLog = false;
    static void log(std::string_view text);
    static void warn(std::string_view text);

    // ---- Fields, in declaration order ---------------------------------------------------------------
    int touchID = -1;
    bool mousePressed = false;
    // In the order the solver announced them (see InsertionOrderedMap).
    InsertionOrderedMap<std::string, engine::Ref<Coin>> coins;
    std::map<std::string, engine::Ref<Stricker>> strickers;
    IngameTopHUD* ingameTopHUD = nullptr;
    engine::GameObject* coinPrefab = nullptr;
    engine::GameObject* strickerPrefab = nullptr;
    CarromPlayer* carromPlayer1 = nullptr;
    CarromPlayer* carromPlayer2 = nullptr;
    CarromPlayer* carromPlayer3 = nullptr;
    CarromPlayer* carromPlayer4 = nullptr;
    std::vector<engine::Ref<Ball>> pocketedCoins;
    std::map<int, engine::Vector3> holes;
    engine::GameObject* coinsRoot = nullptr;
    engine::GameObject* strickersRoot = nullptr;
    engine::GameObject* boardDecorationHolder = nullptr;
    engine::SpriteRenderer* topDecoration = nullptr;
    engine::SpriteRenderer* bottomDecoration = nullptr;
    engine::ui::Text* playerNameOnStrickerArea = nullptr;
    engine::ui::Text* playerTopNameOnStrickerArea = nullptr;
    engine::ui::Text* playerLeftNameOnStrickerArea = nullptr;
    engine::ui::Text* playerRightNameOnStrickerArea = nullptr;
    engine::Color playerTurnColor{1, 1, 1, 1};
    engine::Color playerNonTurnColor{0.5f, 0.5f, 0.5f, 1};
    Gameplay* gameplay = nullptr;
    bool debugTouchToAddACoin = false;
    engine::SpriteRenderer* playerStrickerHolder = nullptr;
    engine::SpriteRenderer* opponentStrickerHolder = nullptr;
    std::map<std::string, engine::SpriteRenderer*> sholders;
    engine::SpriteRenderer* dupePlayerStricker = nullptr;
    engine::SpriteRenderer* dupeOpponentStricker = nullptr;
    engine::SpriteRenderer* boardBg = nullptr;
    engine::SpriteRenderer* boardGlow = nullptr;
    engine::SpriteRenderer* boardShadow = nullptr;
    engine::SpriteRenderer* strikerPanel = nullptr;
    engine::SpriteRenderer* coinGlow = nullptr;
    engine::SpritePtr defaultBoardBg;
    engine::SpritePtr defaultStrickerAreaBar;
    engine::ui::Dropdown* burgerMenu = nullptr;
    engine::ui::Dropdown* emoticonMenu = nullptr;
    std::map<std::int32_t, CarromPlayer*> playerPositions;
    std::int32_t solverVersion = 0;
    std::int32_t spenitrationdepth = 0;
    std::int32_t cpenitrationdepth = 0;
    std::int32_t simaccelerationfactor = 0;
    int maxPlayerCount = 2;
    engine::RectTransform* boardRectTransform = nullptr;

    // Runs before any other start hook of the scene, so the callbacks are registered before the
    // game scene's start builds the match (whose set-up initialises the solver); and before any other
    // per-frame hook, so the solver has moved before the match, the bot and the views look at it.
    int ExecutionOrder() const override { return -1000; }
    void Start() override;
    // The frame step: while a match is set and no result is pending, the touches (unless a popup or
    // menu blocks them), then one solver update.
    void Update() override;

    // ---- Touch input ------------------------------------------------------------------------------------
    // One tracked finger: its begin (when the match allows it there) opens a gesture, its moves and
    // its end or cancel follow; a second finger is ignored while the first is held.
    void ProcessInput();
    // One touch event in the local seat's frame (board units), truncated toward zero to whole units.
    void doTouchBegin(engine::Vector2 pos);
    void doTouchMoved(engine::Vector2 pos);
    void doTouchEnd(engine::Vector2 pos);
    // The board-local point (board units, origin at the centre, z = 0) under a screen point (pixels
    // from the bottom-left), through the main camera; null when the point's ray never meets the board.
    std::optional<engine::Vector3> GetMousePos(engine::Vector2 screenPoint) const;
    // A board-local point rotated into the frame of the local seat, by the SELF panel's play order.
    engine::Vector2 GetTransformedLocalPos(engine::Vector2 localPt) const;
    // The inverse of GetTransformedLocalPos: the board-local point of a point in the local seat's frame.
    engine::Vector2 GetBoardLocalPosOfSeatPos(engine::Vector2 seatPt) const;
    // A solver touch coordinate: truncated toward zero, held within +-1e6 units (a wild screen point
    // must not overflow the conversion).
    static std::int32_t TouchUnits(float value);

    // ---- Striker presentation ------------------------------------------------------------------------
    // Places the ghost striker of the striker's bar at its x, within the solver's bar margins.
    void MoveDupeStriker(Stricker& stricker);
    // The holder's colour and every sprite of it and its active children get that alpha.
    static void SetHolderAlpha(engine::SpriteRenderer* holder, float alpha);
    void ShowHideOpponentStrickerHolder(bool flag);
    void DisablePlayerNameOnBoard();
    void EnablePlayerNameOnBoard();
    // The seat's label (SELF, TOP, LEFT, RIGHT) in the turn colour, the others not.
    void HighlightPlayerNameOnBoard(std::int32_t seat);

    // ---- Collision sounds -------------------------------------------------------------------------------
    // One sound per collider of the '|'-joined list; volume = v / vmax held to 0.1 .. 1.
    void PlayCollisionSound(bool collidedWithStriker, std::int32_t currentVelocity, std::int32_t maxVelocity,
                            const std::string& colliders);
    // The volume PlayCollisionSound plays at.
    static float CollisionVolume(std::int32_t currentVelocity, std::int32_t maxVelocity);
    // The non-empty pieces between dividers, in order.
    static std::vector<std::string> SliceString(const std::string& container, char devider);
    // The number from a name's first digit to its end (c12 -> 12, w205 -> 205); -1 without a digit
    // or when the rest is no number that fits.
    static int NameToId(const std::string& name);

    // ---- Set-up and reset -------------------------------------------------------------------------------
    void InitBoard(Gameplay* gp, bool multiplayer, int playerCount, std::int64_t formation, std::int32_t variant);
    void ApplyPhysicsSolverConfigs();
    void ResetBoard() { ResetCoins(); }
    void ResetCoins();
    void DestroyStrickers();
    void FinishTurn(bool expiredOnlineTimer);
    void DestroyGameObject(engine::GameObject* go);
    void DisableCarromPlayers();
    void EnableCarromPlayers();
    static bool IsBoardCustomAssetsAvailable(const std::string& boardid);
    void LoadBoardCustomAssets();

    // ---- Pocketed list ----------------------------------------------------------------------------------
    void ClearPocketedCoinArray() { pocketedCoins.clear(); }
    std::vector<std::string> GetPocketedCoinAsStringArray() const;
    // The pocketed bodies whose views still exist, in pocketing order.
    std::vector<Ball*> PocketedBodies() const;

    // ---- Lookups ---------------------------------------------------------------------------------------
    CarromPlayer* GetCarromPlayer(std::int32_t seat) const;
    CarromPlayer* GetCarromPlayer(const std::string& pid) const;
    CarromPlayer* GetCarromPlayerByPid(const std::string& pid) const;
    std::vector<CarromPlayer*> GetAllCarromPlayers() const;
    const std::map<std::int32_t, CarromPlayer*>& GetPlayerPositions() const { return playerPositions; }
    Stricker* GetStricker(std::int32_t seat) const;
    CarromPlayer* GetCarromPlayerOfThisStricker(const Stricker& stricker) const;
    CarromPlayer* DEBUG_GetNextPlayer(const CarromPlayer* panel) const;
    // The coin view of a body name, or null (unknown, or its view is gone).
    Coin* GetCoin(const std::string& rbName) const;
    // The coin views on the board, in the order the solver announced them.
    std::vector<Coin*> CoinsOnBoard() const;

    // ---- Solver callbacks -------------------------------------------------------------------------------
    void OnStart() override;
    void OnInit(bool isMultiplayerFlag, std::int32_t playerCount, std::int32_t cx, std::int32_t cy,
                std::int64_t formation) override;
    void OnTypeLineObstacleDestroy(std::int32_t index) override;
    void OnBoardBeginInit() override;
    void OnBoardEndInit() override;
    void OnBoardCoinReset() override;
    void OnHoleInitOnBoard(std::int32_t index, std::int32_t px, std::int32_t py) override;
    void OnLineObstacleInitOnBoard(std::int32_t index, std::int32_t px, std::int32_t py, std::int32_t qx,
                                   std::int32_t qy) override;
    void OnCoinAddToBoard(const std::string& tagName, const std::string& rbName, std::int32_t px,
                          std::int32_t py) override;
    void OnStrickerAddToBoard(const std::string& tagName, const std::string& rbName, std::int32_t px,
                              std::int32_t py) override;
    void OnStrickerToBoardPit(const std::string& tagName, const std::string& rbName, std::int32_t px,
                              std::int32_t py) override;
    void OnPocketed(const std::string& rbName, std::int32_t holeIndex, std::int32_t vel) override;
    void OnFinishTurn(bool expiredOnlineTimer) override;
    void OnCoinAdjustedOnOverlap(const std::string& rbName) override;
    void OnWallCollision(const std::string& rbName, std::int32_t vel, std::int32_t maxVel) override;
    void OnCoin_Move(const std::string& rbName, std::int32_t px, std::int32_t py, std::int32_t vel,
                     std::int32_t maxVel) override;
    void OnCoin_Destroy(const std::string& rbName) override;
    void OnCoin_StartMoving(const std::string& rbName) override;
    void OnCoin_CameToHalt(const std::string& rbName) override;
    void OnCoin_Collide(const std::string& rbName, std::int32_t vel, std::int32_t maxVelocity,
                        const std::string& colliders, std::int32_t flag) override;
    void OnStricker_StateChangeTo_Grab(const std::string& rbName) override;
    void OnStricker_StateChangeTo_ReleaseGrab(const std::string& rbName) override;
    void OnStricker_StateChangeTo_Aim(const std::string& rbName, bool releaseAim) override;
    void OnStricker_StateChangeTo_Move(const std::string& rbName) override;
    void OnStricker_StateChangeTo_Shoot(const std::string& rbName) override;
    void OnStricker_Move(const std::string& rbName, std::int32_t px, std::int32_t py, std::int32_t vel,
                         std::int32_t maxVel, std::int32_t distanceRatio) override;
    void OnStricker_Aim(const std::string& rbName, float angle, float powerScale, float powerLength) override;
    void OnStricker_StateChangeTo_PlaceStricker(const std::string& rbName) override;
    void OnStricker_Collide(const std::string& rbName, std::int32_t vel, std::int32_t maxVelocity,
                            const std::string& colliders, std::int32_t flag) override;
    void OnStricker_OverlapWithCoinStateChange(const std::string& rbName, std::int32_t isOverlap) override;
    void OnStricker_StartedMoving(const std::string& rbName) override;
    void OnStricker_CameToHalt(const std::string& rbName) override;

  private:
    bool DoCarromPlayerViewArrangement();
    Stricker* FindStricker(const std::string& rbName) const;
    // The owner panel of a mapped striker, or null.
    CarromPlayer* OwnerOf(const std::string& rbName) const;
    bool InPlaceState() const;
    engine::Vector3 BodyAngles() const;
    void HideNameLabels();
    // Whether the striker shows its tools: the match has not disabled striker touch, or it is the
    // top striker (which always shows them).
    bool ShowsTools(const Stricker& s) const;
    // While input is blocked, a tracked finger that ended (its end unseen) stops being tracked, so
    // the next touch is not shut out for good.
    void ForgetLostFinger();
    void AddDebugCoin(std::int32_t x, std::int32_t y);
    // The last point handed to the solver for the tracked finger (for an end that cannot be mapped).
    engine::Vector2 lastTouch_;
    static void CoinWarning(const std::string& rbName);
};
