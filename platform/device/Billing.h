// The store's billing layer: set up with the products the catalogue sells, it lists what the store
// knows of them (localised prices), starts purchases and confirms a paid purchase once the backend
// has granted it. Every answer arrives later through a callback. The local stand-in has no store:
// set-up and purchases wait until settle() answers them as its settings say (or a test answers
// them), or, with a dispatcher in the settings, are answered through it on its next turn. By
// default a purchase fails with PurchasingUnavailable: it never reports a payment nobody made.
// Thread safety: any thread; callbacks run on the answering thread (or the dispatcher's), outside
// locks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace platform {

// Numbered like the store's purchase failure reasons.
enum class BillingFailure : std::int32_t {
    PurchasingUnavailable = 0,
    ExistingPurchasePending = 1,
    ProductUnavailable = 2,
    SignatureInvalid = 3,
    UserCancelled = 4,
    PaymentDeclined = 5,
    DuplicateTransaction = 6,
    Unknown = 7,
};
const char* BillingFailureName(BillingFailure failure);

struct BillingProduct {
    std::string productId;
    std::int32_t productType = 0;  // 0 consumable, 1 non-consumable, 2 subscription
};

// What the store lists for a product.
struct BillingListing {
    std::string productId;
    std::string localizedPriceString;  // with the currency symbol
    std::string localizedPrice;        // plain decimal
    std::string isoCurrencyCode;
    bool availableToPurchase = true;
    bool operator==(const BillingListing&) const = default;
};

// A purchase the store reports as paid; it stays pending until confirm().
struct BillingReceipt {
    std::string productId;
    std::string transactionId;
    std::string purchaseToken;
    bool operator==(const BillingReceipt&) const = default;
};

struct BillingPurchaseResult {
    std::optional<BillingReceipt> receipt;  // set when paid
    BillingFailure failure = BillingFailure::Unknown;
};

struct BillingOutcome {
    enum class Kind { Pay, Fail };
    Kind kind = Kind::Fail;
    BillingFailure failure = BillingFailure::PurchasingUnavailable;

    static BillingOutcome Paid() { return {Kind::Pay, BillingFailure::Unknown}; }
    static BillingOutcome Cancelled() { return {Kind::Fail, BillingFailure::UserCancelled}; }
    static BillingOutcome Failed(BillingFailure failure) { return {Kind::Fail, failure}; }
};

using BillingReadyCallback = std::function<void(bool ready, const std::string& reason)>;
using BillingPurchaseCallback = std::function<void(const BillingPurchaseResult&)>;

class Billing {
  public:
    virtual ~Billing() = default;
    // ready is false with the reason when the store cannot be reached.
    virtual void initialize(const std::vector<BillingProduct>& products, BillingReadyCallback done) = 0;
    // The store's listing of a product; nullopt when it does not know it or is not set up.
    virtual std::optional<BillingListing> listing(const std::string& productId) const = 0;
    virtual void purchase(const std::string& productId, BillingPurchaseCallback done) = 0;
    // Consumes a paid purchase; an error when the token names no pending purchase.
    virtual Status confirm(const std::string& purchaseToken) = 0;
};

struct LocalBillingSettings {
    // Price of each product the stand-in store lists, in its currency; others are unknown to it.
    std::map<std::string, double> prices;
    std::string currencySymbol = "$";
    std::string isoCurrencyCode = "USD";
    // How a pending set-up ends; nullopt: it never ends.
    std::optional<bool> initialises = true;
    // How a pending purchase ends; nullopt: left to answerPurchase().
    std::optional<BillingOutcome> onPurchase = BillingOutcome::Failed(BillingFailure::PurchasingUnavailable);
    // When set, each request is answered through it (for example on the next turn of a main loop)
    // instead of waiting for settle().
    std::function<void(std::function<void()>)> dispatch;
};

class LocalBilling : public Billing, public std::enable_shared_from_this<LocalBilling> {
  public:
    // Shared, so that an answer dispatched for later never reaches a stand-in already gone.
    static std::shared_ptr<LocalBilling> Make(LocalBillingSettings settings = {});

    void initialize(const std::vector<BillingProduct>& products, BillingReadyCallback done) override;
    std::optional<BillingListing> listing(const std::string& productId) const override;
    void purchase(const std::string& productId, BillingPurchaseCallback done) override;
    Status confirm(const std::string& purchaseToken) override;

    // Answers what waits as the settings say; returns how many answers were given.
    std::size_t settle();
    // Ends the oldest pending purchase as outcome; an error when none waits.
    Status answerPurchase(const BillingOutcome& outcome);

    bool initialized() const;
    std::size_t pendingPurchases() const;
    // Every purchase asked for, by product id, in order.
    std::vector<std::string> purchaseRequests() const;
    // Paid purchases not yet confirmed.
    std::vector<BillingReceipt> unconfirmed() const;
    std::vector<std::string> confirmedTokens() const;

  private:
    struct PendingPurchase {
        std::string productId;
        BillingPurchaseCallback done;
    };
    explicit LocalBilling(LocalBillingSettings settings);
    void ScheduleSettle();
    void EndInit(BillingReadyCallback done, bool success);
    void EndPurchase(PendingPurchase pending, const BillingOutcome& outcome);

    const LocalBillingSettings settings_;
    mutable std::mutex mutex_;
    bool initialized_ = false;
    std::vector<BillingProduct> products_;
    std::vector<BillingReadyCallback> pendingInits_;
    std::vector<PendingPurchase> pendingPurchases_;
    std::vector<std::string> purchaseRequests_;
    std::vector<BillingReceipt> unconfirmed_;
    std::vector<std::string> confirmed_;
    std::uint64_t nextTransaction_ = 1;
};

}  // namespace platform
