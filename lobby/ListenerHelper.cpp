// Placeholder pending-action queue.
#include "lobby/ListenerHelper.h"

#include "engine/SceneManager.h"
#include "frame/Utils.h"
#include "frame/clog.h"

void ListenerHelper::Init() { Utils::listenerCheckPending = false; }

void ListenerHelper::Execute() {
    clog::debug("Trying to execute: " + std::string(deepLinkRoomCode.empty() ? "0" : "1"));
    if (engine::SceneManager::GetActiveSceneName() != "lobbyScene") {
        clog::warn("Not In Lobby Scene");
        return;
    }
    currentAction = deepLinkRoomCode.empty() ? "" : "deepLink";
}
