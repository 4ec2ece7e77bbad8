/*
 * Turns the realtime server's events into actions on the online match and its popups. Handlers
 * that act on the match ask LiveMatch for it first and do without it, or stop, when it is gone.
 * OnConnect prepares the match and sends the join; the bet and rematch handlers then show the
 * outcome as a dialog or a seat tooltip. Leaving for the lobby is tied to closing that dialog or
 * hiding that tooltip, so the player sees the reason first. Crash-log crumbs and statistics rows
 * are written along the way.
 */
#include "online/BrinzelRoomGameHandler.h"

#include "frame/GameModeConfig.h"
#include "frame/Globals.h"
#include "frame/MainThreadDispatcher.h"
#include "frame/clog.h"
#include "lobby/PopupController.h"
#include "lobby/PopupGeneric.h"
#include "lobby/Tooltip.h"
#include "match/CarromPlayer.h"
#include "match/gameScene.h"
#include "online/CarromGameRoom.h"
#include "online/OnlineGamePlay.h"
#include "online/PopupResult.h"
#include "online/PopupRoomJoin.h"
#include "platform/device/Permissions.h"
#include "platform/json/JsonRecord.h"
#include "realtime/MiniGame.h"
#include "social/AVTalk.h"

namespace {

using T = Gameplay::GAMEPLAY_TYPE;
using Action = Globals::CRASH_ACTION;
// Also used as a suffix: "show_" plus this gives "show_gameplay_screen" in the popup rows.
constexpr const char* kScene = "gameplay_screen";
// Curly apostrophes, as the dialogs and tooltips of the game write them.
constexpr const char* kSorryTooltip = "Sorry, I can\u2019t\nplay now";
constexpr const char* kPlayAgainTooltip = "Let\u2019s play again";

void Crumb(const std::string& param, Action action = Action::GENERIC) {
    Globals::SendCrashLogNamed(SceneName::gameplay_screen, "BrinzelRoomGameHandler", action, param);
}

// Joins the scene's static ids, so it works without a live match: mode "2" and room type "5" give
// "2_5".
std::string RoomKey() { return gameScene::modeId + "_" + gameScene::roomTypeId; }

// A missing load response or missing voice data counts as switched off.
bool VoiceChatEnabled() {
    auto reply = Globals::carromPlayerLoadResponse;
    const auto& voice = reply ? reply->voiceChatClientData : nullptr;
    return voice && !voice->killSwitchTurnedOn && !voice->disabledForUnsupportedVersion;
}

// Prefers the id held by the realtime client, since the result is compared with ids from server
// messages; the profile's id serves when there is no client.
std::string OwnPid() {
    auto game = Globals::GetMg();
    return game ? game->GetPid() : Globals::getPlayerPID();
}

PopupResult* ResultPopup() { return PopupController::instance ? PopupController::instance->popupResult : nullptr; }
PopupRoomJoin* RoomJoinPopup() {
    return PopupController::instance ? PopupController::instance->popupRoomJoin : nullptr;
}

// C++ evaluates default arguments at each call, so mode and room are those of the moment the row
// is sent, including rows sent later from a dialog's callback.
void PopupRow(const std::string& kingdom, const std::string& family, std::int32_t count = 1,
              const std::string& phylum = Globals::GetModeName(), const std::string& clazz = RoomKey()) {
    Globals::sendStatWithRoomId(Counter::popup, count, kingdom, phylum, clazz, family);
}

void ExitToLobbyRow(const std::string& reason) {
    Globals::sendStatWithRoomId(Counter::debug, 1, "gameplay.c.exittolobby", Globals::GetModeName(), reason, kScene);
}

// Looks the instance up when it runs. Dialog and tooltip callbacks fire later, so they hold no
// match pointer, and this does nothing if the match has gone by then.
void ExitLiveMatch() {
    if (auto* live = Gameplay::GetInstance()) live->ExitToLobby();
}

// Shows text on the seat's tooltip, replacing whatever it showed.
void ShowSeatTooltip(CarromPlayer* seat, const std::string& text, float seconds, std::function<void()> onHide) {
    // With no seat or no tooltip, onHide is dropped without being called.
    if (!seat || !seat->tooltip) return;
    seat->tooltip->ShowToolTip(text, seconds, std::move(onHide));
}

// The matchmaking seat of pid (debug ids included), in two-player modes falling back to the
// right-hand seat.
CarromPlayer* RoomJoinSeat(const std::string& pid) {
    auto* popup = RoomJoinPopup();
    if (!popup) return nullptr;
    CarromPlayer* seat = popup->GetCPlayerInstanceOfRoomJoinScreen(pid, true);
    // With two players the right-hand seat can stand in for an unknown pid. With four it could
    // belong to someone else, so the result stays null.
    if (!seat && !Gameplay::IsFourPlayer()) seat = popup->GetRightCarromPlayer();
    return seat;
}

CarromPlayer* ResultSeat(const std::string& pid) {
    auto* result = ResultPopup();
    return result ? result->GetCPlayerInstanceOfResultScreen(pid) : nullptr;
}

void ShowDialog(const std::string& title, const std::string& message, std::function<void()> onExit) {
    auto* dialog = PopupGeneric::popupInstance;
    if (!dialog) {
        clog::error("No dialog in the scene for: " + title);
        return;
    }
    dialog->ShowGenericPopup(title, message, "Exit To Lobby", "", std::move(onExit), nullptr, false, false, false, "",
                             "", "");
}

// The count is a code, not a quantity: 1 is the player's own request, -3 the opponent's request,
// -2 an opponent's refusal of the player's request, and -1 an opponent's refusal when the player
// had not asked.
void RematchRow(std::int32_t count, bool own) {
    Globals::sendStatWithRoomId(Counter::popup, count, "rematch",
                                Gameplay::TypeName(gameScene::GetSelectedGamePlayType()),
                                Gameplay::IsClassicMode() ? "carrom" : "freeStyle", own ? "player" : "opponent");
}

}  // namespace

