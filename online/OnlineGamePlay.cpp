/*
 * Runs one client's side of an online match. The constructor opens matchmaking, OnRoomStart binds
 * the listed players to seats and tunes in to the room's WormHole channel, OnServerMessage routes
 * what arrives, OnRoomEnd turns the final positions into a result, and OnPlayAgain prepares the
 * same object for another room. Seats are relative to the local player, who takes PLAYER_SELF, so
 * lists from the server are rotated before use. Callbacks handed to popups and channels look up
 * the live match when they run instead of holding this object, which may be gone by then.
 */
#include "online/OnlineGamePlay.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "economy/EquipmentConfig.h"
#include "engine/PlayerPrefs.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "frame/AudioController.h"
#include "frame/GameModeConfig.h"
#include "frame/GlobalObserver.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/PopupController.h"
#include "lobby/PopupDebug.h"
#include "lobby/PopupGeneric.h"
#include "lobby/RibbonText.h"
#include "match/Board.h"
#include "match/CarromPlayer.h"
#include "match/IngameTopHUD.h"
#include "match/gameScene.h"
#include "match/solver/CarromPlugin.h"
#include "online/BrinzelRoomGameHandler.h"
#include "online/CarromGameRoom.h"
#include "online/PopupResult.h"
#include "online/PopupRoomJoin.h"
#include "online/RoomCard.h"
#include "online/TurnContext.h"
#include "platform/device/Permissions.h"
#include "realtime/GameRoomContext.h"
#include "realtime/MiniGame.h"
#include "realtime/WormHole.h"
#include "sdk/ConfigFile.h"
#include "sdk/JsonConvert.h"
#include "sdk/TWException.h"
#include "sdk/TWSDK.h"
#include "social/AVTalk.h"
#include "social/TextchatAndEmojiController.h"
#include "story/FtueHandler.h"
#include "story/PlayerProgressionManager.h"

namespace {

using T = Gameplay::GAMEPLAY_TYPE;
using Seat = CarromPlugin::PLAYER_POSITION_ID;
constexpr const char* kScene = "gameplay_screen";

// Voice counts as off until the player's load reply is there and carries a voice block; either of
// its two flags then turns it off.
bool VoiceChatEnabled() {
    auto reply = Globals::carromPlayerLoadResponse;
    const auto& voice = reply ? reply->voiceChatClientData : nullptr;
    return voice && !voice->killSwitchTurnedOn && !voice->disabledForUnsupportedVersion;
}

// Mode "1" with room type "3" gives "1_3".
std::string RoomKey() { return gameScene::modeId + "_" + gameScene::roomTypeId; }

void CountDebug(const std::string& kingdom, const std::string& phylum, const std::string& clazz) {
    Globals::sendStatWithRoomId(Counter::debug, 1, kingdom, phylum, clazz, kScene);
}

PopupResult* ResultPopup() { return PopupController::instance ? PopupController::instance->popupResult : nullptr; }
PopupRoomJoin* RoomJoinPopup() {
    return PopupController::instance ? PopupController::instance->popupRoomJoin : nullptr;
}

// The seats of the table in the order they are handed out from the own place on.
std::vector<std::int32_t> CyclicSeats(bool fourPlayer) {
    // List neighbours sit side by side and players two places apart sit opposite each other; a
    // table of two uses only the facing seats.
    if (fourPlayer) return {Seat::PLAYER_SELF, Seat::PLAYER_LEFT, Seat::PLAYER_TOP, Seat::PLAYER_RIGHT};
    return {Seat::PLAYER_SELF, Seat::PLAYER_TOP};
}

std::string SeatName(std::int32_t seat) {
    switch (seat) {
        case Seat::PLAYER_SELF:
            return "PLAYER_SELF";
        case Seat::PLAYER_TOP:
            return "PLAYER_TOP";
        case Seat::PLAYER_LEFT:
            return "PLAYER_LEFT";
        case Seat::PLAYER_RIGHT:
            return "PLAYER_RIGHT";
        default:
            return std::to_string(seat);
    }
}

void ShowDialog(const std::string& title, const std::string& message, std::function<void()> onExit,
                bool closeButton = false) {
    // Without a dialog in the scene only the error is logged and onExit does not run, so nothing
    // may depend on it being called.
    auto* dialog = PopupGeneric::popupInstance;
    if (!dialog) {
        clog::error("No dialog in the scene for: " + title);
        return;
    }
    dialog->ShowGenericPopup(title, message, "Exit To Lobby", "", std::move(onExit), nullptr, false, false, closeButton,
                             "", "", "");
}

}  // namespace

// ---- Creation ------------------------------------------------------------------------------------

