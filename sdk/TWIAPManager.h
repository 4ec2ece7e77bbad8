// The purchase service: made once with the store's packs, it sets the store's billing layer up
// (`TWIAPayment::Initialized` once ready, with the store's localised prices copied into the packs),
// starts purchases and hands each purchase the store reports as paid to the backend
// ("/processPayment" through UserManager::BremProcessPayment, on a worker). The purchase is
// confirmed at the store only once the backend accepted it. Outcomes reach the two callbacks on
// the main thread: success with the backend's reply (its player record already holds what was
// granted), the product id and the pack; failure with a code, a message and the product id.
// The billing layer is platform::Billing; unless one is set, the local stand-in, which lists the
// catalogue's dollar prices and fails every purchase as unavailable. Depends on sdk/ConfigItem.h,
// sdk/PlayerLoadResponse.h and platform/device/Billing.h.
//
// Thread safety: main thread; the billing layer's answers are taken there through the SDK queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/device/Billing.h"
#include "sdk/ConfigItem.h"
#include "sdk/PlayerLoadResponse.h"

namespace TW {

enum class TWOSType : std::int32_t { Android = 0 };
enum class TWPaymentMode : std::int32_t { Gplay = 0 };

class TWIAPayment {
  public:
    // True once the billing layer is ready.
    static inline std::atomic<bool> Initialized{false};
};

class TWIAPManager {
  public:
    using SuccessCallback = std::function<void(std::shared_ptr<PlayerLoadResponse> reply, const std::string& productId,
                                               const ConfigItem& pack)>;
    using FailureCallback =
        std::function<void(TWPaymentErrorCode code, const std::string& message, const std::string& productId)>;

    // Null until InitializeTWIAPManager made it.
    static TWIAPManager* GetInstance();
    static TWIAPManager* instance() { return GetInstance(); }
    // Makes the service once, registers the packs of cfg and starts the billing set-up; true, also
    // at once when it exists.
    static bool InitializeTWIAPManager(ConfigObj cfg, std::string sessionId, TWOSType osType, TWPaymentMode paymentMode,
                                       bool dispatchImmediately, SuccessCallback onSuccess, FailureCallback onFailure);
    // The billing layer the next InitializeTWIAPManager sets up (tests, platforms with a store).
    static void SetBilling(std::shared_ptr<platform::Billing> billing);
    // How the local stand-in store (used when no billing layer was set) answers purchases from the
    // next InitializeTWIAPManager on: by default it fails them with PurchasingUnavailable, as it
    // can take no payment; headless runs may have it pay, cancel or fail. Unset: it never answers.
    static void SetLocalStoreAnswer(std::optional<platform::BillingOutcome> outcome);

    // Every pack registered, by product id.
    std::map<std::string, ConfigItem> pkg_config;

    void BuyProduct(const std::string& productId);
    // The pack's localised price with its currency symbol; empty until the store listed it.
    // Throws TWException for an id without a pack.
    std::string GetLocalisedPrice(const std::string& productId) const;

    const std::string& sessionId() const { return sessionId_; }
    bool dispatchImmediately() const { return dispatchImmediately_; }
    platform::Billing& billing() { return *billing_; }

    // The outcome of a purchase the backend answered (the token sender, on the main thread).
    void ReportSuccess(std::shared_ptr<PlayerLoadResponse> reply, const std::string& productId,
                       const ConfigItem& pack) const;
    void ReportFailure(TWPaymentErrorCode code, const std::string& message, const std::string& productId) const;

    static void Reset();

  private:
    void OnBillingReady(bool ready, const std::string& reason);
    void OnPurchaseResult(const std::string& productId, const platform::BillingPurchaseResult& result);
    void SendToken(platform::BillingReceipt receipt, ConfigItem pack);
    void Fail(TWPaymentErrorCode code, const std::string& message, const std::string& productId) const;

    std::shared_ptr<platform::Billing> billing_;
    std::string sessionId_;
    TWOSType osType_ = TWOSType::Android;
    TWPaymentMode paymentMode_ = TWPaymentMode::Gplay;
    bool dispatchImmediately_ = false;
    SuccessCallback onSuccess_;
    FailureCallback onFailure_;
};

}  // namespace TW
