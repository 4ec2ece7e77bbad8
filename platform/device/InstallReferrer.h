// The store's install-referrer service: where the install came from (the referrer text of the link
// that led to the store, click and install times) or, on a device or install without it, an error
// with the service's response code (any number: the service may add codes). The local stand-in
// gives the answer of its settings on a thread of its own, as the service answers on its callback
// thread; without a referrer set it answers FeatureNotSupported, as a device without the store
// service does. With `deferred` set, requests wait until settle() (or a test's answer()) delivers
// them on the calling thread.
// Thread safety: any thread; callbacks run on the stand-in's or the answering thread, outside locks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// The service's response codes.
enum class InstallReferrerCode : std::int32_t {
    ServiceDisconnected = -1,
    Ok = 0,
    ServiceUnavailable = 1,
    FeatureNotSupported = 2,
    DeveloperError = 3,
    PermissionError = 4,
};

struct InstallReferrerInfo {
    std::string installReferrer;
    std::optional<std::int64_t> referrerClickTimestampSeconds;
    std::optional<std::int64_t> installBeginTimestampSeconds;
    std::optional<std::int64_t> referrerClickTimestampServerSeconds;
    std::optional<std::int64_t> installBeginTimestampServerSeconds;
    std::string installVersion;
    std::optional<bool> googlePlayInstant;
};

struct InstallReferrerAnswer {
    // Set on success; the service may also answer Ok without details.
    std::optional<InstallReferrerInfo> info;
    // Ok on success, else the failure's code.
    InstallReferrerCode code = InstallReferrerCode::FeatureNotSupported;
};

using InstallReferrerCallback = std::function<void(const InstallReferrerAnswer&)>;

class InstallReferrer {
  public:
    virtual ~InstallReferrer() = default;
    // False when no client of the service can be made (no answer then follows).
    virtual bool request(InstallReferrerCallback callback) = 0;
};

struct LocalInstallReferrerSettings {
    std::optional<InstallReferrerInfo> referrer;
    // When no referrer is set; Ok then stands for an answer without details.
    InstallReferrerCode errorCode = InstallReferrerCode::FeatureNotSupported;
    bool deferred = false;
    // False: no client can be made.
    bool available = true;
};

class LocalInstallReferrer : public InstallReferrer {
  public:
    explicit LocalInstallReferrer(LocalInstallReferrerSettings settings = {});
    // Waits for the answers under way.
    ~LocalInstallReferrer() override;
    LocalInstallReferrer(const LocalInstallReferrer&) = delete;
    LocalInstallReferrer& operator=(const LocalInstallReferrer&) = delete;

    bool request(InstallReferrerCallback callback) override;
    // Waits until every answer given on the stand-in's thread has returned; false on timeout.
    bool waitIdle(std::chrono::milliseconds timeout) const;

    std::size_t pending() const;
    // Delivers the configured answer to every waiting request; returns how many.
    std::size_t settle();
    // Delivers this answer to the oldest waiting request; false when none waits.
    bool answer(const InstallReferrerAnswer& answer);

  private:
    InstallReferrerAnswer configured() const;

    const LocalInstallReferrerSettings settings_;
    mutable std::mutex mutex_;
    mutable std::condition_variable idle_;
    std::vector<InstallReferrerCallback> pending_;
    std::size_t answering_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace platform
