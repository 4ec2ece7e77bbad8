// The lobby's local-notification handler. See LnHandler.h.
#include "services/LnHandler.h"

#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/SceneManager.h"
#include "frame/GlobalObserver.h"

void LnHandler::OnFreeRewardLNOpened() {
    // Checked when the popup is due, so a player who leaves the lobby during the delay gets
    // nothing.
    if (engine::SceneManager::GetActiveSceneName() != "lobbyScene") return;
    ++freeRewardShows;
    engine::Log::Info("bz-client : Free reward notification opened");
    if (openDailyRewards) openDailyRewards();
}

void LnHandler::CheckForPendindLnCallback() {
    auto* hub = GlobalObserver::GetInstance();
    if (!hub || !hub->isLnCallbackPending) return;
    // Cleared before the wait starts, so a second check during the 0.3 seconds does not open the
    // popup twice.
    hub->isLnCallbackPending = false;
    StartCoroutine(OpenAfterDelay());
}

void LnHandler::CheckForNewFreeRewardLN() { ++reminderReschedules; }

engine::Routine LnHandler::OpenAfterDelay() {
    co_await engine::WaitForSeconds(0.3);
    OnFreeRewardLNOpened();
}
