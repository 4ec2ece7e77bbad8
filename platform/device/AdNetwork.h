// The rewarded-ad network as the ad mediator sees it: ads are requested per unit id, arrive after a
// while (or fail to), are shown once and then gone. A finished view is confirmed to the game's
// backend by the network's own server, carrying the verification data the show was given; the
// backend's grant comes back to the device as a push. The local stand-in has no network: it loads
// after its configured delay, plays, skips or fails as configured, posts the verification to the
// configured backend route and hands the push the backend answers with to its push sink. Every
// callback runs on the stand-in's worker thread, as a mobile ads SDK's do.
// Depends on platform/http.
//
// Thread safety: any thread; callbacks run on the worker thread, outside locks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

enum class AdShowOutcome { Complete, Skip, FailToShow };

// What the network's server sends to the backend for a finished view.
struct AdVerification {
    std::string userId;
    std::string customData;
    std::string adUnitId;
    bool operator==(const AdVerification&) const = default;
};

struct AdShowEvents {
    std::function<void()> opened;
    std::function<void()> rewarded;
    std::function<void()> closed;
    std::function<void(const std::string& error)> failedToShow;
};

using AdLoadCallback = std::function<void(bool loaded, const std::string& error)>;
// A push to this device: its data map (texts by key), as a JSON object text.
using AdPushSink = std::function<void(const std::string& pushDataJson)>;

struct LocalAdNetworkSettings {
    std::int64_t loadDelayMs = 1000;
    bool loadFails = false;
    std::string loadError = "No fill";
    AdShowOutcome onShow = AdShowOutcome::Complete;
    // How long a shown ad stays on screen before its reward and close; while it does, other
    // requests are answered (a reload of the same unit may arrive).
    std::int64_t showDurationMs = 0;
    std::string showError = "Internal error";
    // The backend's verification route; empty: views are confirmed to nobody.
    std::string verificationUrl;
    // Milliseconds of a monotonic clock; null means the steady clock.
    std::function<std::int64_t()> nowMilliseconds;
};

class LocalAdNetwork {
  public:
    static std::shared_ptr<LocalAdNetwork> Make(LocalAdNetworkSettings settings = {});
    ~LocalAdNetwork();
    LocalAdNetwork(const LocalAdNetwork&) = delete;
    LocalAdNetwork& operator=(const LocalAdNetwork&) = delete;

    // Replaces a loaded ad of the unit by a new request.
    void Load(const std::string& adUnitId, AdLoadCallback done);
    bool IsLoaded(const std::string& adUnitId) const;
    // Shows the unit's loaded ad; without one, failedToShow.
    void Show(const std::string& adUnitId, AdVerification verification, AdShowEvents events);
    void SetPushSink(AdPushSink sink);

    void SetShowOutcome(AdShowOutcome outcome);
    void SetLoadFails(bool fails);

    // Waits (at most bound) until nothing is due on the clock and the worker is idle.
    bool WaitIdle(std::chrono::milliseconds bound = std::chrono::seconds(10));
    std::vector<AdVerification> verifications() const;
    std::size_t loadRequests() const;

  private:
    explicit LocalAdNetwork(LocalAdNetworkSettings settings);
    std::int64_t Now() const;
    void Post(std::int64_t due, std::function<void()> job);
    void Run();
    void Verify(const AdVerification& verification);

    struct Job {
        std::int64_t due;
        std::function<void()> run;
    };

    LocalAdNetworkSettings settings_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<Job> jobs_;
    bool running_ = false;
    bool stop_ = false;
    // Per unit: the number of the current request and whether its ad has arrived.
    std::map<std::string, std::pair<std::uint64_t, bool>> units_;
    std::uint64_t nextRequest_ = 1;
    std::size_t loadRequests_ = 0;
    std::vector<AdVerification> verifications_;
    AdPushSink pushSink_;
    std::thread worker_;
};

}  // namespace platform
