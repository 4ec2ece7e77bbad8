// `gameScene`: the controller of the scene "gameScene", where every match is played.
// Its statics carry the next match's selection across scene loads: whoever starts a match (room
// cards, deep links, challenges, chapters, Deepening, Lucky Shot) stores it here, then loads the
// scene. The scene object builds exactly one match for the selected type at start, on the scene's
// board, runs it each frame, owns the burger and emoji menus, the background, the quit dialog and
// the reactions to focus, quit and destruction. `BuildLayout` lays the whole scene out in code.
// Depends on match/Gameplay.h and match/Board.h, the frame's statistics, breadcrumbs and scene
// helpers, the lobby's popups, the online and level match classes, the social and story entry
// points (in the .cpp).
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/RectTransform.h"
#include "engine/Sprite.h"
#include "engine/SpriteRenderer.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "match/Gameplay.h"

class Board;
class DeepeningBoard;
class LuckyShotBoard;

class gameScene : public engine::Component {
  public:
    // ---- The next match's selection (kept across scene loads) -------------------------------
    // Room code of the next online match; "default" asks for any room.
    static inline std::string roomCode = "default";
    // "1" freestyle, "2" classic one against one, "4" classic four players.
    static inline std::string modeId = "2";
    // The room within the mode; "0" is the default room of an automatic Lucky Shot.
    static inline std::string roomTypeId = "0";
    static inline bool isGameVoiceChatEnabled = false;
    static inline Gameplay::GAMEPLAY_TYPE selectedGamePlayType = Gameplay::GAMEPLAY_TYPE::OFFLINE_BOT;

    static void SetGamePlayType(Gameplay::GAMEPLAY_TYPE type, const std::string& code);
    static void SetModeId(const std::string& id);
    static void SetRoomId(const std::string& id) { roomTypeId = id; }
    static void SetVoiceChat(bool flag) { isGameVoiceChatEnabled = flag; }
    static bool IsGameVoiceChatEnabled() { return isGameVoiceChatEnabled; }
    static Gameplay::GAMEPLAY_TYPE GetSelectedGamePlayType() { return selectedGamePlayType; }
    // The statistics label of the selected type: "online_random" (4, 7), "online_private" (6, 8),
    // "offline_multiplayer" (0), "offline_singleplayer" (any other).
    static std::string GetSelectedGamePlayTypeString();

    // Back to a fresh process's selection (tests).
    static void ResetSelection();

    // The realtime server a room code asks for: -1 (any server) for a missing or default code and
    // for a code that is not a decimal 32-bit number; else the number reduced by the login reply's
    // server count (`gsCount`): 0 keeps the number, -1 gives 0, any other count the truncating
    // remainder (the sign follows the number).
    static std::int32_t GetServerId(const std::optional<std::string>& code);

    // Seconds between the start of an online match and its connection to the game server.
    static constexpr float kConnectDelaySeconds = 0.3f;

    // Lays out the scene "gameScene": camera and canvas, the board with its templates, seat panels,
    // holders and labels, the top bar, the popups, the ribbon, the seat tooltips, the sounds, the
    // menus, the debug view and, last, this controller (starts run in creation order, and the
    // board's must run before the match is built).
    static void BuildLayout();

    // ---- Laid out in the scene (the scene object only reads them) --------------------------------
    Board* board = nullptr;
    LuckyShotBoard* luckyShotBoard = nullptr;
    DeepeningBoard* deepeningBoard = nullptr;
    engine::GameObject* rewardRoot = nullptr;
    engine::GameObject* freestyleHint = nullptr;
    engine::RectTransform* player1Rect = nullptr;
    engine::RectTransform* player2Rect = nullptr;
    // The burger button; its dropdown (on the same object) holds the options, index 0 settings,
    // 1 exit, 2 levels (Deepening menu only).
    engine::ui::Image* burgerMenuImg = nullptr;
    // Carries the emoji dropdown.
    engine::GameObject* emojiMenu = nullptr;
    engine::GameObject* textChat = nullptr;
    engine::ui::Text* rewardAmountText = nullptr;
    engine::GameObject* opponentStrickerHolder = nullptr;
    engine::GameObject* debugViewRoot = nullptr;
    engine::ui::Toggle* debugViewToggle = nullptr;
    engine::ui::Image* gameBg = nullptr;
    engine::SpriteRenderer* gameBoardGlow = nullptr;
    engine::SpritePtr defaultGameBg;

    // ---- Instance state ------------------------------------------------------------------------------
    // The match built at start (none for Arena, ONLINE_BOT and unknown types).
    std::unique_ptr<Gameplay> gamePlay;
    // The main camera's aspect ratio (width / height) when the object was created.
    float ratio = 0;

    // ---- Scene hooks -------------------------------------------------------------------------------
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationFocus(bool focus) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    // ---- Callbacks given to the match and bound to scene controls ----------------------------------
    void CallbackExitToLobby(const std::string& extras);
    void CallbackResetGamePlay();
    void CallbackOpenDebugView();
    void OnToggleDebugView(const engine::ui::Toggle& toggle);

    // ---- Menus ---------------------------------------------------------------------------------
    void OnClickBurgerMenu();
    void CloseBurgerMenu();
    void OnBurgerMenuSelection(const engine::ui::Dropdown& dropdown);
    void OnClickEmojiMenu();
    void CloseEmojiMenu();
    // "Do you want to exit from Brinzel?": Cancel closes, Exit quits the application.
    void ShowQuitPopup();

    void LoadGameBGIfAvailable();

  private:
    // The scene preparation of the selected type and its match (none for a type without one).
    void BuildGamePlay(Gameplay::GAMEPLAY_TYPE type);
    void PrepareOfflineScene();
    void PrepareOnlineScene();
    void PrepareChatAndEmoji();
    // Waits kConnectDelaySeconds, then connects the realtime client for the room code given.
    engine::Routine ConnectAfterDelay(std::string code);
    // The exit callback handed to every match; it reaches the scene only while it exists.
    Gameplay::CallbackDelegateToScene_OnExitToLobby ExitCallback();
    engine::ui::Dropdown* BurgerDropdown() const;
    engine::ui::Dropdown* EmojiDropdown() const;
    // The room class of the statistics rows: modeId + "_" + roomTypeId.
    static std::string RoomClass();
    // The Deepening level being played, as the statistics count it.
    static std::int32_t DeepeningLevel();
    void SendDeepeningProgressRow(const std::string& kingdom);
    void OnQuitDialogButton(bool exit);

    // The board stays reachable only while it exists (its object may be destroyed first when the
    // scene is unloaded).
    engine::Ref<Board> boardRef_;
};
