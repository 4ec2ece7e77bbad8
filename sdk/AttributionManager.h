// The attribution service's entry object: starts the attribution SDK, queues events until the SDK
// runs and a player id is known, and hands the SDK's deep-link parameters to the SDK root. There is
// no attribution SDK on this platform: the stand-in records what it would have sent, and a test or
// the scripted driver stands for the SDK's deep-link callback with DeliverDeepLink.
// Depends on platform/json (parameter maps) and sdk/TWSDK.h (the deep-link entry).
//
// Thread safety: any thread; state is kept under a lock, and no lock is held while the deep-link
// entry runs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/json/JsonRecord.h"

namespace TW {

class AttributionManager {
  public:
    using Values = std::map<std::string, std::string>;
    struct Event {
        std::string name;
        Values values;
        bool operator==(const Event&) const = default;
    };

    // The attribution service's predefined first-launch event.
    static constexpr const char* kFirstLaunchEvent = "af_first_launch";

    // The persistent attribution component, made on first use.
    static std::shared_ptr<AttributionManager> getInstance();

    // Starts the attribution SDK, subscribes to its deep-link callback, stores the attribution id,
    // marks itself started and sends the queued events when a player id is known. An empty key
    // fails (std::invalid_argument): the SDK would not start.
    void InitAttribution(const std::string& devKey, const std::string& appID, bool debug);
    // Sends the event with "userid" added when the SDK runs and a player id is known; queues it
    // otherwise.
    void sendEvent(const std::string& name, const Values& values);
    // Sends every queued event when started and a player id is known; otherwise keeps the queue.
    void flushQueuedEvents();

    // Empty until InitAttribution.
    std::string attributionId() const;
    // The tracked retention days.
    const std::vector<std::int32_t>& retentionDays() const { return retentionDays_; }
    bool started() const;
    bool debug() const;
    std::vector<Event> queuedEvents() const;
    std::vector<Event> sentEvents() const;

    // Where the player id comes from (the login connects it); by default the statistics pid.
    static void SetPlayerSource(std::function<std::string()> source);
    // Stands for the attribution SDK's deep-link callback: the parameters go to the SDK root.
    void DeliverDeepLink(const platform::json::Json& parameters);

    static void Reset();

  private:
    std::string PlayerId() const;
    mutable std::mutex mutex_;
    bool started_ = false;
    bool debug_ = false;
    bool deepLinkSubscribed_ = false;
    std::string attributionId_;
    std::vector<Event> queued_;
    std::vector<Event> sent_;
    const std::vector<std::int32_t> retentionDays_{1, 2, 3, 4, 5, 6, 7, 14, 30, 60, 90};
};

}  // namespace TW
