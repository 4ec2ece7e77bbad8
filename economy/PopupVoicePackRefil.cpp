// The voice-pack refill popup. See PopupVoicePackRefil.h.
#include "economy/PopupVoicePackRefil.h"

#include "frame/Globals.h"
#include "lobby/LobbyHUDVoicePackInfo.h"
#include "lobby/LobbyMainHUD.h"

void PopupVoicePackRefil::OnVoicePackRefilSuccess() {
    if (LobbyMainHUD::instance && LobbyMainHUD::instance->voicePackInfo)
        LobbyMainHUD::instance->voicePackInfo->UpdateView();
    auto response = Globals::getCarromPlayerLoadResponse();
    const std::int32_t packs =
        response && response->voiceChatClientData ? response->voiceChatClientData->numberOfActiveVoicePack : 0;
    if (packs <= 0)
        ShowView();
    else
        HideView();
}
