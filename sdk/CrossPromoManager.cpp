// The cross-promotion relay. See CrossPromoManager.h.
#include "sdk/CrossPromoManager.h"

#include <mutex>

#include "platform/Singleton.h"

#include "sdk/DiskCacheHandler.h"
#include "sdk/TWObservable.h"

namespace TW {

namespace {
platform::Singleton<CrossPromoManager>& Holder() {
    static platform::Singleton<CrossPromoManager> holder("TW::CrossPromoManager");
    return holder;
}
TWListener LoginListener(const CrossPromoManager* owner) {
    return TWListener::Keyed(owner, "CrossPromoManager.OnLogin", [](const std::any&) {});
}
}  // namespace

std::shared_ptr<CrossPromoManager> CrossPromoManager::GetInstance() {
    return Holder().getShared([] {
        auto manager = std::make_shared<CrossPromoManager>();
        manager->conversionData_ = DiskCacheHandler::getInstance().Value("CrossPromo", "ConversionData", "");
        TWObservable::Instance().RegisterListener(LoginListener(manager.get()), TWObservableType::Login);
        return manager;
    });
}

CrossPromoManager::~CrossPromoManager() {
    TWObservable::Instance().UnregisterListener(LoginListener(this), TWObservableType::Login);
}

void CrossPromoManager::Reset() { Holder().reset(); }

}  // namespace TW
