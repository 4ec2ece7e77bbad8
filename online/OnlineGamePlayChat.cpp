// The online match's room chat, emoji and voice control. See OnlineGamePlay.h.
#include <string>

#include "frame/GlobalObserver.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/PopupController.h"
#include "lobby/PopupGeneric.h"
#include "lobby/Tooltip.h"
#include "match/CarromPlayer.h"
#include "match/gameScene.h"
#include "match/solver/CarromPlugin.h"
#include "online/OnlineGamePlay.h"
#include "online/PopupResult.h"
#include "online/PopupRoomJoin.h"
#include "realtime/GameRoomContext.h"
#include "realtime/MiniGame.h"
#include "social/EmojiConfig.h"
#include "social/EmoticonMenu.h"
#include "social/TextchatAndEmojiController.h"

namespace {

using T = Gameplay::GAMEPLAY_TYPE;
using Seat = CarromPlugin::PLAYER_POSITION_ID;

// Passed to ShowToolTip as its duration for the notice that a peer has muted or unmuted the
// player.
constexpr float kMuteTooltipSeconds = 3.0f;

// A missing load reply or a missing voice block counts as disabled, so voice stays off until the
// reply allows it. Either the kill switch or the version flag alone is enough to refuse.
bool VoiceChatEnabled() {
    auto reply = Globals::carromPlayerLoadResponse;
    const auto& voice = reply ? reply->voiceChatClientData : nullptr;
    return voice && !voice->killSwitchTurnedOn && !voice->disabledForUnsupportedVersion;
}

bool IsPrivateRoom() {
    const auto type = gameScene::GetSelectedGamePlayType();
    return type == T::ONLINE_PVT_PLAY || type == T::ONLINE_PVT_FREE_STYLE_PLAY;
}

// Does nothing when the popup controller or the join popup is absent, so callers may use it at any
// point of the match.
void RefreshRoomJoinVoiceIcons() {
    auto* popups = PopupController::instance;
    auto* roomJoin = popups ? popups->popupRoomJoin : nullptr;
    if (!roomJoin) return;
    roomJoin->SetLeftPlayerVoiceChatIcon();
    roomJoin->SetRightPlayerVoiceChatIcon();
}

}  // namespace

// True means the record's type was recognised, not that something was shown: a handler may still
// drop it, for instance when its kill switch is on.
bool OnlineGamePlay::HandleChatMessage(const mg::common::ServerRoomMessage& message) {
    using namespace mg::common;
    if (auto* emoji = dynamic_cast<const SEmoji*>(&message)) {
        HandleEmojis(*emoji);
        return true;
    }
    if (auto* text = dynamic_cast<const STextChat*>(&message)) {
        HandleTextChatMsg(*text);
        return true;
    }
    if (auto* voice = dynamic_cast<const SVoiceChat*>(&message)) {
        HandleVoiceChatMsg(*voice);
        return true;
    }
    return false;
}

void OnlineGamePlay::HandleEmojis(const mg::common::SEmoji& message) {
    if (!Globals::IsChatAndEmojiV0()) return;
    clog::log("Handle emoji msg here");
    if (!message.emoji) return;
    const auto& emoji = *message.emoji;
    const auto properties = EmojiConfig::GetEmojiProperties(emoji.emojiid);
    if (!properties) return;
    CarromPlayer* seat = GetCarromPlayerByPid(emoji.srcPid);
    // A sender without a seat is shown at the top seat instead of being lost.
    if (!seat) seat = GetCarromPlayer(Seat::PLAYER_TOP);
    if (!seat) return;
    // An empty textId marks an animated emoji, found by animId; otherwise the emoji is an icon
    // with a text and takes the path below.
    if (properties->textId.empty()) {
        const auto* animation = EmoticonMenu::GetEmojiAnimObject(properties->animId);
        if (!animation) return;
        seat->ShowEmoji(*animation, emoji.emojiid);
        return;
    }
    const auto icon = EmoticonMenu::GetTextEmticonIcon(properties->iconId);
    seat->ShowTextEmoticon(icon.get(), EmoticonMenu::GetTextEmoticonText(properties->textId), emoji.emojiid);
}

