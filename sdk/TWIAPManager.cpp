// The purchase manager's instance. See TWIAPManager.h.
#include "sdk/TWIAPManager.h"

#include <memory>
#include <utility>

namespace TW {

namespace {
std::unique_ptr<TWIAPManager>& Slot() {
    static std::unique_ptr<TWIAPManager> instance;
    return instance;
}
}  // namespace

TWIAPManager* TWIAPManager::instance() { return Slot().get(); }

bool TWIAPManager::InitializeTWIAPManager(platform::json::Json packs, std::string sessionId, TWOSType osType,
                                          TWPaymentMode paymentMode, bool dispatchImmediately, Callback onSuccess,
                                          Callback onFailure) {
    if (Slot()) return true;
    auto manager = std::make_unique<TWIAPManager>();
    manager->packs_ = std::move(packs);
    manager->sessionId_ = std::move(sessionId);
    manager->osType_ = osType;
    manager->paymentMode_ = paymentMode;
    manager->dispatchImmediately_ = dispatchImmediately;
    manager->onSuccess_ = std::move(onSuccess);
    manager->onFailure_ = std::move(onFailure);
    Slot() = std::move(manager);
    return true;
}

void TWIAPManager::Reset() { Slot().reset(); }

}  // namespace TW
