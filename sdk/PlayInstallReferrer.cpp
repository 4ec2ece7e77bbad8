// The install-referrer answer as the SDK's record. See PlayInstallReferrer.h.
#include "sdk/PlayInstallReferrer.h"

#include <mutex>
#include <stdexcept>
#include <utility>

#include "platform/device/InstallReferrer.h"

namespace TW {

namespace {

std::mutex& ServiceMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<platform::InstallReferrer>& ServiceSlot() {
    static std::shared_ptr<platform::InstallReferrer> service;
    return service;
}

std::shared_ptr<platform::InstallReferrer> Service() {
    std::lock_guard lock(ServiceMutex());
    auto& slot = ServiceSlot();
    if (!slot) slot = std::make_shared<platform::LocalInstallReferrer>();
    return slot;
}

std::shared_ptr<PlayInstallReferrerDetails> Details(const platform::InstallReferrerAnswer& answer) {
    auto details = std::make_shared<PlayInstallReferrerDetails>();
    if (answer.code != platform::InstallReferrerCode::Ok || !answer.info) {
        details->Error = std::make_shared<PlayInstallReferrerError>();
        details->Error->ResponseCode = static_cast<std::int32_t>(answer.code);
        if (!answer.exceptionMessage.empty())
            details->Error->Exception = std::make_exception_ptr(std::runtime_error(answer.exceptionMessage));
        return details;
    }
    const auto& info = *answer.info;
    details->InstallReferrer = info.installReferrer;
    details->ReferrerClickTimestampSeconds = info.referrerClickTimestampSeconds;
    details->InstallBeginTimestampSeconds = info.installBeginTimestampSeconds;
    details->ReferrerClickTimestampServerSeconds = info.referrerClickTimestampServerSeconds;
    details->InstallBeginTimestampServerSeconds = info.installBeginTimestampServerSeconds;
    details->InstallVersion = info.installVersion;
    details->GooglePlayInstant = info.googlePlayInstant;
    return details;
}

}  // namespace

void PlayInstallReferrer::GetInstallReferrerInfo(Callback callback) {
    if (!callback) return;
    Service()->request([callback = std::move(callback)](const platform::InstallReferrerAnswer& answer) {
        callback(Details(answer));
    });
}

void PlayInstallReferrer::SetService(std::shared_ptr<platform::InstallReferrer> service) {
    std::lock_guard lock(ServiceMutex());
    ServiceSlot() = std::move(service);
}

void PlayInstallReferrer::Reset() { SetService(nullptr); }

}  // namespace TW
