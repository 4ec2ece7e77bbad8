/*
 * Runs the match screen: it remembers which match was chosen, dresses the scene for it, builds the
 * match object and drives it until the scene goes. The selection (play type, room code, mode and
 * room type) has to be in place before Start, which reads it to pick the background, the visible
 * controls and the match class. Online types then connect after a short delay, on a server number
 * worked out from the room code. Update and the focus hook forward to the match, while the menu
 * handlers report statistics and open popups or ask the match to confirm an exit. Awake measures
 * the screen ratio, which the menu handlers reuse to place their lists. OnDestroy ends the match,
 * detaching it first from a board that is already gone.
 */
#include "match/gameScene.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <system_error>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "frame/AudioController.h"
#include "frame/GameModeConfig.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "frame/clog.h"
#include "levels/DeepeningBoard.h"
#include "levels/DeepeningHelper.h"
#include "levels/DeepeningScorePanel.h"
#include "levels/LocalOfflineDeepeningGameplay.h"
#include "levels/LocalOfflineLuckyShotGameplay.h"
#include "levels/PopupDeepeningLevel.h"
#include "lobby/DropdownController.h"
#include "lobby/PopupBase.h"
#include "lobby/PopupController.h"
#include "lobby/PopupDebug.h"
#include "lobby/PopupGeneric.h"
#include "match/Board.h"
#include "match/IngameTopHUD.h"
#include "match/LocalOfflineBotGamePlay.h"
#include "match/LocalOfflineDevilGamePlay.h"
#include "match/LocalOfflineGamePlay.h"
#include "match/LocalOfflneProgressionGameplay.h"
#include "online/FreestyleGamePlay.h"
#include "online/OnlineGamePlay.h"
#include "realtime/MiniGame.h"
#include "sdk/TWSDK.h"
#include "social/FriendsManager.h"
#include "social/PopupFriends.h"
#include "story/FtueHandler.h"
#include "story/PlayerProgressionManager.h"

namespace {

using T = Gameplay::GAMEPLAY_TYPE;
using Action = Globals::CRASH_ACTION;

// The statistics scene of this scene.
const std::string kScene = "gameplay_screen";

const char* BoolText(bool value) { return value ? "True" : "False"; }

void PlayClick() {
    if (auto* audio = AudioController::gameAudioController) audio->playButtonClick();
}

// Only a plain id names a board folder, so a room's configured value never reaches another path.
bool IsPlainBoardId(const std::string& id) { return !id.empty() && id.find_first_of("/\\.") == std::string::npos; }

}  // namespace

// ---- Selection ----------------------------------------------------------------------------------

void gameScene::SetGamePlayType(Gameplay::GAMEPLAY_TYPE type, const std::string& code) {
    // The type and the code are replaced together, so a code from an earlier private room does not
    // survive a new selection. Nothing is built here; Start acts on the stored values.
    selectedGamePlayType = type;
    roomCode = code;
    clog::log("Selected GamePlay - " + Gameplay::TypeName(type) + " :: RoomCode : " + roomCode);
}

void gameScene::SetModeId(const std::string& id) {
    modeId = id;
    // The room code in this line is whatever the last selection left, so it is the current one
    // only if SetGamePlayType ran first.
    clog::log("Selected modeId - " + modeId + " :: RoomCode : " + roomCode);
}

std::string gameScene::GetSelectedGamePlayTypeString() {
    // Free-style rooms share the name of the ordinary rooms of the same kind. Types without a case
    // of their own, ONLINE_BOT included, report as "offline_singleplayer". The quit dialog's
    // statistic uses this name.
    switch (selectedGamePlayType) {
        case T::ONLINE_PLAY:
        case T::ONLINE_FREE_STYLE_PLAY:
            return "online_random";
        case T::ONLINE_PVT_PLAY:
        case T::ONLINE_PVT_FREE_STYLE_PLAY:
            return "online_private";
        case T::OFFLINE:
            return "offline_multiplayer";
        default:
            return "offline_singleplayer";
    }
}

// Puts back the whole selection at once, so no field of an earlier online choice mixes with the
// bot match that becomes the selected type.
void gameScene::ResetSelection() {
    roomCode = "default";
    modeId = "2";
    roomTypeId = "0";
    isGameVoiceChatEnabled = false;
    selectedGamePlayType = Gameplay::GAMEPLAY_TYPE::OFFLINE_BOT;
}

