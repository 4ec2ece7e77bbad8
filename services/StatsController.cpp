// The statistics controller's shared instance and its row queue. See StatsController.h.
#include "services/StatsController.h"

#include <utility>

#include "platform/Singleton.h"

namespace TW {

namespace {
// The controller connected as the SDK's sink, to disconnect it when the controller is dropped.
std::weak_ptr<StatsController>& StatsSinkSlot() {
    static std::weak_ptr<StatsController> slot;
    return slot;
}

platform::Singleton<StatsController>& Instance() {
    static platform::Singleton<StatsController> instance("TW::StatsController", [] {
        if (auto waiting = StatsSinkSlot().lock()) StatsSink::Disconnect(waiting.get());
    });
    return instance;
}
}  // namespace

StatsController::StatsController(std::string playerId, std::string deviceId, std::string gameId,
                                 std::int32_t diskPeriodSeconds, std::int32_t uploadPeriodSeconds)
    : playerId_(std::move(playerId)),
      deviceId_(std::move(deviceId)),
      gameId_(std::move(gameId)),
      diskPeriodSeconds_(diskPeriodSeconds),
      uploadPeriodSeconds_(uploadPeriodSeconds) {}

std::shared_ptr<StatsController> StatsController::GetSharedController(const std::string& playerId,
                                                                      const std::string& deviceId,
                                                                      const std::string& gameId,
                                                                      std::int32_t diskPeriodSeconds,
                                                                      std::int32_t uploadPeriodSeconds) {
    return Instance().getShared([&] {
        auto made =
            std::make_shared<StatsController>(playerId, deviceId, gameId, diskPeriodSeconds, uploadPeriodSeconds);
        StatsSinkSlot() = made;
        StatsSink::Connect(made);
        return made;
    });
}

std::shared_ptr<StatsController> StatsController::GetInstance() { return Instance().current(); }

void StatsController::Reset() { Instance().reset(); }

void StatsController::Count(const std::string& counter, std::int32_t count, const std::string& kingdom,
                            const std::string& phylum, const std::string& classs, const std::string& family,
                            const std::string& genus, bool dispatchImmediately) {
    std::lock_guard lock(mutex_);
    pending_.push_back(StatsRow{counter, count, kingdom, phylum, classs, family, genus, dispatchImmediately});
}

std::vector<StatsRow> StatsController::PendingRows() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

void StatsController::AcceptRow(const StatsRow& row) {
    std::lock_guard lock(mutex_);
    pending_.push_back(row);
}

std::string StatsController::CurrentSessionId() const { return {}; }

std::string StatsController::CurrentPid() const {
    std::lock_guard lock(mutex_);
    return playerId_;
}

}  // namespace TW
