// The cross-promotion relay. See CrossPromoManager.h.
#include "sdk/CrossPromoManager.h"

#include <exception>
#include <utility>

#include "engine/MainThread.h"
#include "platform/Singleton.h"
#include "sdk/BremApiCalls.h"
#include "sdk/CrashReportUtils.h"
#include "sdk/DiskCacheHandler.h"
#include "sdk/LoginResponse.h"
#include "sdk/StatsSink.h"
#include "sdk/TWLogger.h"
#include "sdk/TWObservable.h"
#include "sdk/TWSDKPlayer.h"
#include "sdk/UserManager.h"

namespace TW {

namespace {

constexpr const char* kModule = "CrossPromo";

platform::Singleton<CrossPromoManager>& Holder() {
    // The relay unregisters from the event hub when it goes, also at exit: the hub is made first so
    // that it is destroyed after the holder.
    [[maybe_unused]] static TWObservable& hub = TWObservable::Instance();
    static platform::Singleton<CrossPromoManager> holder("TW::CrossPromoManager");
    return holder;
}

TWListener LoginListener(const CrossPromoManager* owner, std::weak_ptr<CrossPromoManager> weak = {}) {
    return TWListener::Keyed(owner, "CrossPromoManager.OnLoginSuccess", [weak](const std::any& status) {
        if (auto manager = weak.lock()) manager->OnLoginSuccess(status);
    });
}

std::string CachedConversionData() {
    try {
        return DiskCacheHandler::getInstance().Value(CrossPromoManager::kSection, CrossPromoManager::kEntry);
    } catch (const std::exception&) {
        return "";
    }
}

}  // namespace

std::shared_ptr<CrossPromoManager> CrossPromoManager::GetInstance() {
    return Holder().getShared([] {
        auto manager = std::make_shared<CrossPromoManager>();
        manager->conversionData_ = CachedConversionData();
        TWObservable::Instance().RegisterListener(LoginListener(manager.get(), manager), TWObservableType::Login);
        return manager;
    });
}

CrossPromoManager::~CrossPromoManager() {
    TWObservable::Instance().UnregisterListener(LoginListener(this), TWObservableType::Login);
}

void CrossPromoManager::Reset() { Holder().reset(); }

std::string CrossPromoManager::conversionData() const {
    std::lock_guard lock(mutex_);
    return conversionData_;
}

bool CrossPromoManager::isLoginSuccess() const {
    std::lock_guard lock(mutex_);
    return isLoginSuccess_;
}

void CrossPromoManager::OnLoginSuccess(const std::any& status) {
    if (status.type() != typeid(std::shared_ptr<LoginResponse>)) return;
    std::weak_ptr<CrossPromoManager> weak = weak_from_this();
    engine::PostToMainThread([weak] {
        auto self = weak.lock();
        if (!self) return;
        TWLogger::debug(kModule, "LoginResponse response from observable");
        {
            std::lock_guard lock(self->mutex_);
            if (self->isLoginSuccess_) return;
            self->isLoginSuccess_ = true;
        }
        self->SendAttributionData();
        TWObservable::Instance().UnregisterListener(LoginListener(self.get()), TWObservableType::Login);
    });
}

void CrossPromoManager::UpdateConversionData(const std::string& conversionData) {
    TWLogger::info(kModule, "UpdateConversionDataDict:" + conversionData);
    {
        std::lock_guard lock(mutex_);
        conversionData_ = conversionData;
    }
    DiskCacheHandler::getInstance().UpdateData(kSection, kEntry, conversionData);
    SendAttributionData();
}

void CrossPromoManager::SendAttributionData() { (void)SendAttributionDataAsync(); }

engine::Task<> CrossPromoManager::SendAttributionDataAsync() {
    auto self = shared_from_this();
    std::string data;
    {
        std::lock_guard lock(mutex_);
        if (conversionData_.empty() || !isLoginSuccess_) co_return;
        data = conversionData_;
    }
    TWLogger::info(kModule, "SendAttributionData");
    std::string failure;
    try {
        auto player = UserManager::SharedController()->GetPlayerObject<TWSDKPlayer>();
        if (!player) {
            TWLogger::error(kModule, "Unable to send Attribution Data, player not available");
            co_return;
        }
        CrossPromoSendAttributionRequest request{player->pid.value_or(""), player->accessToken.value_or(""), data};
        auto call = BremApiCalls::GetInstance().callAsync<CrossPromoSendAttributionRequest, platform::json::Json>(
            std::move(request), kPath);
        auto reply = co_await call;
        TWLogger::debug(kModule, "registered on server " + (reply ? reply->dump() : std::string("(no reply)")));
        // Conversion data that arrived while the post was under way is a later entry: it stays.
        if (reply && CachedConversionData() == data)
            DiskCacheHandler::getInstance().deleteSectionEntry(kSection, kEntry);
    } catch (const engine::OperationCanceledException&) {
        co_return;  // the engine stops: the entry stays for the next process
    } catch (const std::exception& error) {
        failure = error.what();
        if (failure.empty()) failure = "unknown failure";
    }
    if (failure.empty()) co_return;
    StatsSink::Send({"TWSDK.error", 1, "CrossPromo.RegisterPromo", failure, "", "", "", false, ""});
    CrashReportUtils::sendCrashLogs(CrashReportAction::CrossPromo, failure);
}

}  // namespace TW
