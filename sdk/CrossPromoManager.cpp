// The cross-promotion relay. See CrossPromoManager.h.
#include "sdk/CrossPromoManager.h"

#include <mutex>

#include "sdk/DiskCacheHandler.h"
#include "sdk/TWObservable.h"

namespace TW {

namespace {
std::mutex& SlotMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<CrossPromoManager>& Slot() {
    static std::shared_ptr<CrossPromoManager> instance;
    return instance;
}
TWListener LoginListener(const CrossPromoManager* owner) {
    return TWListener::Keyed(owner, "CrossPromoManager.OnLogin", [](const std::any&) {});
}
}  // namespace

std::shared_ptr<CrossPromoManager> CrossPromoManager::GetInstance() {
    std::lock_guard lock(SlotMutex());
    if (!Slot()) {
        auto manager = std::make_shared<CrossPromoManager>();
        manager->conversionData_ = DiskCacheHandler::getInstance().Value("CrossPromo", "ConversionData", "");
        TWObservable::Instance().RegisterListener(LoginListener(manager.get()), TWObservableType::Login);
        Slot() = std::move(manager);
    }
    return Slot();
}

CrossPromoManager::~CrossPromoManager() {
    TWObservable::Instance().UnregisterListener(LoginListener(this), TWObservableType::Login);
}

void CrossPromoManager::Reset() {
    std::shared_ptr<CrossPromoManager> dropped;
    std::lock_guard lock(SlotMutex());
    dropped.swap(Slot());
}

}  // namespace TW
