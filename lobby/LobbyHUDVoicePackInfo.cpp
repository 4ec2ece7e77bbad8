/*
 * Refreshes the voice-pack counter from the cached load reply, telling its listeners before it
 * writes the text.
 */
#include "lobby/LobbyHUDVoicePackInfo.h"

#include <string>

#include "engine/ui/Text.h"
#include "frame/Globals.h"

void LobbyHUDVoicePackInfo::UpdateView() {
    auto reply = Globals::getCarromPlayerLoadResponse();
    if (!reply || !reply->voiceChatClientData) return;
    // Raised before the text is checked, so listeners hear of a refresh even when there is no text
    // to fill.
    if (onWalltetUpdateCallback.listenerCount() > 0) onWalltetUpdateCallback.Invoke();
    if (!voicePackText) return;
    if (reply->voiceChatClientData->hasVoicePackSubscription) {
        voicePackText->text = "\u221e";
        voicePackText->fontSize = 24;
    } else {
        voicePackText->text = std::to_string(reply->voiceChatClientData->numberOfActiveVoicePack);
        voicePackText->fontSize = 17;
    }
}