OnlineGamePlay::OnlineGamePlay(Board* boardValue, GAMEPLAY_TYPE type, std::string mode, std::string room,
                               std::string code, CallbackDelegateToScene_OnExitToLobby callback, bool progression)
    : GameplayHooks(boardValue, type, std::move(callback)),
      roomCode(std::move(code)),
      modeId(std::move(mode)),
      roomCardId(std::move(room)) {
    (void)progression;
    clog::log("+++++++++++++ Initing OnlineGamePlay  +++++++++++++Type:" + TypeName(type) + "; mode :" + modeId +
              "; roomType :" + roomCardId + "; roomcode :" + roomCode);
    wifiLowIndicatorThresholdTime = GetWifiLowIndicatorThreshold();
    clog::log("game server url --> " + debugGameServerURL);
    // Hands this match to the room handler; the destructor withdraws it again. Virtual functions
    // called from this constructor resolve to this class at the latest, so overrides in a derived
    // mode such as FreestyleGamePlay take no part in these steps.
    BrinzelRoomGameHandler::HandleGamePlay(this);
    PreInitGamePlay(FORMATION::FORMATION0, 0);
    if (auto* self = GetCarromPlayer(Seat::PLAYER_SELF)) self->SetAvatarID(Globals::GetAvatarID());
    // The side seats are given a picture only at a table of four.
    std::vector<std::int32_t> pictured = {Seat::PLAYER_SELF, Seat::PLAYER_TOP};
    if (IsFourPlayer()) pictured = {Seat::PLAYER_SELF, Seat::PLAYER_TOP, Seat::PLAYER_LEFT, Seat::PLAYER_RIGHT};
    for (auto seat : pictured)
        if (auto* panel = GetCarromPlayer(seat)) panel->UpdateProfilePic();
    if (board) board->ShowHideOpponentStrickerHolder(false);
    // This reason also marks the first matchmaking: ShowRoomJoin compares against the same text,
    // so the two must change together.
    ShowRoomJoin(false, "reason.roomjoin_exit");
}

// Clears the handler's pointer only while it still names this match, so that a newer match
// registered in the meantime is not cut off.
OnlineGamePlay::~OnlineGamePlay() {
    if (BrinzelRoomGameHandler::gamePlayToHandle == this) BrinzelRoomGameHandler::gamePlayToHandle = nullptr;
}

void OnlineGamePlay::ShowRoomJoin(bool rematch, const std::string& exitReason) {
    auto* popup = RoomJoinPopup();
    if (!popup) {
        clog::error("No matchmaking popup in the scene");
        return;
    }
    // The first matchmaking counts the room card's random pick; every later one the mode.
    const bool first = exitReason == "reason.roomjoin_exit";
    // The callback copies the flag and the reason and does not capture this, so it stays valid if
    // the match is destroyed while the popup is open.
    popup->ShowRoomJoin(
        [first, exitReason] {
            // The statistic's value is read when the player exits, not when the popup opens.
            const std::string phylum =
                first ? std::to_string(RoomCard::randomRoomSelectionForStats) : Globals::GetModeName();
            ExitWithReason(phylum, exitReason);
        },
        rematch);
}

// Leaves through whichever match is live, so callbacks can use it without an object. The exit is
// counted even when no match is live.
void OnlineGamePlay::ExitWithReason(const std::string& phylum, const std::string& reason) {
    if (auto* live = Gameplay::GetInstance()) live->ExitToLobby();
    CountDebug("gameplay.c.exittolobby", phylum, reason);
}

// The whole setting must parse as a number above zero: "2.5" gives 2.5, while "2.5s", "0" and "-1"
// give the default. A config exception is logged and ends with the default too, so a bad setting
// cannot stop the match from being created.
float OnlineGamePlay::GetWifiLowIndicatorThreshold() {
    std::string text;
    try {
        text = TW::ConfigFile::getInstance().Value("CarromConfig", "wifiblinklowthreshold", "");
    } catch (const TW::TWException& e) {
        clog::warn(std::string("wifiblinklowthreshold: ") + e.what());
    }
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Comparing end with the end of the text rejects trailing characters, and !(value > 0) rejects
    // NaN as well, which value <= 0 would let through.
    if (error != std::errc() || end != text.data() + text.size() || !(value > 0))
        return WIFI_LOW_INDICATOR_THRESHOLD_TIME_DEFAULT;
    return value;
}

// ---- Hooks ---------------------------------------------------------------------------------------

void OnlineGamePlay::OnInit(CarromPlayer* p1, CarromPlayer* p2, CarromPlayer* p3, CarromPlayer* p4) {
    clog::log("+++++++++++++ GAMEPLAY - ONLINE +++++++++++++");
    if (auto* popups = PopupController::instance) {
        if (auto* debug = popups->popupDebug) debug->CreateDebugView();
    }
    for (auto* seat : {p1, p2, p3, p4}) {
        if (!seat) continue;
        // Empties the seat's network player so that none from an earlier room remains; OnRoomStart
        // binds the new ones.
        seat->SetSDKPlayer(std::nullopt);
        seat->SetScore(0);
        seat->SetSelf(seat->whichPlayer == Seat::PLAYER_SELF);
    }
}

