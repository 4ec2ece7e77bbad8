#include "lobby/LobbyHUDVoicePackInfo.h"

#include <string>

#include "engine/ui/Text.h"
#include "frame/Globals.h"

void LobbyHUDVoicePackInfo::UpdateView() {
    auto reply = Globals::getCarromPlayerLoadResponse();
    if (!reply || !reply->voiceChatClientData) return;
    if (onWalletUpdate) onWalletUpdate();
    if (!countText) return;
    if (reply->voiceChatClientData->hasVoicePackSubscription) {
        countText->text = "\u221e";
        countText->fontSize = 24;
    } else {
        countText->text = std::to_string(reply->voiceChatClientData->numberOfActiveVoicePack);
        countText->fontSize = 17;
    }
}