// The stored pointer may outlive its match, so it is only compared, not dereferenced, until the
// live instance proves to be the same object.
OnlineGamePlay* BrinzelRoomGameHandler::LiveMatch() {
    if (!gamePlayToHandle || !Gameplay::IsGameplayObjectLive()) return nullptr;
    if (Gameplay::GetInstance() != gamePlayToHandle) return nullptr;
    return gamePlayToHandle;
}

void BrinzelRoomGameHandler::OnSDKInit(const void*) { clog::log("OnSDKInit"); }

mg::MiniGameConfig BrinzelRoomGameHandler::GetMiniGameConfig() {
    mg::MiniGameConfig config;
    config.wsUrl = OnlineGamePlay::debugGameServerURL;
    return config;
}

std::shared_ptr<mg::IGameRoom> BrinzelRoomGameHandler::CreateGameRoom() {
    clog::log("CreateGameRoom called");
    return std::make_shared<CarromGameRoom>(gamePlayToHandle);
}

void BrinzelRoomGameHandler::OnConnect(const mg::common::SAuthSuccess& auth) {
    // The matching END crumb is written only at the bottom, so a START without it means the
    // handler left early.
    Crumb("OnConnect " + auth.pid, Action::START);
    auto* match = LiveMatch();
    if (!match) {
        clog::warn("No Gameplay available !!! - OnConnect");
        return;
    }
    const platform::json::Json data(auth.playerInfo.gameData);
    clog::log("OnConnect " + auth.pid + " :: " + data.dump() + " : mode: " + match->modeId +
              " :: room: " + match->roomCardId);
    for (const auto& [key, value] : auth.playerInfo.gameData) clog::log("Key = " + key + "::" + value);

    // Stays 0 when the mode or room has no config, and StartGame is then sent with 0.
    std::int64_t bet = 0;
    std::string formationName;
    if (auto modes = GameModeConfig::getInstance()) {
        if (auto room = modes->GetRoomConfig(match->modeId, match->roomCardId)) {
            bet = room->betamount;
            formationName = room->formation.value_or("");
        }
    }
    // The server decides; the join goes ahead.
    if (auth.playerInfo.mgChips < bet)
        clog::log("Insufficiant chips " + std::to_string(bet) + " :: " + std::to_string(auth.playerInfo.mgChips));

    const std::string spec = OnlineGamePlay::GetRoomJoinSpecName();
    // The value applied comes from this lookup; formationName from the room config is used for the
    // log line only.
    const auto formation = Globals::GetFormation(match->modeId, match->roomCardId);
    clog::debug("FORMATION : " + formationName + " value : " + std::to_string(formation.value) +
                " roomJoinSpec : " + spec);
    // Set before StartGame, so the match already has its formation when the join goes out.
    match->SetFormation(formation.value);

    if (auto game = Globals::GetMg())
        game->StartGame(bet, match->modeId, OnlineGamePlay::ToMap(match->GetConnectionLabels()), match->roomCode, spec);
    Crumb("OnConnect", Action::END);
}