void OnlineGamePlay::OnUpdate() {
    Gameplay::OnUpdate();
    // The send timers advance only in this board state, and remote input is interpolated only
    // while somebody else has the turn. The connection check below runs in every state.
    if (CarromPlugin::PluginCarrom_getBoardState() == 3) {
        const auto dt = static_cast<float>(engine::Time::deltaTime());
        elapsedTimeSinceLastSentMoveOrAimMsgOnMg += dt;
        elapsedTimeSinceLastSentMoveOrAimMsgOnWh += dt;
        CarromPlayer* turnPlayer = GetCurrentTurnPlayer();
        if (turnPlayer && !turnPlayer->IsSelf()) InterpolateRemoteInputs();
    }
    CheckOpponentConnection();
}

// The position is ignored. Two independent flags block the striker, so clearing one does not free
// it while the other is set.
bool OnlineGamePlay::IsStrikerMovementEnabled(engine::Vector3) {
    return !disableStrikerTouch && !disableDupeStrikerTouch;
}

void OnlineGamePlay::OnApplicationBGFG(bool isBg) {
    // The flags belong to the current turn, so without one there is nothing to mark. They are only
    // ever set here: a player who leaves and returns within a turn has both.
    if (!currentTurnContext) return;
    if (isBg)
        currentTurnContext->didBGhappen = true;
    else
        currentTurnContext->didFGHappen = true;
}

// ---- Join parameters -----------------------------------------------------------------------------

std::string OnlineGamePlay::GetRoomJoinSpecName() {
    // The progression test comes first, so a bot game is "ftue" even at a table of four. An empty
    // result means no special game, and GetConnectionLabels then leaves that label out.
    if (PlayerProgressionManager::IsProgressionBotGame()) return "ftue";
    if (gameScene::GetSelectedGamePlayType() == T::ONLINE_PLAY && IsFourPlayer()) return "classic2x2";
    return "";
}

// Labels about one player carry the pid in their key, so that two players of a room do not
// overwrite each other; labels about the room use the bare key. The solver version joins key and
// pid directly while the tags put "_" between them, and whoever reads the labels must build the
// same keys.
OnlineGamePlay::ConnectionLabels OnlineGamePlay::GetConnectionLabels() const {
    auto game = GetMg();
    // The game's own pid is preferred; the global one stands in while there is no game.
    const std::string pid = game ? game->GetPid() : Globals::getPlayerPID();
    const std::string spec = GetRoomJoinSpecName();
    ConnectionLabels labels;
    labels.emplace_back(CarromGameRoom::GDATA_KEY_SOLVER_VERSION + pid,
                        std::to_string(CarromPlugin::PluginCarrom_getSolverVersion()));
    labels.emplace_back(CarromGameRoom::GDATA_KEY_ROOMCARDID, roomCardId);
    if (PlayerProgressionManager::IsProgressionBotGame())
        labels.emplace_back(CarromGameRoom::GDATA_KEY_PROGRESSION_TAG + "_" + pid, spec);
    else
        labels.emplace_back(CarromGameRoom::GDATA_KEY_CHEST_FTUE_TAG + "_" + pid, "GAME_END");
    if (!spec.empty()) labels.emplace_back(CarromGameRoom::GDATA_KEY_SPECIAL_GAME_TAG, spec);
    return labels;
}

// ---- Seat order ----------------------------------------------------------------------------------

std::map<std::string, std::int32_t> OnlineGamePlay::GetCPViewOrder(
    std::int32_t playerOrder, const std::vector<mg::common::PlayerDisplayInfo>& players) {
    // Rotates the list so that the local player, at the 1-based place playerOrder, gets
    // PLAYER_SELF and the others follow in list order. With players A, B, C, D and playerOrder 3,
    // C is SELF, D LEFT, A TOP and B RIGHT. The list must be complete; otherwise the map is empty
    // and no seat can be assigned.
    const bool four = IsFourPlayer();
    const std::size_t size = four ? 4 : 2;
    if (players.size() != size) {
        clog::error(std::string("GetCPViewOrder validation failed 2, is4player : ") + (four ? "True" : "False") +
                    ", lenght : " + std::to_string(players.size()));
        return {};
    }
    // Also catches a local player missing from a full list: OnRoomStart then passes size + 1.
    if (playerOrder < 1 || playerOrder > static_cast<std::int32_t>(size)) return {};
    std::map<std::string, std::int32_t> order;
    const auto seats = CyclicSeats(four);
    for (std::size_t k = 0; k < size; ++k)
        order[players[(static_cast<std::size_t>(playerOrder - 1) + k) % size].pid] = seats[k];
    return order;
}

std::map<std::size_t, std::int32_t> OnlineGamePlay::GetCPViewOrderForIncompleteList(
    std::int32_t playerOrder, const std::vector<mg::common::PlayerDisplayInfo>& players) {
    // The same rotation while players are still joining. It turns by the table's size, not the
    // list's, so seats stay put as the list grows. The keys are list indices: at a table of four
    // with three players and playerOrder 2, index 1 is SELF, 2 is LEFT and 0 is RIGHT, while TOP
    // waits for index 3.
    const bool four = IsFourPlayer();
    const std::size_t size = four ? 4 : 2;
    std::map<std::size_t, std::int32_t> order;
    if (playerOrder < 1 || playerOrder > static_cast<std::int32_t>(size)) return order;
    const auto seats = CyclicSeats(four);
    for (std::size_t k = 0; k < size; ++k) {
        const std::size_t index = (static_cast<std::size_t>(playerOrder - 1) + k) % size;
        if (index < players.size()) order[index] = seats[k];
    }
    return order;
}