// Maps a room code to a server number, with -1 for no particular server. With a server count of 5,
// code "1234" gives 1234 % 5 = 4. A missing code and the default room code give -1 before any
// parsing.
std::int32_t gameScene::GetServerId(const std::optional<std::string>& code) {
    if (!code || *code == Globals::DEFAULT_ROOM_CODE) return -1;
    std::int32_t n = 0;
    const char* first = code->data();
    const char* last = first + code->size();
    // from_chars takes no leading spaces or plus sign and ignores the locale. "12a" parses as 12
    // but stops before the end, an empty code is an error, and so is a number too large for 32
    // bits; the check below turns each of them into -1.
    const auto [end, error] = std::from_chars(first, last, n);
    // A code that is not a number names no server: the realtime client then picks any.
    if (error != std::errc() || end != last) return -1;
    // The count stays 0 when the player's load response has not arrived, which has the same effect
    // as a response that carries 0.
    std::int32_t g = 0;
    if (auto response = Globals::getCarromPlayerLoadResponse()) g = response->gsCount;
    // A count of 0 means the number is used as it is, and it has to be caught before the modulo,
    // which would divide by zero.
    if (g == 0) return n;
    // A count of -1 sends each numeric code to server 0. Taking it here also keeps -1 out of the
    // modulo, where the smallest 32-bit number would overflow.
    if (g == -1) return 0;
    return n % g;
}

// ---- Scene hooks --------------------------------------------------------------------------------

void gameScene::Awake() {
    // The call is made for its side effect and the result is dropped. A failure is logged and
    // swallowed so that the layout below still happens.
    try {
        (void)TW::TWSDK::RecorderInstance();
    } catch (const std::exception& e) {
        clog::error(e, "gameScene recorder");
    }
    auto* camera = engine::Camera::main();
    // Kept in a member because the menu handlers test it again when they place their open lists.
    // Without a camera it is 0.
    ratio = camera ? camera->aspect() : 0;
    // Screens up to this ratio keep the positions authored in the scene; the moves below are for
    // larger ratios. Each object is optional, so a scene may leave some out.
    if (ratio <= Globals::iPadRatio) return;
    if (player1Rect) player1Rect->SetLocalPosition({-210, 45, 0});
    if (player2Rect) player2Rect->SetLocalPosition({210, 45, 0});
    if (rewardRoot) rewardRoot->transform().SetLocalPosition({0, 15, 0});
    if (freestyleHint) freestyleHint->transform().SetLocalPosition({0, 190, 0});
    if (burgerMenuImg) {
        if (auto* rect = burgerMenuImg->gameObject().rectTransform()) rect->SetAnchors({0.85f, 0.02f}, {0.98f, 0.1f});
    }
    if (emojiMenu) {
        if (auto* rect = emojiMenu->rectTransform()) rect->SetAnchors({0.02f, 0.02f}, {0.15f, 0.1f});
    }
}

void gameScene::Start() {
    Globals::SendCrashLog(SceneName::gameplay_screen, *this, Action::START, "Start");
    // The raw board pointer cannot tell whether the board still exists. This reference can, and
    // OnDestroy relies on it to decide whether the match may still reach the board.
    boardRef_ = engine::Ref<Board>(board);
    FriendsManager::ResetAllIncomingChallenge();
    if (debugViewToggle) debugViewToggle->gameObject().SetActive(false);
    if (debugViewRoot) debugViewRoot->SetActive(false);
    if (auto* popups = PopupController::instance; popups && popups->popupFriends) popups->popupFriends->LoadFriends();
    if (auto* ftue = FtueHandler::instance) ftue->CheckForAvailableFtue();
    LoadGameBGIfAvailable();

    // The progression scene starts only for variant 2 or higher, an eligible player and a live
    // handler. The next scene id is a string in which "-1" means that none is left.
    if (Globals::GetPlayerProgressionVarient() >= 2) {
        auto progression = Globals::GetPlayerProgression();
        if (progression && progression->isEligible && PlayerProgressionHandler::instance) {
            const std::string next = PlayerProgressionManager::GetNextSceneIdToStart();
            if (next == "-1") {
                clog::log("Progression DONE!!!", clog::LEVEL::LEVEL3);
            } else {
                PlayerProgressionHandler::instance->StartScene(next);
            }
        }
    }

    // Building comes after the background and popups are set up, and connecting comes after
    // building, so the match object already exists when the realtime client starts to connect.
    const T type = selectedGamePlayType;
    BuildGamePlay(type);
    // A type that produced no match is never connected, even if it is an online one.
    if (gamePlay && (type == T::ONLINE_PLAY || type == T::ONLINE_PVT_PLAY || type == T::ONLINE_FREE_STYLE_PLAY ||
                     type == T::ONLINE_PVT_FREE_STYLE_PLAY)) {
        StartCoroutine(ConnectAfterDelay(roomCode));
    }
    Globals::SendCrashLog(SceneName::gameplay_screen, *this, Action::END, "Start");
}

