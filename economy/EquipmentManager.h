// `TW::EquipmentManager`: the SDK side of the player's equipment. It answers whether the player
// owns an item and what their entry is, from the player record of the latest backend reply, and
// asks the backend to take an item to its next level ("/upgradeEquipment"), whose reply replaces
// the player record. It holds no equipment state: every call reads the current player record.
// The backend alone decides whether fragments suffice; the client does not check them first.
// Depends on sdk/UserManager.h, sdk/BremApiCalls.h, sdk/StatsSink.h, sdk/CrashReportUtils.h,
// sdk/TWSDKPlayer.h and engine/Task.h.
//
// Errors: an upgrade for an item the player has no entry for, and any failure of the backend call,
// send the row "TWSDK.error" (kingdom "EquipmentManager.UpgradeEquipment") and a breadcrumb under
// the Equipment action; the callback is then never called.
// Thread safety: main thread only; the backend call runs on a worker task and the flow resumes on
// the main thread before the player record is replaced.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Task.h"
#include "platform/json/JsonRecord.h"
#include "sdk/PlayerEquipment.h"
#include "sdk/PlayerLoadResponse.h"

namespace TW {

// The body of "/upgradeEquipment".
struct BremEquipmentUpgradeRequest {
    std::string pid;
    std::string accessToken;
    std::string equipmentId;
};
BRINZEL_JSON_RECORD(BremEquipmentUpgradeRequest, pid, accessToken, equipmentId)

class EquipmentManager {
  public:
    static constexpr std::int32_t UNAVAILABLE_EQUIPMENT_LEVEL = -1;
    static inline const std::string kUpgradePath = "/upgradeEquipment";

    using UpgradeCallback = std::function<void(std::shared_ptr<PlayerLoadResponse>)>;

    static EquipmentManager& Get();

    // A player record is loaded and has an entry for the id at a level other than -1.
    bool canEquip(const std::string& equipmentId) const;
    // The player's entry for the id; none without a player record, its map or the entry.
    std::optional<PlayerEquipment> GetPlayerEquipmentIfPresent(const std::string& equipmentId) const;
    // Posts the upgrade; a reply's player record replaces the current one, then onEquipmentUpgrade
    // (when given) gets the reply, which may be null. The task ends without failing.
    engine::Task<> UpgradeEquipment(std::string equipmentId, UpgradeCallback onEquipmentUpgrade = nullptr);

  private:
    EquipmentManager() = default;
};

}  // namespace TW