// ---- Room start ----------------------------------------------------------------------------------

void OnlineGamePlay::OnRoomStart(mg::sdk::GameRoomContext& context, const mg::common::SGameStartMg& start) {
    cachedGameStartContext = CarromGameStartContext::FromGameStart(start);

    auto game = GetMg();
    const std::string own = game ? game->GetPid() : Globals::getPlayerPID();
    // One match object can pass through several rooms by way of OnPlayAgain, so the previous
    // room's opponents must go before the new ones are added.
    otherPlayersIdsOnBoard.clear();
    for (const auto& player : start.playerDisplayInfo)
        if (player.pid != own) otherPlayersIdsOnBoard.push_back(player.pid);

    if (auto* ftue = FtueHandler::instance) {
        const std::string step = ftue->GetCurrentFtueId();
        // Starting an online room ends these two tutorial steps; any other step is left as it is.
        if (step == "Ftue2" || step == "Ftue3") ftue->EndFtue(step);
    }

    Globals::gameCount += 1;
    Globals::onlineGameCount += 1;
    // Rematch answers, the open turn and the checksum positions belong to the room before; left in
    // place they would carry over, and a stale rejection would hide the play again offer at the
    // next result.
    opponentRejectedRematchRequest = false;
    playerRequestedRematch = false;
    currentTurnContext.reset();
    checksumOverrideCoinPositions.clear();
    // Only the address is kept, so the context must outlive its use through this pointer. The
    // channel name is copied on the next line because OnExitToLobby needs it to close the channel.
    roomContext = &context;
    wormholeChannelForRoom = context.roomId;
    clog::log("OnRoomStart " + context.roomId);

    // The listener reaches whichever online match is live when a message arrives.
    TW::WormHole::GetSafe()->TuneInChannel(
        context.roomId, otherPlayersIdsOnBoard,
        [](const std::shared_ptr<TW::WormHoleMessage>& message, const std::shared_ptr<TW::WormHoleMember>& sender) {
            // The cast gives null when no match is live or the live one is not online, and the
            // message is then dropped.
            if (auto* live = dynamic_cast<OnlineGamePlay*>(Gameplay::GetInstance()))
                live->OnWormHoleMessage(message, sender);
        });

    auto outline = TW::TWSDK::LoadAsset<engine::Sprite>("profileBorder/p1");

    const auto& list = start.playerDisplayInfo;
    // The list's size stands for "not found"; the 1-based order made from it is then past the end,
    // and GetCPViewOrder answers with an empty map.
    std::size_t ownIndex = list.size();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].pid == own) {
            ownIndex = i;
            break;
        }
    const auto playerOrder = static_cast<std::int32_t>(ownIndex + 1);
    const auto seatOrder = GetCPViewOrder(playerOrder, list);

    // A room of another type gives null here, so no joined record is found and every seat stays
    // unbound.
    auto* room = dynamic_cast<CarromGameRoom*>(context.gameRoom.get());
    int n = 0;
    for (const auto& listed : list) {
        auto seatIt = seatOrder.find(listed.pid);
        if (seatIt == seatOrder.end()) {
            clog::error("pid not found cpViewOrder.ContainsKey(cpstate.pid) - " + listed.pid);
            continue;
        }
        // Counts listed players that have a seat, starting at 1. It advances before the joined
        // check, so a player who has not joined still uses up a number and those after him keep
        // their place in the play order.
        n += 1;
        CarromPlayer* seat = GetCarromPlayer(seatIt->second);
        const mg::common::PlayerDisplayInfo* joined = room ? room->FindJoinedPlayer(listed.pid) : nullptr;
        if (!seat || !joined) {
            // The seat's network player is the joined record; without one the seat stays empty
            // rather than taking a player the room never announced.
            clog::error("Start record player " + listed.pid + " has not joined the room; seat " +
                        SeatName(seatIt->second) + " stays unbound");
            if (seat) seat->SetSDKPlayer(std::nullopt);
            continue;
        }
        seat->SetSDKPlayer(*joined);
        if (outline) seat->SetProfileOutLine(outline);
        seat->playerPlayOrder = n;
        clog::log("Set sdkPlayer for pid " + listed.pid + " , name : " + seat->GetDisplayName() +
                  " which player : " + SeatName(seatIt->second));
    }

    StartWifiBlinkTimer();
    // Takes both the feature being enabled and the player's own choice, which OnPlayAgain stores
    // from the result popup's toggle.
    if (VoiceChatEnabled() && gameScene::isGameVoiceChatEnabled) StartVoiceChatRoomProcess();
    if (board && board->ingameTopHUD) board->ingameTopHUD->RefreshTeamLabels();
    CountDebug("gameplay.c.roomstart", Globals::GetModeName(), context.roomId);
}