// In each row the preparation runs before the match is constructed, so Board::isMultiplayer and
// the visible controls are already right when the constructor runs. The scene owns the result
// through gamePlay; the match gets a plain pointer to the board and a callback for leaving. An
// unknown type logs an error and leaves gamePlay untouched.
void gameScene::BuildGamePlay(Gameplay::GAMEPLAY_TYPE type) {
    // Each row: the scene's preparation for the type, then its match. The Rush and story rows join
    // with their match classes.
    switch (type) {
        case T::OFFLINE:
            // PrepareOfflineScene does not touch the top HUD, so this row switches it on itself;
            // the online rows get that from PrepareOnlineScene.
            if (board && board->ingameTopHUD) board->ingameTopHUD->gameObject().SetActive(true);
            PrepareOfflineScene();
            gamePlay = std::make_unique<LocalOfflineGamePlay>(board, type, ExitCallback());
            return;
        case T::Rush:
            PrepareOfflineScene();
            if (opponentStrickerHolder) opponentStrickerHolder->SetActive(false);
            gamePlay = std::make_unique<LocalOfflineDevilGamePlay>(board, ExitCallback());
            return;
        case T::OFFLINE_BOT:
            PrepareOfflineScene();
            gamePlay = std::make_unique<LocalOfflineBotGamePlay>(board, ExitCallback());
            return;
        case T::ONLINE_PLAY:
        case T::ONLINE_PVT_PLAY:
            // PrepareOnlineScene leaves the hint alone, so each online row has to set it: hidden
            // here, shown for free style.
            if (freestyleHint) freestyleHint->SetActive(false);
            PrepareOnlineScene();
            // The last argument is true only for a random room. A private room passes false
            // without asking the progression manager, because the type test comes first.
            gamePlay = std::make_unique<OnlineGamePlay>(
                board, type, modeId, roomTypeId, roomCode, ExitCallback(),
                type == T::ONLINE_PLAY && PlayerProgressionManager::IsProgressionBotGame());
            return;
        case T::ONLINE_BOT:
            Board::isMultiplayer = true;
            if (freestyleHint) freestyleHint->SetActive(false);
            PrepareChatAndEmoji();
            return;
        case T::ONLINE_FREE_STYLE_PLAY:
        case T::ONLINE_PVT_FREE_STYLE_PLAY:
            if (freestyleHint) freestyleHint->SetActive(true);
            PrepareOnlineScene();
            // The same rule as for OnlineGamePlay: a private free-style room never counts as a
            // progression bot game.
            gamePlay = std::make_unique<FreestyleGamePlay>(
                board, type, modeId, roomTypeId, roomCode, ExitCallback(),
                type == T::ONLINE_FREE_STYLE_PLAY && PlayerProgressionManager::IsProgressionBotGame());
            return;
        case T::OFFLINE_PLAYER_PROGRESSION:
            PrepareOfflineScene();
            gamePlay = std::make_unique<LocalOfflneProgressionGameplay>(board, type, ExitCallback());
            return;
        case T::OFFLINE_DEEPENING:
            PrepareOfflineScene();
            gamePlay = std::make_unique<LocalOfflineDeepeningGameplay>(board, deepeningBoard, type, ExitCallback());
            return;
        case T::OFFLINE_LUCKY_SHOT:
            PrepareOfflineScene();
            // Hiding the menu button also takes away the settings and exit entries that
            // OnBurgerMenuSelection serves, so in this mode leaving has to come from elsewhere,
            // such as the exit callback.
            if (burgerMenuImg) burgerMenuImg->gameObject().SetActive(false);
            gamePlay = std::make_unique<LocalOfflineLuckyShotGameplay>(board, luckyShotBoard, type, ExitCallback());
            return;
        default:
            break;
    }
    clog::error("Unrecognisable Gameplay mode !!!");
}

