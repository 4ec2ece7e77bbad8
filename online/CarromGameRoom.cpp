/*
 * Follows one room from its joins to its end and feeds the match it was made for. Joins and leaves
 * keep joinedPlayers up to date, and its size decides when matchmaking is over. Start, end,
 * records and reconnect replies go through LiveMatch first, so what arrives once that match is
 * gone is logged or counted but not delivered. Popups are looked up again at each use, since they
 * may not exist, and most callbacks also leave a crash crumb or a stat.
 */
#include "online/CarromGameRoom.h"

#include <algorithm>

#include "engine/Time.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/PopupController.h"
#include "lobby/PopupGeneric.h"
#include "match/CarromPlayer.h"
#include "match/gameScene.h"
#include "online/OnlineGamePlay.h"
#include "online/PopupResult.h"
#include "online/PopupRoomJoin.h"
#include "online/RoomCard.h"
#include "online/RoomView.h"
#include "realtime/GameRoomContext.h"
#include "realtime/MiniGame.h"
#include "story/PlayerProgressionManager.h"

namespace {

using T = Gameplay::GAMEPLAY_TYPE;
using Action = Globals::CRASH_ACTION;
constexpr const char* kScene = "gameplay_screen";

void Crumb(const std::string& param, Action action = Action::GENERIC) {
    Globals::SendCrashLogNamed(SceneName::gameplay_screen, "CarromGameRoom", action, param);
}

// Reads the current selection in gameScene, not a value kept by the room; mode "a" with room type
// "b" gives "a_b".
std::string RoomKey() { return gameScene::modeId + "_" + gameScene::roomTypeId; }

// The fixed text keeps the stat field filled when there is no client or no room context yet.
std::string RoomIdOrNone() {
    auto game = Globals::GetMg();
    return game && game->currentGameRoomContext ? game->currentGameRoomContext->roomId : std::string("no-room");
}

// False until the player load reply is there with its voice data. A true result is also what lets
// OnPlayerJoin read that data without a null check of its own.
bool VoiceChatEnabled() {
    auto reply = Globals::carromPlayerLoadResponse;
    const auto& voice = reply ? reply->voiceChatClientData : nullptr;
    return voice && !voice->killSwitchTurnedOn && !voice->disabledForUnsupportedVersion;
}

// The first `count` characters of a UTF-8 text; a multi-byte character is never split.
std::string FirstCharacters(const std::string& text, std::size_t count, bool& cut) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte belongs to the character before
        // Tested on the first byte of the next character, so i is a character boundary. With a
        // count of 12, a text of exactly 12 characters ends the loop uncut, and a 13th character
        // cuts the text just before it.
        if (chars == count) {
            cut = true;
            return text.substr(0, i);
        }
        ++chars;
    }
    cut = false;
    return text;
}

PopupResult* ResultPopup() { return PopupController::instance ? PopupController::instance->popupResult : nullptr; }
PopupRoomJoin* RoomJoinPopup() {
    return PopupController::instance ? PopupController::instance->popupRoomJoin : nullptr;
}

}  // namespace

CarromGameRoom::CarromGameRoom(OnlineGamePlay* match) : onlineGamePlay(match) {
    clog::log("CarromGameRoom ");
    Crumb("Create CarromGameRoom");
}

// The room holds the match without owning it, so the stored pointer is compared with the current
// instance before it is handed out. A newer match that has taken over gives null here rather than
// receiving this room's events.
OnlineGamePlay* CarromGameRoom::LiveMatch() const {
    if (!onlineGamePlay || !Gameplay::IsGameplayObjectLive() || Gameplay::GetInstance() != onlineGamePlay)
        return nullptr;
    return onlineGamePlay;
}

// The result points into joinedPlayers, so it holds only until the next join or leave changes the
// list.
const mg::common::PlayerDisplayInfo* CarromGameRoom::FindJoinedPlayer(const std::string& pid) const {
    auto it = std::find_if(joinedPlayers.begin(), joinedPlayers.end(), [&](const auto& p) { return p.pid == pid; });
    return it == joinedPlayers.end() ? nullptr : &*it;
}

// The fallback name goes through the same shortening. A first name of 12 characters stays whole;
// one of 13 becomes its first 12 plus "...", 15 in all. OnPlayerJoin passes the count after adding
// the joiner, so a nameless first player is "Player1".
std::string CarromGameRoom::DisplayName(const mg::common::PlayerDisplayInfo& player, std::size_t joinedCount) {
    std::string name = !player.name.empty()  ? player.name
                       : !player.pid.empty() ? player.pid
                                             : "Player" + std::to_string(joinedCount);
    name = Globals::GetFirstName(name);
    bool cut = false;
    std::string shown = FirstCharacters(name, kMaxDisplayNameLength, cut);
    return cut ? shown + "..." : shown;
}