// ---- Equipment -----------------------------------------------------------------------------------

void OnlineGamePlay::SetPlayerEquipment(const std::optional<CarromGameStartContext>& context) {
    // Without a context the seats keep what they have. With one, each side shares a single puck,
    // while each player brings his own striker, looked up by the pid bound to the seat in
    // OnRoomStart, so the seats must be bound first.
    if (!context) {
        clog::error("SetPlayerEquipment gameStartContext==null");
        return;
    }
    if (!board) return;
    auto& equipment = EquipmentConfig::GetInstance();
    const StrikerIdentifier defaultStriker = equipment.GetDefaultStrickerID();
    const PuckIdentifier defaultPuck = equipment.GetDefaultPuckID();
    // Literal ids stand in when the catalogue's default has no id, so every seat ends up with a
    // named puck and striker.
    const std::string defaultPuckId = defaultPuck.puckId.value_or("default_puck");
    const std::string defaultStrikerId = defaultStriker.strikerId.value_or("default_striker");

    // Null for a missing seat, an unbound one or a player the context does not list. The pointer
    // leads into the context's map and is good only during this call.
    const auto entryOf = [&](const CarromPlayer* seat) -> const CarromPlayerGameStartContext* {
        if (!seat || !seat->sdkPlayer) return nullptr;
        auto it = context->playerSpecificInfo.find(seat->sdkPlayer->pid);
        return it == context->playerSpecificInfo.end() ? nullptr : &it->second;
    };
    // Gives a puck only when it has an id, which is what lets the loop below dereference puckId
    // without a further check.
    const auto puckOf = [](const CarromPlayerGameStartContext* entry) -> std::optional<PuckIdentifier> {
        if (!entry || !entry->puckID || !entry->puckID->puckId) return std::nullopt;
        return entry->puckID;
    };

    // The own entry is found by pid and not through the seat, so the own side's puck is right even
    // if the local seat stayed unbound.
    auto game = GetMg();
    const std::string own = game ? game->GetPid() : Globals::getPlayerPID();
    const auto ownEntryIt = context->playerSpecificInfo.find(own);
    const CarromPlayerGameStartContext* ownEntry =
        ownEntryIt == context->playerSpecificInfo.end() ? nullptr : &ownEntryIt->second;
    const PuckIdentifier ownPuck = puckOf(ownEntry).value_or(PuckIdentifier{defaultPuckId, defaultPuck.puckLevel});
    const std::string ownPuckId = ownPuck.puckId.value_or(defaultPuckId);

    // The other team shows one puck: the last of its players' own choices that differs from both
    // the default and the local player's, so the two sides never look alike.
    PuckIdentifier opponentPuck{defaultPuckId, defaultPuck.puckLevel};
    CarromPlayer* self = GetCarromPlayer(Seat::PLAYER_SELF);
    // With own puck A, opponents holding A and B give B; opponents holding B and C give C, the
    // later one; opponents holding A and the default leave the default.
    for (auto* seat : GetOpponentTeam(self)) {
        auto puck = puckOf(entryOf(seat));
        if (!puck) continue;
        if (*puck->puckId != defaultPuckId && *puck->puckId != ownPuckId) opponentPuck = *puck;
    }

    for (auto* seat : board->GetAllCarromPlayers()) {
        const CarromPlayerGameStartContext* entry = entryOf(seat);
        // A partner is shown with the local player's puck, whatever he picked himself.
        const PuckIdentifier& puck = IsMyTeam(seat) ? ownPuck : opponentPuck;
        StrikerIdentifier striker{defaultStrikerId, defaultStriker.strikerLevel};
        if (entry && entry->strikerID && entry->strikerID->strikerId) striker = *entry->strikerID;
        seat->SetMyStrickerPuckIDs(puck.puckId.value_or(defaultPuckId), striker.strikerId.value_or(defaultStrikerId),
                                   puck.puckLevel, striker.strikerLevel);
        // Physics come from the player's own entry even where the puck shown is the side's shared
        // one, so the look and the behaviour can belong to different pucks.
        if (entry) {
            seat->strikerSize = entry->strikerSize;
            seat->strikerAimLength = entry->strikerAimLength;
            seat->myStrickerPhysics = entry->strikerPhysics;
            seat->myPuckPhysics = entry->puckPhysics;
        } else {
            // A seat without an entry gets the default physics for both pieces, matching the
            // default striker chosen above; its striker size and aim length are not touched.
            seat->myPuckPhysics = equipment.GetPuckPhysicsConfig(defaultPuckId, defaultPuck.puckLevel);
            seat->myStrickerPhysics = equipment.GetStrickerPhysicsConfig(defaultStrikerId, defaultStriker.strikerLevel);
            clog::error("CarromPlayerGameStartContext context == null, overriding with default.");
        }
    }
    // The solver's version and tuning values apply to the whole board and come from the same
    // context as the seats' physics.
    board->solverVersion = context->solverVersion;
    board->spenitrationdepth = context->spenitrationdepth;
    board->cpenitrationdepth = context->cpenitrationdepth;
    board->simaccelerationfactor = context->simaccelerationfactor;
}

