// The install-referrer answer as the SDK's record. See PlayInstallReferrer.h.
#include "sdk/PlayInstallReferrer.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "platform/Singleton.h"
#include "platform/device/InstallReferrer.h"
#include "sdk/TWLogger.h"

namespace TW {

namespace {

platform::Singleton<platform::InstallReferrer>& Holder() {
    static platform::Singleton<platform::InstallReferrer> holder("TW::PlayInstallReferrer service");
    return holder;
}

std::shared_ptr<platform::InstallReferrer> Service() {
    return Holder().getShared([] { return std::make_shared<platform::LocalInstallReferrer>(); });
}

constexpr const char* kModule = "PlayInstallReferrer";

std::shared_ptr<PlayInstallReferrerDetails> Failure(std::int32_t code, const char* exception) {
    auto details = std::make_shared<PlayInstallReferrerDetails>();
    details->Error = std::make_shared<PlayInstallReferrerError>();
    details->Error->ResponseCode = code;
    if (exception) details->Error->Exception = std::make_exception_ptr(std::runtime_error(exception));
    return details;
}

// The answer by the service's response code; null when there is none to give.
std::shared_ptr<PlayInstallReferrerDetails> Details(const platform::InstallReferrerAnswer& answer) {
    const auto code = static_cast<std::int32_t>(answer.code);
    switch (code) {
        case 0: {
            TWLogger::info(kModule, "InstallReferrerResponse.OK status code received");
            if (!answer.info) {
                TWLogger::error(kModule, "The install-referrer service answered OK without referrer details");
                return nullptr;
            }
            const auto& info = *answer.info;
            auto details = std::make_shared<PlayInstallReferrerDetails>();
            details->InstallReferrer = info.installReferrer;
            details->ReferrerClickTimestampSeconds = info.referrerClickTimestampSeconds;
            details->InstallBeginTimestampSeconds = info.installBeginTimestampSeconds;
            details->ReferrerClickTimestampServerSeconds = info.referrerClickTimestampServerSeconds;
            details->InstallBeginTimestampServerSeconds = info.installBeginTimestampServerSeconds;
            details->InstallVersion = info.installVersion;
            details->GooglePlayInstant = info.googlePlayInstant;
            return details;
        }
        case 1:
            TWLogger::info(kModule, "InstallReferrerResponse.SERVICE_UNAVAILABLE status code received");
            return Failure(code, nullptr);
        case 2:
            TWLogger::info(kModule, "InstallReferrerResponse.FEATURE_NOT_SUPPORTED status code received");
            return Failure(code, nullptr);
        case 3:
            TWLogger::info(kModule, "InstallReferrerResponse.DEVELOPER_ERROR status code received");
            return Failure(code, nullptr);
        case -1:
            TWLogger::info(kModule, "InstallReferrerResponse.SERVICE_DISCONNECTED status code received");
            return Failure(code, nullptr);
        default:
            TWLogger::info(kModule, "Unexpected response code arrived! Response: " + std::to_string(code));
            return Failure(code, "Unexpected response code arrived");
    }
}

}  // namespace

void PlayInstallReferrer::GetInstallReferrerInfo(Callback callback) {
    if (!callback) return;
    const bool asked =
        Service()->request([callback = std::move(callback)](const platform::InstallReferrerAnswer& answer) {
            if (auto details = Details(answer)) callback(std::move(details));
        });
    if (!asked) TWLogger::error(kModule, "Unable to obtain InstallReferrerClient instance");
}

void PlayInstallReferrer::SetService(std::shared_ptr<platform::InstallReferrer> service) {
    Holder().exchange(std::move(service));
}

void PlayInstallReferrer::Reset() { Holder().reset(); }

}  // namespace TW
