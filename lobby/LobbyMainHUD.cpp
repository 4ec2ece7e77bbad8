#include "lobby/LobbyMainHUD.h"

#include <string>

#include "engine/ui/Text.h"
#include "frame/Globals.h"
#include "lobby/LobbyHUDVoicePackInfo.h"

void LobbyMainHUD::UpdateView() {
    ++updateCount;
    if (coinText) coinText->text = std::to_string(Globals::GetUserCoins());
    if (gemText) gemText->text = std::to_string(Globals::GetUserGems());
    if (userNameText) userNameText->text = Globals::GetUserName();
    if (voicePackInfo) voicePackInfo->UpdateView();
}
