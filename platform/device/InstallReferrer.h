// The store's install-referrer service: where the install came from (the referrer text of the link
// that led to the store, click and install times) or, on a device or install without it, an error
// with the service's response code. The local stand-in gives the answer of its settings; without a
// referrer set it answers FeatureNotSupported, as a device without the store service does. With
// `deferred` set, requests wait until settle() (or a test's answer()) delivers them, as the real
// service answers later.
// Thread safety: any thread; callbacks run on the requesting or answering thread, outside locks.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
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
    // Set on success.
    std::optional<InstallReferrerInfo> info;
    // Ok on success, else the failure's code.
    InstallReferrerCode code = InstallReferrerCode::FeatureNotSupported;
    // The text of a failure the service raised while answering; empty when it raised none.
    std::string exceptionMessage;
};

using InstallReferrerCallback = std::function<void(const InstallReferrerAnswer&)>;

class InstallReferrer {
  public:
    virtual ~InstallReferrer() = default;
    virtual void request(InstallReferrerCallback callback) = 0;
};

struct LocalInstallReferrerSettings {
    std::optional<InstallReferrerInfo> referrer;
    InstallReferrerCode errorCode = InstallReferrerCode::FeatureNotSupported;  // when no referrer is set
    std::string exceptionMessage;
    bool deferred = false;
};

class LocalInstallReferrer : public InstallReferrer {
  public:
    explicit LocalInstallReferrer(LocalInstallReferrerSettings settings = {});

    void request(InstallReferrerCallback callback) override;

    std::size_t pending() const;
    // Delivers the configured answer to every waiting request; returns how many.
    std::size_t settle();
    // Delivers this answer to the oldest waiting request; false when none waits.
    bool answer(const InstallReferrerAnswer& answer);

  private:
    InstallReferrerAnswer configured() const;

    const LocalInstallReferrerSettings settings_;
    mutable std::mutex mutex_;
    std::vector<InstallReferrerCallback> pending_;
};

}  // namespace platform
