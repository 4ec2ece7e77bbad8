// The purchase manager's instance. See TWIAPManager.h.
#include "sdk/TWIAPManager.h"

#include <memory>
#include <utility>

#include "platform/Singleton.h"

namespace TW {

namespace {
platform::Singleton<TWIAPManager>& Holder() {
    static platform::Singleton<TWIAPManager> holder("TW::TWIAPManager");
    return holder;
}
}  // namespace

TWIAPManager* TWIAPManager::instance() { return Holder().current().get(); }

bool TWIAPManager::InitializeTWIAPManager(platform::json::Json packs, std::string sessionId, TWOSType osType,
                                          TWPaymentMode paymentMode, bool dispatchImmediately, Callback onSuccess,
                                          Callback onFailure) {
    if (Holder().current()) return true;
    auto manager = std::make_shared<TWIAPManager>();
    manager->packs_ = std::move(packs);
    manager->sessionId_ = std::move(sessionId);
    manager->osType_ = osType;
    manager->paymentMode_ = paymentMode;
    manager->dispatchImmediately_ = dispatchImmediately;
    manager->onSuccess_ = std::move(onSuccess);
    manager->onFailure_ = std::move(onFailure);
    Holder().exchange(std::move(manager));
    return true;
}

void TWIAPManager::Reset() { Holder().reset(); }

}  // namespace TW
