#include "match/gameScene.h"

#include "frame/clog.h"

void gameScene::SetGamePlayType(Gameplay::GAMEPLAY_TYPE type, const std::string& code) {
    selectedGamePlayType = type;
    roomCode = code;
    clog::log("Selected GamePlay - " + Gameplay::TypeName(type) + " :: RoomCode : " + roomCode);
}

void gameScene::SetModeId(const std::string& id) {
    modeId = id;
    clog::log("Selected modeId - " + modeId + " :: RoomCode : " + roomCode);
}

std::string gameScene::GetSelectedGamePlayTypeString() {
    using T = Gameplay::GAMEPLAY_TYPE;
    switch (selectedGamePlayType) {
        case T::ONLINE_PLAY:
        case T::ONLINE_FREE_STYLE_PLAY:
            return "online_random";
        case T::ONLINE_PVT_PLAY:
        case T::ONLINE_PVT_FREE_STYLE_PLAY:
            return "online_private";
        case T::OFFLINE:
            return "offline_multiplayer";
        default:
            return "offline_singleplayer";
    }
}

void gameScene::ResetSelection() {
    roomCode = "default";
    modeId = "2";
    roomTypeId = "0";
    isGameVoiceChatEnabled = false;
    selectedGamePlayType = Gameplay::GAMEPLAY_TYPE::OFFLINE_BOT;
}