void gameScene::PrepareOfflineScene() {
    // These four belong to online play. The online preparation turns three of them back on as its
    // settings allow, and the free-style row turns on the hint.
    for (auto* object : {rewardRoot, emojiMenu, textChat, freestyleHint}) {
        if (object) object->SetActive(false);
    }
    // The flag is shared by the whole Board class, not held per match, so each preparation has to
    // write it; otherwise the value of the previous match would remain.
    Board::isMultiplayer = false;
}

void gameScene::PrepareOnlineScene() {
    if (board && board->ingameTopHUD) board->ingameTopHUD->gameObject().SetActive(true);
    if (rewardRoot) rewardRoot->SetActive(true);
    if (rewardAmountText) {
        // The reward shows as 0 when there is no mode configuration or the selected mode and room
        // type have no room in it.
        std::int64_t reward = 0;
        if (auto modes = GameModeConfig::getInstance()) {
            if (auto room = modes->GetRoomConfig(modeId, roomTypeId)) reward = room->reward;
        }
        rewardAmountText->text = Utils::getINCurencyFormatStringWithoutDecimal(reward);
    }
    Board::isMultiplayer = true;
    PrepareChatAndEmoji();
}

void gameScene::PrepareChatAndEmoji() {
    // The two controls have separate switches. Text chat works the other way round from a normal
    // flag: 0 shows it and any other value hides it.
    if (emojiMenu) emojiMenu->SetActive(Globals::IsChatAndEmojiV0());
    if (textChat) textChat->SetActive(Globals::GetTextChatKillSwitch() == 0);
}

// The code is taken by value because the coroutine is suspended during the wait. A reference to
// the member would see the default code if the player left for the lobby meanwhile. The client is
// looked up after the wait, and nothing happens if there is none.
engine::Routine gameScene::ConnectAfterDelay(std::string code) {
    co_await engine::WaitForSeconds(kConnectDelaySeconds);
    if (auto game = Globals::GetMg()) game->ConnectIfNotConnected(GetServerId(code));
}

Gameplay::CallbackDelegateToScene_OnExitToLobby gameScene::ExitCallback() {
    // The match keeps this callback and may call it late, so it holds a checked reference instead
    // of a bare this; a call after the scene has gone does nothing.
    engine::Ref<gameScene> self(this);
    return [self](const std::string& extras) {
        if (self) self->CallbackExitToLobby(extras);
    };
}

void gameScene::Update() {
    // The match can be absent, for instance for ONLINE_BOT, whose row builds none. The other hooks
    // test for it for the same reason.
    if (gamePlay) gamePlay->UpdateGamePlay();
}

// Gaining focus first lets the SDK handle pending links, then the event is recorded, and the match
// hears of it last.
void gameScene::OnApplicationFocus(bool focus) {
    clog::log(std::string("gameScene OnApplicationFocus ") + BoolText(focus), clog::LEVEL::LEVEL3);
    if (focus) TW::TWSDK::TriggerURIHandlers();
    Globals::SendCrashLog(SceneName::gameplay_screen, *this, Action::GENERIC,
                          std::string("OnApplicationFocus ") + BoolText(focus));
    Globals::sendStatWithRoomId(Counter::debug, focus ? 1 : 0, "gameplay.c.onapp_focus", Globals::GetModeName(), "",
                                kScene);
    // The match takes the opposite sense: true means going to the background, so losing focus
    // (false) is passed on as true.
    if (gamePlay) gamePlay->OnApplicationBGFG(!focus);
}

void gameScene::OnApplicationQuit() {
    clog::log("gameScene OnApplicationQuit", clog::LEVEL::LEVEL3);
    Globals::SendCrashLog(SceneName::gameplay_screen, *this, Action::GENERIC, "OnApplicationQuit");
    Globals::OnApplicationQuitGlobal();
    Globals::sendStatWithRoomId(Counter::debug, 1, "gameplay.c.onapp_quit", Globals::GetModeName(), "", kScene);
}

