// The statistics controller's shared instance and its row queue. See StatsController.h.
#include "services/StatsController.h"

#include <cstdio>
#include <random>
#include <utility>

#include "platform/device/CrashReporter.h"
#include "sdk/BackgroundStatsUploader.h"
#include "sdk/TWLogger.h"

namespace TW {

namespace {
std::mutex& InstanceMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<StatsController>& InstanceSlot() {
    static std::shared_ptr<StatsController> instance;
    return instance;
}
std::string NewSessionId() {
    std::random_device device;
    std::string id;
    for (int i = 0; i < 4; ++i) {
        char chunk[9];
        std::snprintf(chunk, sizeof chunk, "%08x", static_cast<unsigned>(device()));
        id += chunk;
    }
    return id;
}
}  // namespace

StatsController::StatsController(std::string playerId, std::string deviceId, std::string gameId,
                                 std::int32_t diskPeriodSeconds, std::int32_t uploadPeriodSeconds)
    : playerId_(std::move(playerId)),
      sessionId_(NewSessionId()),
      deviceId_(std::move(deviceId)),
      gameId_(std::move(gameId)),
      diskPeriodSeconds_(diskPeriodSeconds),
      uploadPeriodSeconds_(uploadPeriodSeconds) {}

std::shared_ptr<StatsController> StatsController::GetSharedController(const std::string& playerId,
                                                                      const std::string& deviceId,
                                                                      const std::string& gameId,
                                                                      std::int32_t diskPeriodSeconds,
                                                                      std::int32_t uploadPeriodSeconds) {
    std::lock_guard lock(InstanceMutex());
    auto& slot = InstanceSlot();
    if (!slot)
        slot = std::make_shared<StatsController>(playerId, deviceId, gameId, diskPeriodSeconds, uploadPeriodSeconds);
    return slot;
}

std::shared_ptr<StatsController> StatsController::GetInstance() {
    std::lock_guard lock(InstanceMutex());
    return InstanceSlot();
}

void StatsController::Reset() {
    std::lock_guard lock(InstanceMutex());
    InstanceSlot().reset();
}

void StatsController::Count(const std::string& counter, std::int32_t count, const std::string& kingdom,
                            const std::string& phylum, const std::string& classs, const std::string& family,
                            const std::string& genus, bool dispatchImmediately) {
    std::lock_guard lock(mutex_);
    pending_.push_back(
        StatsRow{counter, count, kingdom, phylum, classs, family, genus, dispatchImmediately, country_});
}

void StatsController::Open(const std::string& eventName, std::int32_t duration, std::int32_t shortDuration,
                           std::int32_t sample) {
    std::lock_guard lock(mutex_);
    opens_.push_back(StatsOpenRecord{eventName, duration, shortDuration, sample});
}

void StatsController::EnableStatsTimers(bool foreground) {
    std::lock_guard lock(mutex_);
    timersEnabled_ = foreground;
}

bool StatsController::statsTimersEnabled() const {
    std::lock_guard lock(mutex_);
    return timersEnabled_;
}

void StatsController::SetClientVersion(const std::string& value) {
    {
        std::lock_guard lock(mutex_);
        clientVersion_ = value;
    }
    BackgroundStatsUploader::setValue("clientVersion", value);
}

void StatsController::SetOsVersion(const std::string& value) {
    {
        std::lock_guard lock(mutex_);
        osVersion_ = value;
    }
    BackgroundStatsUploader::setValue("osVersion", value);
}

void StatsController::SetModel(const std::string& value) {
    {
        std::lock_guard lock(mutex_);
        model_ = value;
    }
    BackgroundStatsUploader::setValue("model", value);
}

void StatsController::SetOs(const std::string& value) {
    {
        std::lock_guard lock(mutex_);
        os_ = value;
    }
    BackgroundStatsUploader::setValue("os", value);
}

std::string StatsController::sessionId() const {
    std::lock_guard lock(mutex_);
    return sessionId_;
}

std::string StatsController::GetPid() const {
    std::lock_guard lock(mutex_);
    return playerId_;
}

void StatsController::setPid(const std::string& pid) {
    {
        std::lock_guard lock(mutex_);
        playerId_ = pid;
    }
    if (auto reporter = TWLogger::GetCrashReporter()) reporter->setCustomKey("pid", pid);
    BackgroundStatsUploader::setPid(pid);
}

std::string StatsController::country() const {
    std::lock_guard lock(mutex_);
    return country_;
}

void StatsController::setCountry(const std::string& country) {
    std::lock_guard lock(mutex_);
    country_ = country;
}

std::function<void()> StatsController::DoOnDestroy() const {
    std::lock_guard lock(mutex_);
    return doOnDestroy_;
}

void StatsController::SetDoOnDestroy(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    doOnDestroy_ = std::move(action);
}

std::string StatsController::clientVersion() const {
    std::lock_guard lock(mutex_);
    return clientVersion_;
}

std::string StatsController::osVersion() const {
    std::lock_guard lock(mutex_);
    return osVersion_;
}

std::string StatsController::model() const {
    std::lock_guard lock(mutex_);
    return model_;
}

std::string StatsController::os() const {
    std::lock_guard lock(mutex_);
    return os_;
}

std::vector<StatsOpenRecord> StatsController::OpenRecords() const {
    std::lock_guard lock(mutex_);
    return opens_;
}

void RegisterStatsWithSdk() {
    StatsServiceSlot::Register(
        [](const StatsStart& start) -> std::shared_ptr<StatsService> {
            return StatsController::GetSharedController(start.playerId, start.deviceId, start.gameId,
                                                        start.diskPeriodSeconds, start.uploadPeriodSeconds);
        },
        []() -> std::shared_ptr<StatsService> { return StatsController::GetInstance(); });
}

std::vector<StatsRow> StatsController::PendingRows() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

}  // namespace TW