void BrinzelRoomGameHandler::OnReConnect(const mg::common::SAuthSuccess&) {
    Crumb("OnReConnect");
    clog::log(" Reconnection succesfull");
}

void BrinzelRoomGameHandler::OnBetAccept(const mg::common::SBetAccept&) {
    const auto type = gameScene::GetSelectedGamePlayType();
    // Voice chat starts for the two private match types only, and only if recording is already
    // permitted; the player is not asked for permission here.
    if (VoiceChatEnabled() && (type == T::ONLINE_PVT_PLAY || type == T::ONLINE_PVT_FREE_STYLE_PLAY) &&
        Globals::permissions().isGranted(Globals::kRecordAudioPermission))
        TW::AVTalk::Init(Globals::getPlayerPID());
    Crumb("OnBetAccept");
    clog::log("OnBetAccept");
}

void BrinzelRoomGameHandler::OnBetReject(const mg::common::SBetReject& reject) {
    clog::log("OnBetReject - " + reject.errMsg);
    if (reject.isError_InsufficientChips()) {
        PopupRow("insufficient_popup", std::string("show_") + kScene);
        auto* match = LiveMatch();
        // Room card "1" gets the text without advice to choose a cheaper board. Without a live
        // match the same text is used, since the room is unknown.
        const bool firstRoom = !match || match->roomCardId == "1";
        ShowDialog("Insufficient coins",
                   firstRoom ? "You do not have enough coins\nto play on the board."
                             : "Please choose a board\nwith lower entry fee.",
                   [] {
                       ExitLiveMatch();
                       PopupRow("insufficient_popup", std::string("hide_") + kScene);
                       ExitToLobbyRow("reason.betreject_insufficientchips");
                   });
    } else if (reject.isError_ReMatchRoomNotAvailable()) {
        if (!LiveMatch()) {
            clog::warn("No Gameplay available !!! - OnBetReject");
            return;
        }
        clog::debug("Show tooltip4 - Sorry, I can\u2019t play now");
        // The match is left when the tooltip hides, which gives the player time to read it.
        ShowSeatTooltip(RoomJoinSeat(reject.pid), kSorryTooltip, kRematchTooltipSeconds, [] {
            ExitLiveMatch();
            ExitToLobbyRow("reason.betreject_rematch_opp_reject");
        });
    } else {
        ShowDialog("Error", "Server busy", [] {
            ExitLiveMatch();
            PopupRow("error_popup", std::string("hide_") + kScene);
            ExitToLobbyRow("reason.betreject_server_busy");
        });
    }
    PopupRow("error_popup", std::string("show_") + kScene);
    Crumb("OnBetReject " + std::to_string(reject.errorCode));
}

void BrinzelRoomGameHandler::OnRematchRequest(const mg::common::SRematchRequestMg& request) {
    clog::log("REMATCH REQ --> pid : " + request.pid + ", new roomid : " + request.newRoomId);
    // Remembers who asked for the rematch. The tooltips and the row below do not depend on a live
    // match.
    if (auto* match = LiveMatch()) match->rematchHostPid = request.pid;

    clog::log("Show tooltip1 - Let\u2019s play again");
    // The request is shown on the result screen and on the matchmaking screen; a seat that is not
    // found is simply skipped.
    ShowSeatTooltip(ResultSeat(request.pid), kPlayAgainTooltip, kRematchTooltipSeconds, nullptr);
    clog::log("Show tooltip2 - Let\u2019s play again");
    if (auto* popup = RoomJoinPopup(); popup && !Gameplay::IsFourPlayer())
        ShowSeatTooltip(popup->GetCPlayerInstanceOfRoomJoinScreen(request.pid, true), kPlayAgainTooltip,
                        kRematchTooltipSeconds, nullptr);

    const bool own = request.pid == OwnPid();
    RematchRow(own ? 1 : -3, own);
    Crumb("OnRematchRequest " + request.pid);
}

