// The statistics controller: the one object that takes statistics rows from every part of the SDK
// and the game. This form records rows and app-open records in guarded queues, keeps the session
// id, player id, country and device columns, and switches its two timers (save to disk, upload) as
// flags; the periodic disk save and upload are added by the analytics work on top of the same entry
// points. It is the SDK's statistics service (sdk/StatsService.h): RegisterStatsWithSdk connects it.
// Depends on sdk/StatsService.h, sdk/BackgroundStatsUploader.h and sdk/TWLogger.h (crash key).
//
// Thread safety: every member may be called from any thread; state is kept under a lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/StatsService.h"

namespace TW {

// One statistics row as it is queued, columns in the order the rows are specified in.
struct StatsRow {
    std::string counter;
    std::int32_t count = 0;
    std::string kingdom;
    std::string phylum;
    std::string classs;
    std::string family;
    std::string genus;
    // True when the row asks for an upload at once instead of waiting for the periodic one.
    bool dispatchImmediately = false;
    // The controller's country when the row was recorded.
    std::string country;

    bool operator==(const StatsRow&) const = default;
};

// One app-open record ("appOpen", "newAppOpen", "guestLogin", ...).
struct StatsOpenRecord {
    std::string eventName;
    std::int32_t duration = 0;
    std::int32_t shortDuration = 0;
    std::int32_t sample = 0;

    bool operator==(const StatsOpenRecord&) const = default;
};

class StatsController final : public StatsService {
  public:
    // The controller, made on the first call with these values; later calls return it unchanged.
    // Periods are in seconds.
    static std::shared_ptr<StatsController> GetSharedController(const std::string& playerId,
                                                                const std::string& deviceId, const std::string& gameId,
                                                                std::int32_t diskPeriodSeconds,
                                                                std::int32_t uploadPeriodSeconds);
    // Null until GetSharedController made the controller.
    static std::shared_ptr<StatsController> GetInstance();

    // Records one row without waiting for any disk or network work. With dispatchImmediately false
    // the row waits for the next periodic upload.
    void Count(const std::string& counter, std::int32_t count, const std::string& kingdom, const std::string& phylum,
               const std::string& classs, const std::string& family, const std::string& genus,
               bool dispatchImmediately) override;
    // Queues an app-open record; the background post of queued records comes with the uploader.
    void Open(const std::string& eventName, std::int32_t duration, std::int32_t shortDuration,
              std::int32_t sample) override;
    void EnableStatsTimers(bool foreground) override;
    bool statsTimersEnabled() const override;

    // Set the row column of that name and pass the value to the background uploader.
    void SetClientVersion(const std::string& value) override;
    void SetOsVersion(const std::string& value) override;
    void SetModel(const std::string& value) override;
    void SetOs(const std::string& value) override;

    // A random 32-hex-digit id made with the controller.
    std::string sessionId() const override;
    // The empty text until setPid.
    std::string GetPid() const override;
    // Sets the pid, the crash reporter's key "pid", and the background uploader's pid.
    void setPid(const std::string& pid) override;
    std::string country() const override;
    void setCountry(const std::string& country) override;
    std::function<void()> DoOnDestroy() const override;
    void SetDoOnDestroy(std::function<void()> action) override;

    std::string clientVersion() const;
    std::string osVersion() const;
    std::string model() const;
    std::string os() const;

    // Rows recorded and not yet handed on, oldest first (a copy).
    std::vector<StatsRow> PendingRows() const;
    std::vector<StatsOpenRecord> OpenRecords() const;

    const std::string& gameId() const { return gameId_; }
    const std::string& deviceId() const { return deviceId_; }
    std::int32_t diskPeriodSeconds() const { return diskPeriodSeconds_; }
    std::int32_t uploadPeriodSeconds() const { return uploadPeriodSeconds_; }

    // Drops the controller, as in a fresh process (tests).
    static void Reset();

    StatsController(std::string playerId, std::string deviceId, std::string gameId, std::int32_t diskPeriodSeconds,
                    std::int32_t uploadPeriodSeconds);

  private:
    mutable std::mutex mutex_;
    std::string playerId_;
    std::string sessionId_;
    std::string country_;
    std::string clientVersion_, osVersion_, model_, os_;
    bool timersEnabled_ = false;
    std::function<void()> doOnDestroy_;
    std::vector<StatsOpenRecord> opens_;
    const std::string deviceId_;
    const std::string gameId_;
    const std::int32_t diskPeriodSeconds_;
    const std::int32_t uploadPeriodSeconds_;
    std::vector<StatsRow> pending_;
};

// Connects the controller to the SDK's statistics slot (TW::StatsServiceSlot): call at start-up.
void RegisterStatsWithSdk();

}  // namespace TW
