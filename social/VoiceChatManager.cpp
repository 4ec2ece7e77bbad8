// The room's voice chat. See VoiceChatManager.h.
#include "social/VoiceChatManager.h"

#include "frame/Globals.h"
#include "frame/clog.h"
#include "realtime/GameRoomContext.h"
#include "realtime/MiniGame.h"
#include "social/AVTalk.h"

void VoiceChatManager::JoinChannel() {
    // Counted before the checks, so joinRequests also includes the calls that joined nothing.
    ++joinRequests;
    auto game = Globals::GetMg();
    auto* room = game ? game->currentGameRoomContext.get() : nullptr;
    // A room whose id is still empty is treated like no room, because the id is what names the
    // channel.
    if (!room || room->roomId.empty()) {
        clog::warn("Joining voice channel without a room: nothing joined");
        return;
    }
    auto* voice = TW::AVTalk::instance();
    if (!voice) {
        clog::warn("Joining voice channel " + room->roomId + " without a voice facade: nothing joined");
        return;
    }
    clog::log("Joining voice channel " + room->roomId);
    voice->JoinChannel(room->roomId, room->currentPlayerAvlTalkKeys);
}