// ---- Server messages -----------------------------------------------------------------------------

void OnlineGamePlay::OnServerMessage(const mg::common::ServerRoomMessage& message) {
    using namespace mg::common;
    // The message's dynamic type picks the handler and the first match ends the call, so the order
    // of these tests matters.
    if (auto* state = dynamic_cast<const SGameStateMessage*>(&message)) {
        HandleGameStateMsg(state->state);
        return;
    }
    // The chat handler sees the message before the remaining types are tried and returns true when
    // it has dealt with it.
    if (HandleChatMessage(message)) return;
    if (auto* input = dynamic_cast<const SIssueInput*>(&message)) {
        HandleIssueInputMsg(*input);
        return;
    }
    if (auto* failure = dynamic_cast<const SCoinChecksumFailure*>(&message)) {
        HandleCheckSumFailure(*failure);
        return;
    }
    if (auto* reject = dynamic_cast<const STurnReject*>(&message)) {
        HandleTurnReject(*reject);
        return;
    }
    // Reached only by chat messages that HandleChatMessage declined; they are noted at debug level
    // so that they do not count as unhandled errors below.
    if (dynamic_cast<const SEmoji*>(&message) || dynamic_cast<const SVoiceChat*>(&message) ||
        dynamic_cast<const STextChat*>(&message)) {
        clog::debug("Room message " + message.type + " is handled with the turn and chat rules");
        return;
    }
    clog::error("Message not handled !!! " + message.ToJson().dump());
}

// ---- Room end and result -------------------------------------------------------------------------

void OnlineGamePlay::OnRoomEnd(const mg::common::SGameEndMg& end) {
    // Voice and the room's channel are closed before the result is looked at, so they end on the
    // early returns below as well.
    if (VoiceChatEnabled()) {
        if (auto* hub = GlobalObserver::GetInstance()) hub->LeaveVoiceChannel();
    }
    TW::WormHole::GetSafe()->CloseChannel(end.roomId, true);
    const auto& positions = end.result.playerPositions;
    if (positions.empty()) {
        CountDebug("gameplay.c.roomend", Globals::GetModeName(), "empty_result");
        clog::error("RESULT IS EMPTY !!!");
        return;
    }
    // The first position is taken as the winner. If that player has no seat here, a dialog offers
    // the way back to the lobby in place of a result.
    CarromPlayer* winnerSeat = GetCarromPlayerByPid(positions.front().player.pid);
    if (!winnerSeat) {
        const std::string mode = Globals::GetModeName();
        ShowDialog(
            "Oopz !!!", "No RESULT !!!",
            [] {
                // Asks for the live match when the button is pressed, since this object may no
                // longer exist by then.
                if (auto* live = Gameplay::GetInstance()) live->ExitToLobby();
                Globals::sendStatWithRoomId(Counter::popup, 1, "no_result_popup", Globals::GetModeName(), RoomKey(),
                                            std::string("hide_") + kScene);
                CountDebug("gameplay.c.exittolobby", Globals::GetModeName(), "reason.resultpopup_noresult1");
            },
            true);
        Globals::sendStatWithRoomId(Counter::popup, 1, "no_result_popup", mode, RoomKey(),
                                    std::string("show_") + kScene);
        return;
    }
    const bool ownTeamWon = IsMyTeam(winnerSeat);
    // With the progression chest enabled and a variant above 1, the chest reward is kept after a
    // loss too; otherwise only the winning team gets it.
    const bool chestFirst =
        PlayerProgressionManager::IsProgressionChestEnable() && Globals::GetPlayerChestFirstVarient() > 1;
    auto game = GetMg();
    const std::string own = game ? game->GetPid() : Globals::getPlayerPID();
    std::int32_t newLevel = 0;
    std::int64_t bonus = 0;
    for (const auto& position : positions) {
        if (position.player.pid != own) continue;
        // The level is clamped in 64 bits before narrowing: 5000000000 becomes 2147483647 instead
        // of wrapping to an unrelated number.
        newLevel = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            position.level, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        bonus = position.levelUpBonus;
        if ((ownTeamWon || chestFirst) && !position.chestRewardType.empty())
            gameEndChestRewardType = position.chestRewardType;
        break;
    }
    std::shared_ptr<const LevelUpInfo> levelUp;
    // A level-up is reported only when the result's level exceeds the cached one. The cache is
    // raised at once, so the same level is not announced again: cached 4 and received 5 gives a
    // level-up to 5, and a second 5 gives none.
    if (Globals::GetUserDataFromCache().level < newLevel) {
        Globals::SetUserLevelToCache(newLevel);
        levelUp = std::make_shared<LevelUpInfo>(newLevel, bonus);
    }
    ResultGenerated(winnerSeat, levelUp, WINTYPE::NORMAL);
    StopWifiBlinkTimer();
    CountDebug("gameplay.c.roomend", Globals::GetModeName(), "");
}

