/*
 * Reads the current player's equipment and upgrades one item through the backend. Each call asks
 * UserManager for the player again, and a successful upgrade hands the returned player data back
 * to it before the callback runs. Standard exceptions end in a statistic and a crash log instead
 * of reaching the caller.
 */
#include "economy/EquipmentManager.h"

#include <exception>
#include <utility>

#include "sdk/BremApiCalls.h"
#include "sdk/CrashReportUtils.h"
#include "sdk/StatsSink.h"
#include "sdk/TWSDKPlayer.h"
#include "sdk/UserManager.h"

namespace TW {

namespace {

constexpr const char* kErrorKingdom = "EquipmentManager.UpgradeEquipment";

std::shared_ptr<TWSDKPlayer> CurrentPlayer() { return UserManager::SharedController()->GetPlayerObject<TWSDKPlayer>(); }

void ReportFailure(const std::string& breadcrumb) {
    StatsSink::Send({"TWSDK.error", 1, kErrorKingdom, "", "", "", "", false, ""});
    CrashReportUtils::sendCrashLogs(CrashReportAction::Equipment, breadcrumb);
}

}  // namespace

EquipmentManager& EquipmentManager::Get() {
    static EquipmentManager equipmentManager;
    return equipmentManager;
}

// Returns a copy, so changing it leaves the player's record untouched.
std::optional<PlayerEquipment> EquipmentManager::GetPlayerEquipmentIfPresent(const std::string& equipmentId) const {
    auto player = CurrentPlayer();
    if (!player || !player->equipment) return std::nullopt;
    auto entry = player->equipment->find(equipmentId);
    if (entry == player->equipment->end()) return std::nullopt;
    return entry->second;
}

// Having an entry is not enough: one at the unavailable level counts as not owned.
bool EquipmentManager::canEquip(const std::string& equipmentId) const {
    auto entry = GetPlayerEquipmentIfPresent(equipmentId);
    return entry && entry->level != UNAVAILABLE_EQUIPMENT_LEVEL;
}

engine::Task<> EquipmentManager::UpgradeEquipment(std::string equipmentId, UpgradeCallback onEquipmentUpgrade) {
    auto player = CurrentPlayer();
    // Ends before any request is sent, and the callback is not called.
    if (!player || !player->equipment || !player->equipment->count(equipmentId)) {
        ReportFailure("unable to upgrade equipment with equipmentId : " + equipmentId);
        co_return;
    }
    std::string failure;
    try {
        BremEquipmentUpgradeRequest request{player->pid.value_or(""), player->accessToken.value_or(""), equipmentId};
        auto reply = co_await BremApiCalls::GetInstance().callAsync<BremEquipmentUpgradeRequest, PlayerLoadResponse>(
            std::move(request), kUpgradePath);
        if (reply && reply->playerData && !reply->playerData->is_null())
            UserManager::SharedController()->setPlayerData(*reply->playerData);
        // The reply can be null here, so the callback must check it. An exception it throws is
        // reported below as an upgrade failure.
        if (onEquipmentUpgrade) onEquipmentUpgrade(reply);
    } catch (const engine::OperationCanceledException&) {
        co_return;  // the engine stops
    } catch (const std::exception& error) {
        failure = error.what();
        if (failure.empty()) failure = "unknown failure";
    }
    if (!failure.empty()) ReportFailure(failure);
}

}  // namespace TW
