// The statistics controller: the one object that takes statistics rows from every part of the SDK
// and the game. This first form records rows in a guarded queue; the periodic disk save and upload
// are added by the analytics work on top of the same entry points. It is the SDK core's statistics
// sink (sdk/StatsSink.h): the shared controller connects itself when it is made, and the rows the
// SDK sent before then reach it first. Depends on sdk/StatsSink.h and platform/Singleton.h.
//
// Thread safety: every member may be called from any thread; rows are queued under a lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/StatsSink.h"

namespace TW {

class StatsController : public StatsSink {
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
               bool dispatchImmediately);

    // Rows recorded and not yet handed on, oldest first (a copy).
    std::vector<StatsRow> PendingRows() const;

    const std::string& gameId() const { return gameId_; }
    const std::string& deviceId() const { return deviceId_; }
    std::int32_t diskPeriodSeconds() const { return diskPeriodSeconds_; }
    std::int32_t uploadPeriodSeconds() const { return uploadPeriodSeconds_; }

    // Drops the controller, as in a fresh process (tests).
    static void Reset();

    // The SDK core's sink: rows as Count(row...), the player id the controller was made with.
    void AcceptRow(const StatsRow& row) override;
    std::string CurrentSessionId() const override;
    std::string CurrentPid() const override;

    StatsController(std::string playerId, std::string deviceId, std::string gameId, std::int32_t diskPeriodSeconds,
                    std::int32_t uploadPeriodSeconds);

  private:
    mutable std::mutex mutex_;
    std::string playerId_;
    const std::string deviceId_;
    const std::string gameId_;
    const std::int32_t diskPeriodSeconds_;
    const std::int32_t uploadPeriodSeconds_;
    std::vector<StatsRow> pending_;
};

}  // namespace TW