void OnlineGamePlay::OnResultGenerated(CarromPlayer* winnerPlayer) {
    // Clears the connection state, so that trouble noted during the play is not carried past the
    // result or into a rematch on this object.
    selfConnectionIssue = false;
    opponentConnectionIssue = false;
    opponentDisconnectionMsgShown = false;
    const bool won = IsMyTeam(winnerPlayer);
    if (auto* ribbon = RibbonText::instance) {
        if (won)
            ribbon->ShowRibbon("You Won", "Congratulations!", 2.0f);
        else
            ribbon->ShowRibbon("Opponent Won", "Better Luck Next Time!", 2.0f);
    }
    if (auto* audio = AudioController::getInstance()) {
        if (won) {
            // The queen cover sound is stopped first so that it does not play over the winning
            // sound.
            audio->stopQueenCoverSound();
            audio->playYouWin(1);
        } else {
            audio->playYouLose(1);
        }
    }
    if (auto* ribbon = RibbonText::instance) ribbon->closeGraphiti();
}

void OnlineGamePlay::OnResultGeneratedTimerExpire(CarromPlayer* winnerPlayer,
                                                  std::shared_ptr<const LevelUpInfo> levelUp, WINTYPE type) {
    if (auto* chat = TextchatAndEmojiController::instance) {
        chat->ClearAllTextChat();
        chat->HideView();
    }
    auto game = GetMg();
    // A missing room or mode configuration is reported under its own name but does not stop the
    // result; it only removes the play again offer, because OnPlayAgain needs both.
    const bool hasRoom = game && game->currentGameRoomContext;
    const bool hasModes = GameModeConfig::getInstance() != nullptr;
    if (!hasRoom)
        Globals::SendCrashLog(SceneName::game_result_screen, *this, Globals::CRASH_ACTION::GENERIC, "Mg_Null");
    if (!hasModes)
        Globals::SendCrashLog(SceneName::game_result_screen, *this, Globals::CRASH_ACTION::GENERIC,
                              "GameModeConfig_Null");
    const bool offerPlayAgain = hasRoom && hasModes && type == WINTYPE::NORMAL && !opponentRejectedRematchRequest;
    auto* popup = ResultPopup();
    if (!popup) {
        clog::error("No result popup in the scene");
        return;
    }
    // Stays an empty function when a rematch is not on offer, for instance after an opponent has
    // rejected one or for a win that is not NORMAL.
    PopupResult::CallBackDelegate_PlayAgain playAgain;
    if (offerPlayAgain) {
        playAgain = [](bool rematch, bool playNext) {
            // If another match or none is live when the button is pressed, the answer is false and
            // nothing is started.
            auto* live = dynamic_cast<OnlineGamePlay*>(Gameplay::GetInstance());
            return live ? live->OnPlayAgain(rematch, playNext) : false;
        };
    }
    popup->ShowResult(
        this, std::move(playAgain), [] { ExitWithReason(Globals::GetModeName(), "reason.resultpopup_exit"); },
        winnerPlayer, std::move(levelUp));
    if (board) board->DestroyStrickers();
}

// ---- Play again ----------------------------------------------------------------------------------

std::int32_t OnlineGamePlay::ServerHashOfRoom(const std::string& code) { return gameScene::GetServerId(code); }

