// Where this install came from, as the store's install-referrer service tells it: asked once (by
// the user manager at its creation) and sent with later "/userLoadOrCreate" requests as the JSON
// member "installReferrerDetails". Depends on platform/device/InstallReferrer.h and the platform
// JSON record helper.
//
// Each response code is logged; OK without details and a service without client give no answer.
//
// Thread safety: any thread. The callback runs on the thread the service answers on (for the local
// stand-in: a thread of its own, or the one that settles a deferred request).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/json/JsonRecord.h"

namespace platform {
class InstallReferrer;
}

namespace TW {

struct PlayInstallReferrerError {
    std::int32_t ResponseCode = 0;
    // The failure the service raised while answering; null when it raised none. Not written as JSON.
    std::exception_ptr Exception;
};
BRINZEL_JSON_RECORD(PlayInstallReferrerError, ResponseCode)

struct PlayInstallReferrerDetails {
    std::optional<std::string> InstallReferrer;
    std::optional<std::int64_t> ReferrerClickTimestampSeconds;
    std::optional<std::int64_t> InstallBeginTimestampSeconds;
    std::optional<std::int64_t> ReferrerClickTimestampServerSeconds;
    std::optional<std::int64_t> InstallBeginTimestampServerSeconds;
    std::optional<std::string> InstallVersion;
    std::optional<bool> GooglePlayInstant;
    // Set when the service gave no answer; the other members are then unset.
    std::shared_ptr<PlayInstallReferrerError> Error;
};
BRINZEL_JSON_RECORD(PlayInstallReferrerDetails, InstallReferrer, ReferrerClickTimestampSeconds,
                    InstallBeginTimestampSeconds, ReferrerClickTimestampServerSeconds,
                    InstallBeginTimestampServerSeconds, InstallVersion, GooglePlayInstant, Error)

class PlayInstallReferrer {
  public:
    using Callback = std::function<void(std::shared_ptr<PlayInstallReferrerDetails>)>;

    // Asks the service; the callback receives the answer or a record whose Error is set (with the
    // exception "Unexpected response code arrived" for a code outside the service's list).
    static void GetInstallReferrerInfo(Callback callback);

    // The service asked; by default the local stand-in with its default settings (no referrer).
    static void SetService(std::shared_ptr<platform::InstallReferrer> service);
    // Back to the default service (tests).
    static void Reset();
};

}  // namespace TW