// The match goes last: the profile picture is cleared and the statistic is sent while it still
// exists.
void gameScene::OnDestroy() {
    Globals::SendCrashLog(SceneName::gameplay_screen, *this, Action::GENERIC, "OnDestroy start");
    Globals::ClearOpponentFbProfilePic();
    Globals::sendStatWithRoomId(Counter::debug, 1, "gameplay.c.scene_destroy", Globals::GetModeName(), "", kScene);
    Globals::SendCrashLog(SceneName::gameplay_screen, *this, Action::GENERIC, "OnDestroy end");
    // The match lives as long as its scene. When the board went first (the scene is being
    // unloaded), the match must not reach it while it goes.
    if (gamePlay && !boardRef_) gamePlay->board = nullptr;
    // Released here and not left to the scene's destructor, so the match's own destructor runs
    // right after the check above has cleared a dead board pointer.
    gamePlay.reset();
}

// ---- Callbacks ----------------------------------------------------------------------------------

void gameScene::CallbackExitToLobby(const std::string& extras) {
    // The extras end up only in the crash log; the lobby does not receive them from here.
    Globals::SendCrashLog(SceneName::gameplay_screen, *this, Action::GENERIC, "CallbackExitToLobby" + extras);
    // Back to the default code, for which GetServerId answers -1, so the room just left does not
    // steer a later connection.
    roomCode = Globals::DEFAULT_ROOM_CODE;
    Globals::cacheCurrentTimeForStats();
    Utils::LoadScene("lobbyScene", false, false);
}

void gameScene::CallbackResetGamePlay() {
    // Resets the board inside the existing match; the match object and its connection are not
    // rebuilt here.
    if (gamePlay) gamePlay->ResetGameBoard();
    Globals::SendCrashLog(SceneName::gameplay_screen, *this, Action::GENERIC, "CallbackResetGamePlay");
}

void gameScene::CallbackOpenDebugView() {
    if (auto* popups = PopupController::instance; popups && popups->popupDebug) {
        if (popups->popupDebug->IsViewVisible()) {
            popups->popupDebug->HideView();
        } else {
            popups->popupDebug->ShowView();
        }
    }
    Globals::SendCrashLog(SceneName::gameplay_screen, *this, Action::GENERIC, "CallbackOpenDebugView");
}

void gameScene::OnToggleDebugView(const engine::ui::Toggle& toggle) {
    if (debugViewRoot) debugViewRoot->SetActive(toggle.isOn());
}

// ---- Background ---------------------------------------------------------------------------------

void gameScene::LoadGameBGIfAvailable() {
    // Picks the board id in steps: the default, then the selected room's id if it has one, then
    // the default again if that id is unusable. An id "gold" would give
    // "gamemodes/boards/gold/gamebg" for the background and ".../boardGlow" for the glow.
    Globals::SendCrashLog(SceneName::gameplay_screen, *this, Action::START, "LoadGameBGIfAvailable");
    std::string id = Globals::DEFAULT_BOARD_ID;
    if (auto modes = GameModeConfig::getInstance()) {
        if (auto room = modes->GetRoomConfig(modeId, roomTypeId); room && room->boardid) id = *room->boardid;
    }
    // The order matters: the plain-id test comes first, so the asset check is never asked about an
    // id with a slash, a backslash or a dot, nor about an empty one.
    if (!IsPlainBoardId(id) || !Board::IsBoardCustomAssetsAvailable(id)) id = Globals::DEFAULT_BOARD_ID;
    const std::string base = "gamemodes/boards/" + id;
    std::string bgPath = base + "/gamebg";
    // The deepening and lucky shot modes replace only the background path. Their glow is still
    // loaded from the board's folder.
    if (selectedGamePlayType == T::OFFLINE_DEEPENING) bgPath = "deepening/gamebg";
    if (selectedGamePlayType == T::OFFLINE_LUCKY_SHOT) bgPath = "luckyShot/gamebg";
    auto background = TW::TWSDK::LoadAsset<engine::Sprite>(bgPath);
    auto glow = TW::TWSDK::LoadAsset<engine::Sprite>(base + "/boardGlow");
    // The glow follows the background: it is changed only when the background was loaded. In the
    // other branch the default background is restored and the glow stays as it was.
    if (background) {
        if (gameBg) gameBg->sprite = background;
        clog::log("Loading customised gamebg", clog::LEVEL::LEVEL3);
        if (gameBoardGlow) gameBoardGlow->sprite = glow;
    } else {
        if (gameBg) gameBg->sprite = defaultGameBg;
        clog::log("Loading default gamebg", clog::LEVEL::LEVEL3);
    }
    Globals::SendCrashLog(SceneName::gameplay_screen, *this, Action::END, "LoadGameBGIfAvailable");
}