bool OnlineGamePlay::OnPlayAgain(bool rematch, bool playNext) {
    auto game = GetMg();
    auto modes = GameModeConfig::getInstance();
    // Checked again because the room can go away while the result popup is open; the button is
    // then switched off and false reports that nothing was started.
    if (!game || !game->currentGameRoomContext || !modes) {
        if (auto* popup = ResultPopup()) popup->SetActivePlayAgainBtn(false);
        return false;
    }
    if (VoiceChatEnabled()) {
        if (auto* voice = TW::AVTalk::instance()) voice->LeaveChannel();
        auto* popup = ResultPopup();
        const bool toggle = popup && popup->GetVoiceChatStatus();
        const auto type = gameScene::GetSelectedGamePlayType();
        // Only the two private game types prepare voice for the next room here. The local player
        // becomes the rematch host unless a host is already recorded.
        if (toggle && (type == T::ONLINE_PVT_PLAY || type == T::ONLINE_PVT_FREE_STYLE_PLAY)) {
            if (rematchHostPid.empty()) rematchHostPid = Globals::getPlayerPID();
            // The voice-pack refill offer comes with the voice packs.
            Globals::AskForMicrophonePermission(SceneName::game_result_screen);
            const bool granted = Globals::permissions().isGranted(Globals::kRecordAudioPermission);
            // The stored counter less one, as text: 3 gives "2", and a counter never stored gives
            // "0".
            const std::string asked =
                std::to_string(engine::PlayerPrefs::GetInt(Globals::MICROPHONE_PERMISSION_POPUP, 1) - 1);
            // An allowed microphone is counted once, guarded by the stored flag; a denial is
            // counted only if the permission popup was shown.
            if (granted && Globals::Getint(Globals::MICROPHONE_PERMISSION_ALLOW) == 0) {
                Globals::sendGenericStat("button", 1, "allow", asked, "", "vc_permission_popup", "game_result_screen");
                Globals::SetInt(Globals::MICROPHONE_PERMISSION_ALLOW, 1);
                Globals::microphonePopupShown = false;
            } else if (!granted && Globals::microphonePopupShown) {
                Globals::sendGenericStat("button", 1, "deny", asked, "", "vc_permission_popup", "game_result_screen");
                Globals::microphonePopupShown = false;
            }
        }
        PopupResult::wasLastGameVoiceChatEnabled = toggle;
        // OnRoomStart reads this flag to decide whether to start voice in the next room.
        gameScene::isGameVoiceChatEnabled = toggle;
    }
    playerRequestedRematch = rematch;
    // Copied while the finished room's context is still at hand; the last branch below derives the
    // server from it, and GetMg's game disconnects there.
    roomCode = game->currentGameRoomContext->roomId;

    // Sets the match up again with formation 0 first; the room's configured formation is applied
    // further down, once it has been looked up.
    PreInitGamePlay(FORMATION::FORMATION0, 0);
    const auto room = modes->GetRoomConfig(modeId, roomCardId);
    // A room without configuration plays for a bet of 0.
    const std::int64_t bet = room ? room->betamount : 0;
    const auto formationValue = Globals::GetFormation(modeId, roomCardId);
    clog::log("FORMATION : " + (room ? room->formation.value_or("") : std::string()) +
              " value : " + std::to_string(formationValue.value));
    SetFormation(formationValue.value);

    const auto labels = ToMap(GetConnectionLabels());
    // Three ways on: a rematch stays with the current room, playNext turns the rematch down and
    // searches with the default room code, and neither one reconnects to the finished room's
    // server. A rematch wins if both flags are set.
    if (rematch) {
        game->RemetchCurrentroom(bet, modeId, labels);
    } else if (playNext) {
        game->RejectRematchForCurrentRoom();
        game->StartGame(bet, modeId, labels, Globals::DEFAULT_ROOM_CODE, "");
    } else {
        // The four-player table meets again on the finished room's server; the handler joins
        // with its id once connected.
        const std::int32_t hash = ServerHashOfRoom(roomCode);
        // The refusal goes out before Disconnect, while the connection it needs is still up. The
        // blink timer is stopped because the link is now dropped on purpose.
        game->RejectRematchForCurrentRoom();
        game->Disconnect();
        StopWifiBlinkTimer();
        game->ConnectIfNotConnected(hash);
    }
    // The reason differs from the constructor's, so an exit from this popup is counted under the
    // mode's name and not the random room pick.
    ShowRoomJoin(rematch, "reason.roomjoin_playagain_exit");
    Globals::sendStatWithRoomId(Counter::button, 1, "rematch", gameScene::GetSelectedGamePlayTypeString(),
                                IsClassicMode() ? "carrom" : "freeStyle", "active");
    return true;
}

// ---- Leaving and kick ----------------------------------------------------------------------------

void OnlineGamePlay::OnExitToLobby() {
    if (VoiceChatEnabled()) {
        if (auto* voice = TW::AVTalk::instance()) voice->LeaveChannel();
    }
    // Closes by the name saved in OnRoomStart, so the room's context is not needed any more at
    // this point.
    TW::WormHole::GetSafe()->CloseChannel(wormholeChannelForRoom, true);
    if (auto game = GetMg()) {
        // The rematch is turned down before disconnecting, since afterwards there would be no
        // connection to send it over.
        game->RejectRematchForCurrentRoom();
        game->Disconnect();
    }
    StopWifiBlinkTimer();
}

void OnlineGamePlay::OnKickPlayer(const mg::common::SKickPlayerMg&) {
    auto* result = ResultPopup();
    auto* roomJoin = RoomJoinPopup();
    // With the result or the matchmaking popup open there is no running game to report as ended,
    // so the kick is ignored. It is ignored too when either popup is missing, as its state cannot
    // be asked.
    if (!result || !roomJoin || result->IsViewVisible() || roomJoin->IsViewVisible()) return;
    ShowDialog("Network Error", "Your game ended due to inactivity.", [] {
        if (auto* live = Gameplay::GetInstance()) live->ExitToLobby();
        Globals::sendStatWithRoomId(Counter::popup, 1, "no_internet_popup", Globals::GetModeName(), RoomKey(),
                                    std::string("hide_") + kScene);
        CountDebug("gameplay.c.exittolobby", Globals::GetModeName(), "reason.kickPlayer");
    });
}

// ---- Small queries -------------------------------------------------------------------------------

std::shared_ptr<mg::MiniGame> OnlineGamePlay::GetMg() { return Globals::GetMg(); }

// Returns an empty string when there is no game or it is in no room, so callers need no null
// check.
std::string OnlineGamePlay::GetCurrentRoomID() {
    auto game = GetMg();
    return game && game->currentGameRoomContext ? game->currentGameRoomContext->roomId : std::string();
}
