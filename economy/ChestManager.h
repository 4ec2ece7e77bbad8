// `TW::ChestManager`: the SDK's chest service. The chests live in the player record of the latest
// backend reply; this reads them from there, computes each chest's state against the local
// deadline, and asks the backend to start an unlock ("/unlockChest") or to open an unlocked chest
// ("/openChest"), whose replies replace the player record. It holds no chest state of its own.
// Depends on sdk/UserManager.h, sdk/BremApiCalls.h, sdk/StatsSink.h, sdk/CrashReportUtils.h,
// sdk/TWSDKPlayer.h, economy/ChestState.h and engine/Task.h.
//
// Errors: a chest the player does not hold, an open before the deadline, and any failure of a
// backend call send the row "TWSDK.error" (kingdom "ChestManager.<operation>") and a breadcrumb
// under the Chest action; the callback is then not run.
// Thread safety: main thread only; the backend calls run on worker tasks and resume on the main
// thread before the player record is replaced and the callback runs.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "economy/ChestState.h"
#include "engine/Task.h"
#include "platform/json/JsonRecord.h"
#include "sdk/PlayerChest.h"
#include "sdk/PlayerLoadResponse.h"
#include "sdk/TWSDKPlayer.h"

namespace TW {

// The body of "/unlockChest" and "/openChest".
struct BremChestRequest {
    std::string pid;
    std::string accessToken;
    std::string chestId;
};
BRINZEL_JSON_RECORD(BremChestRequest, pid, accessToken, chestId)

// The reply of "/openChest".
struct ChestOpenResponse {
    std::shared_ptr<PlayerLoadResponse> playerLoadResponse;
    // The chest as opened, with its rewards.
    std::shared_ptr<PlayerChest> openedChest;
};
BRINZEL_JSON_RECORD(ChestOpenResponse, playerLoadResponse, openedChest)

class ChestManager {
  public:
    static inline const std::string kUnlockPath = "/unlockChest";
    static inline const std::string kOpenPath = "/openChest";

    using UnlockCallback = std::function<void(std::shared_ptr<PlayerLoadResponse>)>;
    // The opened chest and the player record that was current when the call started.
    using OpenCallback = std::function<void(std::shared_ptr<PlayerChest>, std::shared_ptr<TWSDKPlayer>)>;
    using Chests = std::map<std::string, PlayerChest>;

    static ChestManager& Get();

    // The chest map of the current player record (the record's own objects, so their deadlines
    // stay fixed while that record is current); null without a record or a map.
    std::shared_ptr<Chests> getChests() const;
    // CLOSED without a started unlock, UNLOCKING before the local deadline, UNLOCKED from it on.
    // An id the player does not hold is CLOSED, with the error row and breadcrumb.
    ChestState GetChestState(const std::string& chestId) const;
    // Starts the chest's unlock; the reply's player record replaces the current one, then
    // onChestUnlock gets the reply (null when the backend answered null).
    engine::Task<> UnlockChest(std::string chestId, UnlockCallback onChestUnlock);
    // Opens a chest whose deadline has passed; the reply's player record replaces the current one,
    // then onChestOpen gets the opened chest.
    engine::Task<> OpenChest(std::string chestId, OpenCallback onChestOpen);

  private:
    ChestManager() = default;
};

}  // namespace TW
