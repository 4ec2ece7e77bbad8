// The local notification facade stand-in. See LocalNotif.h.
#include "sdk/LocalNotif.h"

#include <random>
#include <utility>

namespace TW {

namespace {
struct Statics {
    std::mutex mutex;
    std::shared_ptr<LocalNotif> notifier;
    std::any launchData;
};
Statics& TheStatics() {
    static Statics statics;
    return statics;
}
}  // namespace

bool LocalNotif::InitializeTWNotification(const std::string& handlerObjectName) {
    if (handlerObjectName.empty()) return false;
    std::lock_guard lock(TheStatics().mutex);
    TheStatics().notifier = std::make_shared<LocalNotif>(handlerObjectName);
    return true;
}

std::shared_ptr<LocalNotif> LocalNotif::notifier() {
    std::lock_guard lock(TheStatics().mutex);
    return TheStatics().notifier;
}

void LocalNotif::SetAppLaunchData(std::any payload) {
    std::lock_guard lock(TheStatics().mutex);
    TheStatics().launchData = std::move(payload);
}

std::any LocalNotif::onAppLaunchData() {
    std::lock_guard lock(TheStatics().mutex);
    return TheStatics().launchData;
}

void LocalNotif::AddListener(const TWListener& listener) {
    TWObservable::Instance().RegisterListener(listener, TWObservableType::LocalNotif);
    std::any launch;
    {
        std::lock_guard lock(TheStatics().mutex);
        launch.swap(TheStatics().launchData);
    }
    if (launch.has_value()) listener(launch);
}

std::int32_t LocalNotif::SendNotification(LocalNotificationRequest request) {
    if (request.id == -1) {
        std::random_device device;
        request.id = static_cast<std::int32_t>(device() & 0x7fffffff);
    }
    std::lock_guard lock(mutex_);
    scheduled_.push_back(request);
    return request.id;
}

void LocalNotif::ClearNotifications() {
    std::lock_guard lock(mutex_);
    scheduled_.clear();
}

std::vector<LocalNotificationRequest> LocalNotif::scheduled() const {
    std::lock_guard lock(mutex_);
    return scheduled_;
}

void LocalNotif::Reset() {
    std::lock_guard lock(TheStatics().mutex);
    TheStatics().notifier.reset();
    TheStatics().launchData.reset();
}

}  // namespace TW