// ---- Menus --------------------------------------------------------------------------------------

std::string gameScene::RoomClass() { return modeId + "_" + roomTypeId; }

// Turns the stored level text into the number sent with statistics. Leading digits are enough, so
// "12b" gives 12, while text without a leading number or too large for 32 bits leaves 0. The
// result is then cut to 16 bits: 70000 would become 70000 - 65536 = 4464.
std::int32_t gameScene::DeepeningLevel() {
    std::int32_t level = 0;
    const std::string& text = DeepeningHelper::levelToPlay;
    std::from_chars(text.data(), text.data() + text.size(), level);
    return static_cast<std::int16_t>(level);
}

engine::ui::Dropdown* gameScene::BurgerDropdown() const {
    return burgerMenuImg ? burgerMenuImg->gameObject().GetComponent<engine::ui::Dropdown>() : nullptr;
}

engine::ui::Dropdown* gameScene::EmojiDropdown() const {
    return emojiMenu ? emojiMenu->GetComponent<engine::ui::Dropdown>() : nullptr;
}

namespace {

// The controller of a dropdown's open list, or null while it is closed.
DropdownController* OpenListOf(engine::ui::Dropdown* dropdown) {
    if (!dropdown || !dropdown->list()) return nullptr;
    return dropdown->list()->GetComponentInChildren<DropdownController>();
}

}  // namespace

// Expects the dropdown to have opened its list by the time this runs, because the placement below
// works on the open list. With a closed list only the statistics and the click sound happen.
void gameScene::OnClickBurgerMenu() {
    const std::string mode = Globals::GetModeName();
    Globals::sendStatWithRoomId(Counter::button, 1, "options", mode, RoomClass(), kScene);
    Globals::sendStatWithRoomId(Counter::popup, 1, "options_popup", mode, RoomClass(), "show_" + kScene);
    PlayClick();
    auto* dropdown = BurgerDropdown();
    // Here the number of entries decides on the extra rows and the taller list, whereas
    // CloseBurgerMenu goes by the play type. A change to the menu's entries has to keep the two in
    // step.
    const bool threeOptions = dropdown && dropdown->options.size() == 3;
    if (threeOptions) {
        const std::int32_t level = DeepeningLevel();
        Globals::sendGenericStat("popup", level, "options_popup", "", "", "show", kScene);
        Globals::sendGenericStat("button", level, "options", "", "", "", kScene);
    }
    if (auto* list = OpenListOf(dropdown)) {
        if (auto* rect = list->gameObject().rectTransform()) {
            if (threeOptions) {
                // Three entries need a height of 210 and a higher position than the list's own.
                rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, 210);
                rect->SetAnchoredPosition3D({-15, 240, 0});
            }
            // Has to come after the block above, since it overrides the position set there: on a
            // wide screen a three-entry list ends at height 200 instead of 240, and a shorter one
            // at 140.
            if (ratio > Globals::iPadRatio) rect->SetAnchoredPosition3D({-15, threeOptions ? 200.0f : 140.0f, 0});
        }
    }
    Globals::SendCrashLog(SceneName::gameplay_screen, *this, Action::GENERIC, "OnClickBurgerMenu");
}

void gameScene::CloseBurgerMenu() {
    const std::string mode = Globals::GetModeName();
    Globals::sendStatWithRoomId(Counter::button, 1, "cross", mode, RoomClass(), "options_popup_" + kScene);
    Globals::sendStatWithRoomId(Counter::popup, 1, "options_popup", mode, RoomClass(), "hide_" + kScene);
    if (selectedGamePlayType == T::OFFLINE_DEEPENING) {
        const std::int32_t level = DeepeningLevel();
        Globals::sendGenericStat("popup", level, "options_popup", "", "", "hide", kScene);
        Globals::sendGenericStat("button", level, "cross", "", "", "", "options_popup");
    }
    auto* dropdown = BurgerDropdown();
    // Set before Hide, because the controller is found through the open list and cannot be reached
    // once the list is closed.
    if (auto* list = OpenListOf(dropdown)) list->disableSfx = true;
    if (dropdown) dropdown->Hide();
    PlayClick();
    Globals::SendCrashLog(SceneName::gameplay_screen, *this, Action::GENERIC, "CloseBurgerMenu");
}

