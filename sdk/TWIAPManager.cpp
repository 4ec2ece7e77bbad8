// The purchase service. See TWIAPManager.h.
#include "sdk/TWIAPManager.h"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Task.h"
#include "platform/Singleton.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"

namespace TW {

namespace {

constexpr const char* kModule = "Payments";

std::shared_ptr<platform::Billing>& PendingBilling() {
    static std::shared_ptr<platform::Billing> billing;
    return billing;
}

platform::Singleton<TWIAPManager>& Holder() {
    static platform::Singleton<TWIAPManager> holder("TW::TWIAPManager", [] {
        TWIAPayment::Initialized = false;
        PendingBilling().reset();
    });
    return holder;
}

// Runs on the main thread with the service, unless it has gone by then.
void OnMainThread(std::function<void(TWIAPManager&)> action) {
    std::weak_ptr<TWIAPManager> weak = Holder().current();
    TWSDK::EnqueueOnMainThread([weak, action = std::move(action)] {
        if (auto manager = weak.lock()) action(*manager);
    });
}

std::optional<platform::BillingOutcome>& LocalStoreAnswer() {
    static std::optional<platform::BillingOutcome> answer = platform::LocalBillingSettings{}.onPurchase;
    return answer;
}

// The stand-in store lists every pack at its catalogue price in dollars and answers on the next
// turns of the SDK queue.
std::shared_ptr<platform::Billing> LocalStore(const ConfigObj& cfg) {
    platform::LocalBillingSettings settings;
    settings.onPurchase = LocalStoreAnswer();
    for (const auto& [id, pack] : cfg.packs)
        if (!pack.price.empty()) settings.prices[id] = pack.price.front();
    settings.dispatch = [](std::function<void()> answer) { TWSDK::EnqueueOnMainThread(std::move(answer)); };
    return platform::LocalBilling::Make(std::move(settings));
}

std::string BremValue(const PlayerLoadResponse& reply, const std::string& key) {
    if (!reply.bremData) return "";
    auto it = reply.bremData->find(key);
    return it == reply.bremData->end() ? "" : it->second;
}

engine::Task<void> SendTokenTask(std::weak_ptr<TWIAPManager> weak, platform::BillingReceipt receipt, ConfigItem pack) {
    const std::string productId = receipt.productId;
    auto fail = [&](TWPaymentErrorCode code, const std::string& message) {
        if (auto manager = weak.lock()) manager->ReportFailure(code, message, productId);
    };
    try {
        auto call = [receipt, pack] {
            auto users = TWSDK::GetUserMgr();
            if (!users) return std::shared_ptr<PlayerLoadResponse>();
            return users->BremProcessPayment(receipt.purchaseToken, receipt.productId, receipt.transactionId, "gplay",
                                             pack.localPrice, pack.ISOCurrencyCode);
        };
        auto task = engine::RunOnWorker(std::move(call));
        std::shared_ptr<PlayerLoadResponse> reply = co_await task;
        auto manager = weak.lock();
        if (!manager) co_return;
        if (!reply) throw TWException("no player is logged in");
        if (BremValue(*reply, "status") != "true") {
            fail(TWPaymentErrorCode::Unknown, BremValue(*reply, "error"));
            co_return;
        }
        if (auto confirmed = manager->billing().confirm(receipt.purchaseToken); !confirmed)
            TWLogger::error(kModule, "token_consumed_client fail: " + confirmed.error());
        // The backend granted this purchase before (a redelivery): nothing new to show.
        if (BremValue(*reply, "alreadyGranted") == "true") co_return;
        manager->ReportSuccess(std::move(reply), productId, pack);
    } catch (const std::exception& error) {
        TWLogger::error(kModule, std::string("SendToken: ") + error.what() + " Exception");
        fail(TWPaymentErrorCode::Unknown, error.what());
    }
}

}  // namespace

TWIAPManager* TWIAPManager::GetInstance() { return Holder().current().get(); }

void TWIAPManager::SetLocalStoreAnswer(std::optional<platform::BillingOutcome> outcome) {
    LocalStoreAnswer() = outcome;
}

void TWIAPManager::SetBilling(std::shared_ptr<platform::Billing> billing) {
    Holder();  // registered, so that a reset of every holder forgets this billing layer too
    PendingBilling() = std::move(billing);
}

bool TWIAPManager::InitializeTWIAPManager(ConfigObj cfg, std::string sessionId, TWOSType osType,
                                          TWPaymentMode paymentMode, bool dispatchImmediately,
                                          SuccessCallback onSuccess, FailureCallback onFailure) {
    if (Holder().current()) return true;
    try {
        auto manager = std::make_shared<TWIAPManager>();
        manager->sessionId_ = std::move(sessionId);
        manager->osType_ = osType;
        manager->paymentMode_ = paymentMode;
        manager->dispatchImmediately_ = dispatchImmediately;
        manager->onSuccess_ = std::move(onSuccess);
        manager->onFailure_ = std::move(onFailure);
        manager->billing_ = PendingBilling() ? PendingBilling() : LocalStore(cfg);
        TWLogger::info(kModule, "Adding new products");
        std::vector<platform::BillingProduct> products;
        for (auto& [id, pack] : cfg.packs) {
            products.push_back({id, pack.product_type});
            manager->pkg_config[id] = std::move(pack);
        }
        auto billing = manager->billing_;
        Holder().exchange(std::move(manager));
        TWLogger::info(kModule, "initializing purchasing");
        billing->initialize(products, [](bool ready, const std::string& reason) {
            OnMainThread([ready, reason](TWIAPManager& self) { self.OnBillingReady(ready, reason); });
        });
        return true;
    } catch (const std::exception& error) {
        TWLogger::error(kModule, error.what());
        TWLogger::sendCrashLogs(std::string("Payments:: InitializeTWIAPManager  Exception caught: ") + error.what());
        return false;
    }
}

void TWIAPManager::OnBillingReady(bool ready, const std::string& reason) {
    if (!ready) {
        TWLogger::sendCrashLogs("Payments:: OnInitializeFailed InitializationFailureReason:" + reason);
        TWLogger::error(kModule, "OnInitializeFailed InitializationFailureReason:" + reason);
        Fail(TWPaymentErrorCode::InitializationFailure, reason, "");
        return;
    }
    TWLogger::info(kModule, "IAP Initialization finished");
    // A pack the store does not list keeps what it had.
    for (auto& [id, pack] : pkg_config) {
        if (auto listing = billing_->listing(id)) {
            pack.localPrice = listing->localizedPrice;
            pack.localPriceWithSymbol = listing->localizedPriceString;
            pack.ISOCurrencyCode = listing->isoCurrencyCode;
        }
    }
    TWIAPayment::Initialized = true;
}

void TWIAPManager::BuyProduct(const std::string& productId) {
    TWLogger::debug(kModule, "payment_initated " + productId);
    if (productId.empty()) {
        Fail(TWPaymentErrorCode::ProductUnavailable, "", productId);
        return;
    }
    if (!TWIAPayment::Initialized) {
        TWLogger::debug(kModule, "BuyProductID FAIL. Not initialized.");
        Fail(TWPaymentErrorCode::PurchasingUnavailable, "PSP service unavailable", productId);
        return;
    }
    auto listing = billing_->listing(productId);
    if (!listing || !listing->availableToPurchase || !pkg_config.contains(productId)) {
        TWLogger::debug(
            kModule,
            "BuyProductID: FAIL. Not purchasing product, either is not found or is not available for purchase");
        Fail(TWPaymentErrorCode::ProductUnavailable, "package id mismatch", productId);
        return;
    }
    TWLogger::debug(kModule, "Purchasing product asychronously: '" + productId + "'");
    billing_->purchase(productId, [productId](const platform::BillingPurchaseResult& result) {
        OnMainThread([productId, result](TWIAPManager& self) { self.OnPurchaseResult(productId, result); });
    });
}

void TWIAPManager::OnPurchaseResult(const std::string& productId, const platform::BillingPurchaseResult& result) {
    if (!result.receipt) {
        const std::string reason = platform::BillingFailureName(result.failure);
        TWLogger::sendCrashLogs("Payments: OnPurchaseFailed: FAIL. Product:" + productId +
                                " PurchaseFailureReason:" + reason);
        TWLogger::info(kModule,
                       "OnPurchaseFailed: FAIL. Product: '" + productId + "', PurchaseFailureReason: " + reason);
        if (pkg_config.contains(productId))
            Fail(static_cast<TWPaymentErrorCode>(static_cast<std::int32_t>(result.failure)), "", productId);
        return;
    }
    auto pack = pkg_config.find(result.receipt->productId);
    if (pack == pkg_config.end()) {
        TWLogger::debug(kModule, "Product not found in the catalog" + result.receipt->productId);
        Fail(TWPaymentErrorCode::ProductUnavailable, "package_id_mismatch", result.receipt->productId);
        return;
    }
    TWLogger::info(kModule, "ProcessPurchase: PASS. Product: '" + result.receipt->productId + "'");
    SendToken(*result.receipt, pack->second);
}

void TWIAPManager::SendToken(platform::BillingReceipt receipt, ConfigItem pack) {
    std::weak_ptr<TWIAPManager> weak = Holder().current();
    SendTokenTask(std::move(weak), std::move(receipt), std::move(pack));
}

void TWIAPManager::ReportSuccess(std::shared_ptr<PlayerLoadResponse> reply, const std::string& productId,
                                 const ConfigItem& pack) const {
    if (onSuccess_) onSuccess_(std::move(reply), productId, pack);
}

void TWIAPManager::ReportFailure(TWPaymentErrorCode code, const std::string& message,
                                 const std::string& productId) const {
    Fail(code, message, productId);
}

void TWIAPManager::Fail(TWPaymentErrorCode code, const std::string& message, const std::string& productId) const {
    if (onFailure_) onFailure_(code, message, productId);
}

std::string TWIAPManager::GetLocalisedPrice(const std::string& productId) const {
    auto pack = pkg_config.find(productId);
    if (pack == pkg_config.end()) throw TWException("No pack with the product id " + productId);
    return pack->second.localPriceWithSymbol;
}

void TWIAPManager::Reset() { Holder().reset(); }

}  // namespace TW
