// The push facade stand-in. See PushNotif.h.
#include "sdk/PushNotif.h"

#include <mutex>
#include <utility>

namespace TW {

namespace {
struct Statics {
    std::mutex mutex;
    std::shared_ptr<PushNotif> notifier;
    std::any launchData;
};
Statics& TheStatics() {
    static Statics statics;
    return statics;
}
}  // namespace

std::shared_ptr<PushNotif> PushNotif::GetInstance() {
    std::lock_guard lock(TheStatics().mutex);
    if (!TheStatics().notifier) TheStatics().notifier = std::make_shared<PushNotif>();
    return TheStatics().notifier;
}

std::shared_ptr<PushNotif> PushNotif::notifier() {
    std::lock_guard lock(TheStatics().mutex);
    return TheStatics().notifier;
}

void PushNotif::SetAppLaunchData(std::any payload) {
    std::lock_guard lock(TheStatics().mutex);
    TheStatics().launchData = std::move(payload);
}

std::any PushNotif::onAppLaunchData() {
    std::lock_guard lock(TheStatics().mutex);
    return TheStatics().launchData;
}

void PushNotif::AddListener(const TWListener& listener) {
    TWObservable::Instance().RegisterListener(listener, TWObservableType::PushNotif);
    std::any launch;
    {
        std::lock_guard lock(TheStatics().mutex);
        launch.swap(TheStatics().launchData);
    }
    if (launch.has_value()) listener(launch);
}

void PushNotif::RegisterPushHandler() {
    std::lock_guard lock(mutex_);
    registered_ = true;
}

bool PushNotif::pushHandlerRegistered() const {
    std::lock_guard lock(mutex_);
    return registered_;
}

void PushNotif::DeliverMessage(const PNForegroundMsgCls& message) {
    {
        std::lock_guard lock(mutex_);
        if (!registered_) return;
    }
    TWObservable::Instance().ExecuteListener(std::make_shared<PNForegroundMsgCls>(message), TWObservableType::PushNotif);
}

void PushNotif::Reset() {
    std::lock_guard lock(TheStatics().mutex);
    TheStatics().notifier.reset();
    TheStatics().launchData.reset();
}

}  // namespace TW