// Reports how far the current level has got at the moment a menu entry is chosen; the argument
// names that entry ("exit" or "levels"). Without a score panel the row carries "0.00" and "0".
void gameScene::SendDeepeningProgressRow(const std::string& kingdom) {
    std::string progress = "0.00";
    std::string stars = "0";
    if (deepeningBoard && deepeningBoard->deepeningScorePanel) {
        char buffer[32];
        // Two decimals, so 47.5 is sent as "47.50". The size argument keeps a longer number from
        // running past the buffer.
        std::snprintf(buffer, sizeof buffer, "%.2f", deepeningBoard->deepeningScorePanel->GetCurrentGameplayPercent());
        progress = buffer;
        stars = std::to_string(deepeningBoard->deepeningScorePanel->currentStar);
    }
    std::string levelType;
    // The cast gives null both for a missing match and for one of another class, and the level
    // type is then sent empty.
    if (auto* level = dynamic_cast<LocalOfflineDeepeningGameplay*>(gamePlay.get()))
        levelType = level->GetCurrntLevelType();
    Globals::sendGenericStat("button", DeepeningLevel(), kingdom, progress, stars, levelType, "options_popup");
}

// The index is the entry's position in the dropdown: 0 settings, 1 exit, 2 level selection.
// Reordering the options in the scene therefore changes what they do. In deepening mode the game
// is paused before a popup opens over it.
void gameScene::OnBurgerMenuSelection(const engine::ui::Dropdown& dropdown) {
    const int value = dropdown.value();
    const std::string mode = Globals::GetModeName();
    const bool deepening = selectedGamePlayType == T::OFFLINE_DEEPENING;
    switch (value) {
        case 0:
            Globals::sendStatWithRoomId(Counter::popup, 1, "settings_popup", mode, RoomClass(), "show_" + kScene);
            Globals::sendStatWithRoomId(Counter::button, 1, "settings", mode, RoomClass(), "options_popup_" + kScene);
            if (deepening) {
                if (deepeningBoard) deepeningBoard->PauseGame();
                Globals::sendGenericStat("button", DeepeningLevel(), "settings", "", "", "", "options_popup");
            }
            if (auto* popups = PopupController::instance; popups && popups->popupMiniSettings) {
                popups->popupMiniSettings->ShowView();
            }
            break;
        case 1:
            Globals::sendStatWithRoomId(Counter::popup, 1, "exit_popup", mode, RoomClass(), "show_" + kScene);
            Globals::sendStatWithRoomId(Counter::button, 1, "exit", mode, RoomClass(), "options_popup_" + kScene);
            if (deepening) {
                if (deepeningBoard) deepeningBoard->PauseGame();
                if (gamePlay) SendDeepeningProgressRow("exit");
                Globals::sendGenericStat("popup", DeepeningLevel(), "exit_popup", "", "", "show", kScene);
            }
            // With the lobby open to the player, the match asks for confirmation in its own way.
            // Otherwise there is nowhere to go back to, and the scene's own dialog offers to quit
            // the application.
            if (PlayerProgressionManager::IsLobbyAccessible()) {
                if (gamePlay) gamePlay->ShowExitConfirmationPopup();
            } else {
                ShowQuitPopup();
            }
            break;
        // Choosing this entry only asks; the switch to level selection happens in the dialog's
        // second callback. The braces give popups its own scope, as the jump to default may not
        // cross its initialisation.
        case 2: {
            auto* popups = PopupController::instance;
            if (popups && popups->popupDeepeningLevel) {
                if (deepeningBoard) deepeningBoard->PauseGame();
                if (auto* dialog = PopupGeneric::popupInstance) {
                    engine::Ref<gameScene> self(this);
                    dialog->ShowGenericPopup(
                        "Exit", "If you go to level selection, you'll lose your current level progress.",
                        "Keep playing", "Levels", [] {},
                        [self] {
                            // The button may be pressed much later, so the controller is looked up
                            // again and the scene is checked through its reference instead of
                            // reusing the pointers from when the dialog opened.
                            auto* controller = PopupController::instance;
                            if (!self || !controller) return;
                            if (auto* levels = controller->popupDeepeningLevel) {
                                // The levels are refreshed before they are shown, and the score
                                // panel and the board are hidden after that, so the level view is
                                // already up when the board disappears.
                                levels->UpdateView();
                                levels->ShowView();
                            }
                            if (auto* deepeningBoard = self->deepeningBoard) {
                                if (auto* panel = deepeningBoard->deepeningScorePanel) {
                                    panel->gameObject().SetActive(false);
                                }
                                if (deepeningBoard->boardRoot) deepeningBoard->boardRoot->SetActive(false);
                            }
                            if (controller->popupPauseMenu) controller->popupPauseMenu->HideView();
                            if (PopupGeneric::popupInstance) PopupGeneric::popupInstance->HideView();
                        },
                        false, false, true, "", "", "");
                }
                // Sent as soon as the entry is chosen, before the player answers the dialog, so
                // the row also counts players who then keep playing.
                if (deepeningBoard) SendDeepeningProgressRow("levels");
            }
            break;
        }
        default:
            clog::error("Burger menu - Invalid index !!!");
            break;
    }
    Globals::SendCrashLog(SceneName::gameplay_screen, *this, Action::GENERIC,
                          "OnBurgerMenuSelection" + std::to_string(value));
}