// Any kill switch value other than 0 drops the text before it reaches the chat controller.
void OnlineGamePlay::HandleTextChatMsg(const mg::common::STextChat& message) {
    if (Globals::GetTextChatKillSwitch() != 0) return;
    if (auto* chat = TextchatAndEmojiController::instance) chat->HandleTextMsg(message);
}

void OnlineGamePlay::HandleTextTypeIndication(const std::string& msgType, const std::string& senderPid) {
    if (auto* chat = TextchatAndEmojiController::instance) chat->HandleTextTypeMsg(msgType, senderPid);
}

// Just the room's voice host asks, so that the other players' clients do not send the same
// question. The server's answer comes back through HandleVoiceChatMsg.
void OnlineGamePlay::StartVoiceChatRoomProcess() {
    if (!IsPrivateRoom() || Globals::getPlayerPID() != voiceChannelHostPid) return;
    SendVoiceChatMessage("checkForOtherPlayerEligibility");
}

void OnlineGamePlay::SendVoiceChatMessage(const std::string& msgType) {
    auto game = GetMg();
    if (!game) return;
    mg::common::CVoiceChat record(std::string(GAME_ID), game->GetPid(), GetCurrentRoomID(), msgType, "");
    game->SendMessage(record);
}

// The handshake has two sides. The client told "eligible" joins the channel by room id and sends
// "voiceChatEnabled"; a client that receives "voiceChatEnabled" joins the hosted channel. A
// msgType not named below is ignored.
void OnlineGamePlay::HandleVoiceChatMsg(const mg::common::SVoiceChat& message) {
    if (!message.voiceChatMsg) return;
    const auto& voice = *message.voiceChatMsg;
    const auto showVoiceControls = [this] {
        // Seats without a network player have nobody to talk to and get no voice control.
        for (auto* seat : GetAllCarromPlayers())
            if (seat && seat->sdkPlayer) seat->EnableVoiceChat();
        RefreshRoomJoinVoiceIcons();
    };
    if (voice.msgType == "eligible") {
        if (auto* hub = GlobalObserver::GetInstance()) (void)hub->CheckAndJoinVoiceChannel(GetCurrentRoomID());
        PopupResult::wasLastGameVoiceChatEnabled = true;
        SendVoiceChatMessage("voiceChatEnabled");
        showVoiceControls();
    } else if (voice.msgType == "notEligible") {
        PopupResult::wasLastGameVoiceChatEnabled = false;
        gameScene::isGameVoiceChatEnabled = false;
        Globals::sendGenericStat("popup", 1, "vc_unsupported", "", "", "show", "gameplay_screen");
        // The result is recorded above even when the scene has no dialog; then just the message to
        // the player is left out.
        if (auto* dialog = PopupGeneric::popupInstance) {
            dialog->ShowGenericPopup(
                "Oops!", "Voice chat not available for opponent.", "Okay", "",
                [] {
                    Globals::sendGenericStat("button", 1, "okay", "", "", "vc_unsupported_popup", "gameplay_screen");
                },
                nullptr, false, false, true, "vc_unsupported", "vc_unsupported_popup", "gameplay_screen");
        }
    } else if (voice.msgType == "mute" || voice.msgType == "unMute") {
        CarromPlayer* sender = GetCarromPlayerByPid(voice.srcPid);
        CarromPlayer* self = GetCarromPlayer(Seat::PLAYER_SELF);
        // The notice hangs on the own seat's tooltip, so both seats are needed: the sender for the
        // name, the own one for the place.
        if (!sender || !self || !self->tooltip) return;
        self->tooltip->ShowToolTip(
            sender->GetDisplayName() + " has " + (voice.msgType == "mute" ? "Muted" : "Unmuted") + " you",
            kMuteTooltipSeconds);
    } else if (voice.msgType == "voiceChatEnabled") {
        // The peer's consent is not enough: this client's own load reply must also allow voice, or
        // it neither joins nor shows the controls.
        if (!VoiceChatEnabled()) return;
        if (auto* hub = GlobalObserver::GetInstance()) hub->JoinHostedVoiceChannel();
        gameScene::isGameVoiceChatEnabled = true;
        PopupResult::wasLastGameVoiceChatEnabled = true;
        showVoiceControls();
    }
}
