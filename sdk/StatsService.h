// What the SDK root and the login need of the statistics controller beyond the row sink
// (sdk/StatsSink.h): app-open records, the timers and the quit spool, the device columns, pid and country, and the
// game's on-destroy action. services/StatsController implements it and registers its maker and
// instance lookup at start-up (TW::RegisterStatsWithSdk), as TWLogger::SetCrashReporter does for the
// crash reporter; until then TWSDK::InitTWStat fails and lookups give null.
// Depends on sdk/StatsSink.h.
//
// Thread safety: the registration and lookups may be used from any thread; implementations are
// callable from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sdk/StatsSink.h"

namespace TW {

class StatsService : public StatsSink {
  public:
    virtual ~StatsService() = default;

    // One row (counter, count, kingdom, phylum, classs, family, genus); with dispatchImmediately
    // false it waits for the next periodic upload.
    virtual void Count(const std::string& counter, std::int32_t count, const std::string& kingdom,
                       const std::string& phylum, const std::string& classs, const std::string& family,
                       const std::string& genus, bool dispatchImmediately) = 0;
    // Queues an app-open record for the event and posts the queued records in the background.
    virtual void Open(const std::string& eventName, std::int32_t duration, std::int32_t shortDuration,
                      std::int32_t sample) = 0;
    // Both timers (save to disk, upload) on and repeating when foreground, off otherwise.
    virtual void EnableStatsTimers(bool foreground) = 0;
    virtual bool statsTimersEnabled() const = 0;
    // At quit, once the timers are off: what is still in memory goes to the spool files, for the
    // next start to upload.
    virtual void SpoolPendingForNextStart() = 0;

    virtual void SetClientVersion(const std::string& value) = 0;
    virtual void SetOsVersion(const std::string& value) = 0;
    virtual void SetModel(const std::string& value) = 0;
    virtual void SetOs(const std::string& value) = 0;

    virtual std::string sessionId() const = 0;
    virtual std::string GetPid() const = 0;
    virtual void setPid(const std::string& pid) = 0;
    virtual std::string country() const = 0;
    virtual void setCountry(const std::string& country) = 0;

    // The game's on-destroy action; empty unless a game set one.
    virtual std::function<void()> DoOnDestroy() const = 0;
    virtual void SetDoOnDestroy(std::function<void()> action) = 0;
};

// The arguments of the controller's first making.
struct StatsStart {
    std::string playerId;
    std::string deviceId;
    std::string gameId;
    std::int32_t diskPeriodSeconds = 15;
    std::int32_t uploadPeriodSeconds = 60;
};

class StatsServiceSlot {
  public:
    using Maker = std::function<std::shared_ptr<StatsService>(const StatsStart&)>;
    using Lookup = std::function<std::shared_ptr<StatsService>()>;

    // Installed by the statistics service at start-up.
    static void Register(Maker maker, Lookup lookup);
    // The controller, made on the first call; null when no service is registered.
    static std::shared_ptr<StatsService> GetShared(const StatsStart& start);
    // The controller or null (not made yet, or no service registered).
    static std::shared_ptr<StatsService> Get();
    // No service, as in a fresh process (tests).
    static void Reset();
};

}  // namespace TW
