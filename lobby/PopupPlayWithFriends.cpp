// The private-table popup's join by room code.
#include "lobby/PopupPlayWithFriends.h"

#include "engine/GameObject.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "frame/clog.h"
#include "lobby/ListenerHelper.h"
#include "match/gameScene.h"

void PopupPlayWithFriends::ShowJoinPvtBoard(const std::string& roomCode, bool forceReloadGameScene) {
    if (roomCode.empty()) {
        clog::error("Room code Null!!");
        return;
    }
    Globals::SendCrashLog(SceneName::lobby_screen, *this, Globals::CRASH_ACTION::BUTTON, "joinPvTWithCode");
    gameObject().SetActive(true);
    roomCodeField = roomCode;
    ListenerHelper::deepLinkRoomCode.clear();
    OnJoinGame(forceReloadGameScene);
}

void PopupPlayWithFriends::OnJoinGame(bool forceReloadGameScene) {
    const std::string modeId = Globals::GetModeIDFromRoomCode(roomCodeField);
    gameScene::SetModeId(modeId);
    gameScene::SetGamePlayType(
        modeId == "1" ? Gameplay::GAMEPLAY_TYPE::ONLINE_PVT_FREE_STYLE_PLAY : Gameplay::GAMEPLAY_TYPE::ONLINE_PVT_PLAY,
        roomCodeField);
    Utils::LoadScene("gameScene", forceReloadGameScene, false);
}
