// The settable install-referrer service of platform/device/InstallReferrer.h.
#include "platform/device/InstallReferrer.h"

#include <utility>

namespace platform {

LocalInstallReferrer::LocalInstallReferrer(LocalInstallReferrerSettings settings) : settings_(std::move(settings)) {}

InstallReferrerAnswer LocalInstallReferrer::configured() const {
    InstallReferrerAnswer answer;
    if (settings_.referrer) {
        answer.info = settings_.referrer;
        answer.code = InstallReferrerCode::Ok;
    } else {
        answer.code = settings_.errorCode == InstallReferrerCode::Ok ? InstallReferrerCode::FeatureNotSupported
                                                                     : settings_.errorCode;
    }
    answer.exceptionMessage = settings_.exceptionMessage;
    return answer;
}

void LocalInstallReferrer::request(InstallReferrerCallback callback) {
    if (!callback) return;
    if (settings_.deferred) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(callback));
        return;
    }
    callback(configured());
}

std::size_t LocalInstallReferrer::pending() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

std::size_t LocalInstallReferrer::settle() {
    std::vector<InstallReferrerCallback> waiting;
    {
        std::lock_guard lock(mutex_);
        waiting.swap(pending_);
    }
    const InstallReferrerAnswer answer = configured();
    for (auto& callback : waiting) callback(answer);
    return waiting.size();
}

bool LocalInstallReferrer::answer(const InstallReferrerAnswer& answer) {
    InstallReferrerCallback callback;
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) return false;
        callback = std::move(pending_.front());
        pending_.erase(pending_.begin());
    }
    callback(answer);
    return true;
}

}  // namespace platform
