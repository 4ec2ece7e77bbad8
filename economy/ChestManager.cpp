/*
 * Answers questions about the player's chests and runs the two backend calls that change them.
 * Each operation fetches the current player record anew, so nothing here needs refreshing after a
 * reply. UnlockChest and OpenChest follow one path: check the chest locally, await the call, store
 * the new player data, then run the callback. Failures on that path end in ReportFailure.
 */
#include "economy/ChestManager.h"

#include <exception>
#include <utility>

#include "engine/Time.h"
#include "sdk/BremApiCalls.h"
#include "sdk/CrashReportUtils.h"
#include "sdk/StatsSink.h"
#include "sdk/TWException.h"
#include "sdk/UserManager.h"

namespace TW {

namespace {

std::shared_ptr<TWSDKPlayer> CurrentPlayer() { return UserManager::SharedController()->GetPlayerObject<TWSDKPlayer>(); }

void ReportFailure(const char* kingdom, const std::string& breadcrumb) {
    StatsSink::Send({"TWSDK.error", 1, kingdom, "", "", "", "", false, ""});
    CrashReportUtils::sendCrashLogs(CrashReportAction::Chest, breadcrumb);
}

// Never returns an empty string, because the callers take an empty failure text to mean success.
std::string FailureText(const std::exception& error) {
    std::string text = error.what();
    return text.empty() ? "unknown failure" : text;
}

// The result points into the player's own map, so it is good only while that record is alive.
const PlayerChest* Find(const std::shared_ptr<TWSDKPlayer>& player, const std::string& chestId) {
    if (!player || !player->chests) return nullptr;
    auto it = player->chests->find(chestId);
    return it == player->chests->end() ? nullptr : &it->second;
}

}  // namespace

ChestManager& ChestManager::Get() {
    static ChestManager chestManager;
    return chestManager;
}

std::shared_ptr<ChestManager::Chests> ChestManager::getChests() const {
    auto player = CurrentPlayer();
    if (!player || !player->chests) return nullptr;
    // The returned pointer addresses the map but shares ownership of the whole player record, so
    // the map outlives a replacement of the record for as long as a caller holds it.
    return std::shared_ptr<Chests>(player, &*player->chests);
}

ChestState ChestManager::GetChestState(const std::string& chestId) const {
    const PlayerChest* chest = Find(CurrentPlayer(), chestId);
    if (!chest) {
        ReportFailure("ChestManager.GetChestState", "unable to GetChestState with chestId : " + chestId);
        return ChestState::CLOSED;
    }
    // No unlocksAt means that no unlock was started, so the clock isn't consulted.
    if (!chest->unlocksAt) return ChestState::CLOSED;
    auto deadline = chest->getLocalChestUnlockTimeUTCMS();
    // The deadline itself already counts as unlocked: with a deadline of 5,000 the state is
    // UNLOCKING at 4,999 and UNLOCKED at 5,000.
    return deadline && engine::Time::UtcNowMilliseconds() < *deadline ? ChestState::UNLOCKING : ChestState::UNLOCKED;
}

// The id and callback are taken by value because the coroutine still needs them after it suspends,
// when the caller's own objects may be gone.
engine::Task<> ChestManager::UnlockChest(std::string chestId, UnlockCallback onChestUnlock) {
    constexpr const char* kingdom = "ChestManager.UnlockChest";
    auto player = CurrentPlayer();
    if (!Find(player, chestId)) {
        ReportFailure(kingdom, "unable to unlock chest with chestId : " + chestId);
        co_return;
    }
    std::string failure;
    try {
        BremChestRequest request{player->pid.value_or(""), player->accessToken.value_or(""), chestId};
        auto reply = co_await BremApiCalls::GetInstance().callAsync<BremChestRequest, PlayerLoadResponse>(
            std::move(request), kUnlockPath);
        if (reply && reply->playerData && !reply->playerData->is_null())
            UserManager::SharedController()->setPlayerData(*reply->playerData);
        // Runs after setPlayerData, so a callback that calls getChests sees the new record. It is
        // also inside the try, so a standard exception it throws is reported as a failure of the
        // unlock.
        if (onChestUnlock) onChestUnlock(reply);
    } catch (const engine::OperationCanceledException&) {
        co_return;  // the engine stops
    } catch (const std::exception& error) {
        failure = FailureText(error);
    }
    if (!failure.empty()) ReportFailure(kingdom, failure);
}

engine::Task<> ChestManager::OpenChest(std::string chestId, OpenCallback onChestOpen) {
    constexpr const char* kingdom = "ChestManager.OpenChest";
    auto player = CurrentPlayer();
    const PlayerChest* chest = Find(player, chestId);
    std::optional<std::int64_t> deadline =
        chest && chest->unlocksAt ? chest->getLocalChestUnlockTimeUTCMS() : std::nullopt;
    // An open needs a started unlock and a deadline strictly in the past; otherwise it is reported
    // and no request is sent.
    if (!deadline || !(*deadline < engine::Time::UtcNowMilliseconds())) {
        ReportFailure(kingdom, "unable to open chest with chestId : " + chestId);
        co_return;
    }
    std::string failure;
    try {
        BremChestRequest request{player->pid.value_or(""), player->accessToken.value_or(""), chestId};
        auto reply = co_await BremApiCalls::GetInstance().callAsync<BremChestRequest, ChestOpenResponse>(
            std::move(request), kOpenPath);
        // A null reply is an error here, unlike in UnlockChest, since the opened chest is read
        // from it. The throw lands in the handler below and is reported.
        if (!reply) throw TWException("No reply to " + kOpenPath);
        if (reply->playerLoadResponse && reply->playerLoadResponse->playerData &&
            !reply->playerLoadResponse->playerData->is_null())
            UserManager::SharedController()->setPlayerData(*reply->playerLoadResponse->playerData);
        if (onChestOpen) onChestOpen(reply->openedChest, player);
    } catch (const engine::OperationCanceledException&) {
        // Cancellation ends the call quietly, with no error row and no callback.
        co_return;
    } catch (const std::exception& error) {
        failure = FailureText(error);
    }
    if (!failure.empty()) ReportFailure(kingdom, failure);
}

}  // namespace TW