void CarromGameRoom::OnPlayerJoin(const mg::common::PlayerDisplayInfo& player,
                                  const std::vector<mg::common::PlayerDisplayInfo>& players) {
    clog::debug("OnPlayerJoin " + player.pid);
    auto game = Globals::GetMg();
    const std::string own = game ? game->GetPid() : Globals::getPlayerPID();

    auto* match = LiveMatch();
    // The first joiner seen while no host is set becomes the voice host and stays it until
    // OnRoomEnd clears the field. This comes before the check below so that our own player,
    // joining first, already counts as host there.
    if (match && match->voiceChannelHostPid.empty()) match->voiceChannelHostPid = player.pid;
    if (match && VoiceChatEnabled() && gameScene::IsGameVoiceChatEnabled() && match->voiceChannelHostPid == own) {
        const auto& voice = Globals::carromPlayerLoadResponse->voiceChatClientData;
        // The unit tells the two cases apart in one stat field: a subscription with 5000 left
        // gives "5000ms", three active packs give "3g".
        const std::string family = voice->hasVoicePackSubscription
                                       ? std::to_string(voice->remainingTimeForSubscriptionEnd) + "ms"
                                       : std::to_string(voice->numberOfActiveVoicePack) + "g";
        Globals::sendGenericStat("voicechat", 1, "host_room_join",
                                 RoomView::gameFromFriendsTab ? "friends" : gameScene::GetSelectedGamePlayTypeString(),
                                 RoomKey(), family, RoomIdOrNone());
    }

    Crumb("OnPlayerJoin " + player.pid);
    // Added before the name and the table check below, as both use the new size.
    joinedPlayers.push_back(player);

    if (player.pid == own) {
        clog::log("My pid " + player.pid + "room " + RoomIdOrNone());
        Globals::sendStatWithRoomId(Counter::debug, 1, "gameplay.c.roomjoin_player",
                                    std::to_string(RoomCard::randomRoomSelectionForStats), RoomIdOrNone(), kScene);
    } else {
        clog::log("Opponent pid " + player.pid);
    }

    const std::string shown = DisplayName(player, joinedPlayers.size());

    if (auto it = player.gameData.find("fbPicUrl"); it != player.gameData.end()) {
        // Another player's text, downloaded later: only a secure web address is kept.
        if (it->second.rfind("https://", 0) == 0 && it->second.size() > 8)
            Globals::SetFbProfilePicUrl(it->second, player.pid);
        else if (!it->second.empty())
            clog::warn("Ignoring the picture address of " + player.pid + ": not an https URL");
    }

    auto* popup = RoomJoinPopup();
    if (popup) popup->OnPlayerMatch(player, players);

    const std::size_t table = Gameplay::IsFourPlayer() ? 4 : 2;
    // Equality makes this run on the join that fills the table: the second of two, or the fourth
    // of four. A leave shrinks the list, so a later join can reach the size again.
    if (joinedPlayers.size() == table) {
        // The popup has already had this join through OnPlayerMatch; the name passed here is that
        // of the player who completed the table.
        if (popup) popup->OnMatchMakingEnd(shown);
        if (auto* result = ResultPopup(); result && result->IsViewVisible()) result->HideView();
        Globals::sendStatWithRoomId(Counter::visit, 1, "gameplay_screen", Globals::GetModeName(), RoomKey(),
                                    std::to_string(Globals::getSceneLoadTimeForStats()) + "_" + kScene);
    }
}

// An unknown pid leaves the list as it is, but the crumb and stat are still sent. The message may
// be null, which gives an empty room id in the stat.
void CarromGameRoom::OnPlayerLeave(const mg::common::PlayerDisplayInfo& player,
                                   const mg::common::SRoomLeaveMg* message) {
    clog::log("OnPlayerLeave " + player.pid);
    auto it =
        std::find_if(joinedPlayers.begin(), joinedPlayers.end(), [&](const auto& p) { return p.pid == player.pid; });
    if (it != joinedPlayers.end()) joinedPlayers.erase(it);
    Crumb("OnPlayerLeave " + player.pid);
    Globals::sendStatWithRoomId(Counter::debug, 1, "gameplay.c.playerleave", Globals::GetModeName(),
                                message ? message->roomId : "", kScene);
}

void CarromGameRoom::OnRoomStart(mg::sdk::GameRoomContext& context, const mg::common::SGameStartMg& message) {
    Crumb("OnRoomStart " + context.roomId);
    if (auto* match = LiveMatch())
        match->OnRoomStart(context, message);
    else
        clog::warn("No Gameplay available !!! - OnRoomStart");
}

