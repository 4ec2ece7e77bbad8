// The lobby's local-notification handler. See LnHandler.h.
#include "services/LnHandler.h"

#include "engine/Log.h"
#include "engine/SceneManager.h"

void LnHandler::OnFreeRewardLNOpened() {
    if (engine::SceneManager::GetActiveSceneName() != "lobbyScene") return;
    ++freeRewardShows;
    engine::Log::Info("bz-client : Free reward notification opened");
}