void gameScene::OnClickEmojiMenu() {
    Globals::sendStatWithRoomId(Counter::button, 1, "emoji_pannel", Globals::GetModeName(), RoomClass(), kScene);
    PlayClick();
    // Only wide screens move the list; elsewhere it stays where the dropdown opened it.
    if (ratio > Globals::iPadRatio) {
        if (auto* list = OpenListOf(EmojiDropdown())) {
            if (auto* rect = list->gameObject().rectTransform()) rect->SetAnchoredPosition3D({12, 362, 0});
        }
    }
    Globals::SendCrashLog(SceneName::gameplay_screen, *this, Action::GENERIC, "OnClickEmojiMenu");
}

void gameScene::CloseEmojiMenu() {
    Globals::sendStatWithRoomId(Counter::button, 1, "cross", Globals::GetModeName(), RoomClass(),
                                "emoji_panel_popup_" + kScene);
    auto* dropdown = EmojiDropdown();
    // The same order as in CloseBurgerMenu: the flag has to reach the controller while the list is
    // still open.
    if (auto* list = OpenListOf(dropdown)) list->disableSfx = true;
    if (dropdown) dropdown->Hide();
    PlayClick();
    Globals::SendCrashLog(SceneName::gameplay_screen, *this, Action::GENERIC, "CloseEmojiMenu");
}

void gameScene::ShowQuitPopup() {
    auto* dialog = PopupGeneric::popupInstance;
    // Without a dialog the request is dropped with a warning; the application does not quit
    // unconfirmed.
    if (!dialog) {
        clog::warn("No dialog in this scene for \"Exit\"");
        return;
    }
    // Both buttons share this checked reference, so an answer that arrives after the scene has
    // gone is ignored.
    engine::Ref<gameScene> self(this);
    dialog->ShowGenericPopup(
        "Exit", "Do you want to exit from Brinzel?", "Cancel", "Exit",
        [self] {
            if (self) self->OnQuitDialogButton(false);
        },
        [self] {
            if (self) self->OnQuitDialogButton(true);
        },
        false, true, true, "", "", "");
}

void gameScene::OnQuitDialogButton(bool exit) {
    // Recorded for either answer, since the popup closes both ways.
    Globals::sendStats(Counter::popup, 1, "exit_popup", GetSelectedGamePlayTypeString(), RoomClass(), "hide",
                       SceneName::gameplay_screen);
    if (!exit) return;
    Globals::SendCrashLog(SceneName::lobby_screen, *this, Action::BUTTON, "ExitConfirmation");
    // The SDK gets its chance to handle the shutdown before Quit. An exception from it is logged
    // and must not escape, or the player's confirmed exit would never reach the call below.
    try {
        TW::TWSDK::HandleAppkillAndBackgroundEvents();
    } catch (const std::exception& e) {
        clog::error(e, "gameScene exit");
    }
    engine::Application::Quit();
}