void CarromGameRoom::OnRoomEnd(const mg::common::SGameEndMg& message) {
    clog::log("OnRoomEnd ");
    Crumb("OnRoomEnd " + message.roomId);
    auto* match = LiveMatch();
    if (match) {
        // Voice is shut down seat by seat before the match handles the end, while the shared
        // switch below is turned off even without a live match.
        for (auto* seat : match->GetAllCarromPlayers()) {
            seat->DisableVoiceChat();
            seat->SetVoiceChatToDefaultState();
        }
    }
    gameScene::SetVoiceChat(false);
    if (match) {
        // Cleared before the match's own OnRoomEnd, which therefore sees no hosts. An empty voice
        // host also lets the first joiner of a next room take that role.
        match->voiceChannelHostPid.clear();
        match->rematchHostPid.clear();
        match->OnRoomEnd(message);
    }
}

void CarromGameRoom::OnRoomMessage(const mg::common::ServerRoomMessage& message) {
    using namespace mg::common;
    clog::log("OnRoomMessage " + message.type);
    // Both stats are sent before delivery and do not depend on a live match. Inputs other than
    // FIRE are passed on without being counted.
    if (auto* state = dynamic_cast<const SGameStateMessage*>(&message)) {
        Globals::sendStatWithRoomId(Counter::debug, 1, "gameplay.c.pre_handle_gamestate", message.roomId,
                                    std::to_string(state->state.turnCntr), kScene);
    } else if (auto* input = dynamic_cast<const SIssueInput*>(&message);
               input && input->attribute.typeofinput == STRICKER_INPUT_TYPE::FIRE) {
        Globals::sendStatWithRoomId(Counter::debug, 1, "gameplay.c.pre_receivedfireinput", message.roomId,
                                    std::to_string(input->turnCntr), kScene);
    }
    if (auto* match = LiveMatch()) match->OnServerMessage(message);
}

void CarromGameRoom::OnReconnectStateReset(const mg::common::SReconnectMg& message) {
    using namespace mg::common;
    clog::log("OnReconnectStateReset");
    std::string genus = message.FullName();
    // The prefix is 10 characters, so "mg.common.SReconnectMg" is reported as "SReconnectMg".
    if (genus.rfind("mg.common.", 0) == 0) genus.erase(0, 10);
    // Sent ahead of the live match check, so replies that find no match are counted too.
    Globals::sendGenericStat("debug", 1, "UMTD.Deque_" + std::to_string(message.seq), message.roomId, "",
                             std::to_string(engine::Time::UtcNowMilliseconds()), genus);
    auto* match = LiveMatch();
    if (!match) {
        clog::warn("No Gameplay available !!! - OnReconnectStateReset");
        return;
    }
    Crumb(std::string("OnReconnectStateReset ") + (message.roomExpired ? "True" : "False"));
    if (!message.roomExpired) {
        // HandleReconnect takes this derived record only; any other reply for an unexpired room is
        // logged and changes nothing in the match.
        if (auto* reply = dynamic_cast<const SBrinzelReconnectMg*>(&message))
            match->HandleReconnect(*reply);
        else
            clog::log("Got reconnection outside room ? " + message.roomId);
        return;
    }
    clog::warn("Room expired, show error and exit to lobby");
    auto* result = ResultPopup();
    // The dialog is left out in a progression bot game, and when the result popup is missing or
    // already on screen.
    if (!PlayerProgressionManager::IsProgressionBotGame() && result && !result->IsViewVisible()) {
        if (auto* dialog = PopupGeneric::popupInstance) {
            dialog->ShowGenericPopup(
                "Network Error", "Your game ended as you didn't have internet connectivity.", "Exit To Lobby", "",
                [] {
                    // The instance is fetched when the button is pressed, not captured now,
                    // because the match may have gone while the dialog was open.
                    if (auto* live = Gameplay::GetInstance()) live->ExitToLobby();
                    Globals::sendStatWithRoomId(Counter::popup, 1, "no_internet_popup", Globals::GetModeName(),
                                                RoomKey(), std::string("hide_") + kScene);
                    Globals::sendStatWithRoomId(Counter::debug, 1, "gameplay.c.exittolobby", Globals::GetModeName(),
                                                "reason.net_err", kScene);
                },
                nullptr, false, false, false, "", "", "");
        }
    }
    const auto type = gameScene::GetSelectedGamePlayType();
    // Stays empty for game types other than these four, and then no popup stat is sent.
    std::string phylum;
    if (type == T::ONLINE_PLAY || type == T::ONLINE_FREE_STYLE_PLAY) phylum = "online_random";
    if (type == T::ONLINE_PVT_PLAY || type == T::ONLINE_PVT_FREE_STYLE_PLAY) phylum = "online_private";
    if (!phylum.empty()) Globals::sendStatWithRoomId(Counter::popup, 1, "no_internet_popup", phylum, RoomKey(), kScene);
}
