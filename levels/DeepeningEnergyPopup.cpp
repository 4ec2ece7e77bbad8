// The Deepening energy popup. See DeepeningEnergyPopup.h.
#include "levels/DeepeningEnergyPopup.h"

#include <exception>

#include "frame/clog.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"

void DeepeningEnergyPopup::OnAdWatchedSuccess() { UpdateEnergy(); }

engine::Task<void> DeepeningEnergyPopup::UpdateEnergy() {
    auto users = TW::TWSDK::GetUserMgr();
    if (!users) co_return;
    try {
        // The reply's content isn't read here. A call that ends without a reply leaves
        // energyUpdates as it was, and a thrown std::exception ends in the log instead of reaching
        // the caller.
        auto reply = co_await users->callGameMethod("getUpdatedDeepeningEnergy", platform::json::Json::object());
        if (reply) ++energyUpdates;
    } catch (const std::exception& error) {
        clog::error(error, "getUpdatedDeepeningEnergy");
    }
}
