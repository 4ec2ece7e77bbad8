// The room's voice chat. See VoiceChatManager.h.
#include "social/VoiceChatManager.h"

#include "engine/Log.h"

void VoiceChatManager::JoinChannel() {
    ++joinRequests;
    engine::Log::Info("bz-client : Joining voice channel");
}