void BrinzelRoomGameHandler::OnRematchReject(const mg::common::SRejectRematch& reject) {
    clog::log("REMATCH REJECT --> pid : " + reject.pid + ", old roomid : " + reject.oldRoomId);
    auto* match = LiveMatch();
    if (!match) {
        clog::warn("No Gameplay available !!! - OnRematchReject");
        return;
    }
    const bool own = reject.pid == OwnPid();
    // The apology tooltip is for the player's own refusal, or for an opponent's refusal of a
    // rematch the player had asked for. If the player had not asked, an opponent's refusal only
    // means that they left.
    bool apologise = true;
    if (!own) {
        match->opponentRejectedRematchRequest = true;
        apologise = match->playerRequestedRematch;
    }
    auto* result = ResultPopup();
    const bool resultVisible = result && result->IsViewVisible();
    // Picks the screen that can show the answer. The branches after this one run only with a
    // visible result popup and two players, so result is not null there.
    if (!resultVisible || Gameplay::IsFourPlayer()) {
        auto* popup = RoomJoinPopup();
        if (apologise && popup && popup->IsViewVisible() && !Gameplay::IsFourPlayer()) {
            clog::debug("Show tooltip2 - Sorry, I can\u2019t play now");
            CarromPlayer* seat = RoomJoinSeat(reject.pid);
            // RoomJoinSeat may have fallen back to the right-hand seat, so a seat carrying the
            // player's own id is passed over, and with it the exit.
            if (seat && seat->debugPid != OwnPid())
                ShowSeatTooltip(seat, kSorryTooltip, kRematchTooltipSeconds, [] {
                    ExitLiveMatch();
                    ExitToLobbyRow("reason.rematchreject_oppo_reject2");
                });
        }
    } else if (apologise) {
        clog::debug("Show tooltip1 - Sorry, I can\u2019t play now");
        ShowSeatTooltip(ResultSeat(reject.pid), kSorryTooltip, kRematchTooltipSeconds, [] {
            ExitLiveMatch();
            ExitToLobbyRow("reason.rematchreject_oppo_reject1");
        });
    } else {
        // The opponent left unasked: the player stays on the result screen, but can no longer ask
        // for another game.
        result->SetActivePlayAgainBtn(false);
        ShowSeatTooltip(ResultSeat(reject.pid), "Opponent left", kOpponentLeftTooltipSeconds, nullptr);
        if (!own) RematchRow(-1, false);
    }
    // Excludes the -1 row above: that one needs playerRequestedRematch to be false, this one needs
    // it true, so a refusal writes at most one of them.
    if (match->playerRequestedRematch && !own) RematchRow(-2, false);
    Crumb("OnRematchReject " + reject.pid);
}

void BrinzelRoomGameHandler::OnKickPlayer(const mg::common::SKickPlayerMg& kick) {
    clog::error("SKickPlayer: " + kick.pid);
    if (auto* match = LiveMatch()) match->OnKickPlayer(kick);
}

void BrinzelRoomGameHandler::OnUnExpectedSocketDisconnect() { clog::log("OnUnExpectedSocketDisconnect"); }

void BrinzelRoomGameHandler::OnSocketConnect() { clog::log("OnSocketConnect"); }

void BrinzelRoomGameHandler::OnHeartBeatStatusUpdate(mg::sdk::HeartBeatStatus status) {
    // The update is handed to the main thread, where the match is used. LiveMatch is asked inside
    // the queued function because the match may end before it runs, and status is captured by
    // value because the parameter is gone by then.
    MainThreadDispatcher::Enqueue([status] {
        if (auto* match = LiveMatch())
            match->OnHeartBeatStatusUpdate(status);
        else
            clog::warn("No Gameplay available !!! - OnHeartBeatStatusUpdate");
    });
}
