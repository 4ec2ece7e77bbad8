// The local billing stand-in. See Billing.h.
#include "platform/device/Billing.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

namespace platform {

namespace {

std::string Decimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

const char* BillingFailureName(BillingFailure failure) {
    switch (failure) {
        case BillingFailure::PurchasingUnavailable:
            return "PurchasingUnavailable";
        case BillingFailure::ExistingPurchasePending:
            return "ExistingPurchasePending";
        case BillingFailure::ProductUnavailable:
            return "ProductUnavailable";
        case BillingFailure::SignatureInvalid:
            return "SignatureInvalid";
        case BillingFailure::UserCancelled:
            return "UserCancelled";
        case BillingFailure::PaymentDeclined:
            return "PaymentDeclined";
        case BillingFailure::DuplicateTransaction:
            return "DuplicateTransaction";
        case BillingFailure::Unknown:
            return "Unknown";
    }
    return "Unknown";
}

LocalBilling::LocalBilling(LocalBillingSettings settings) : settings_(std::move(settings)) {}

std::shared_ptr<LocalBilling> LocalBilling::Make(LocalBillingSettings settings) {
    return std::shared_ptr<LocalBilling>(new LocalBilling(std::move(settings)));
}

void LocalBilling::ScheduleSettle() {
    if (!settings_.dispatch) return;
    std::weak_ptr<LocalBilling> weak = weak_from_this();
    if (weak.expired()) return;
    settings_.dispatch([weak] {
        if (auto self = weak.lock()) self->settle();
    });
}

void LocalBilling::initialize(const std::vector<BillingProduct>& products, BillingReadyCallback done) {
    {
        std::lock_guard lock(mutex_);
        for (const auto& product : products) {
            auto same = [&](const BillingProduct& p) { return p.productId == product.productId; };
            if (std::find_if(products_.begin(), products_.end(), same) == products_.end()) products_.push_back(product);
        }
        pendingInits_.push_back(std::move(done));
    }
    ScheduleSettle();
}

std::optional<BillingListing> LocalBilling::listing(const std::string& productId) const {
    std::lock_guard lock(mutex_);
    if (!initialized_) return std::nullopt;
    auto price = settings_.prices.find(productId);
    if (price == settings_.prices.end()) return std::nullopt;
    auto same = [&](const BillingProduct& p) { return p.productId == productId; };
    if (std::find_if(products_.begin(), products_.end(), same) == products_.end()) return std::nullopt;
    return BillingListing{productId, settings_.currencySymbol + Decimal(price->second), Decimal(price->second),
                          settings_.isoCurrencyCode, true};
}

void LocalBilling::purchase(const std::string& productId, BillingPurchaseCallback done) {
    {
        std::lock_guard lock(mutex_);
        purchaseRequests_.push_back(productId);
        pendingPurchases_.push_back({productId, std::move(done)});
    }
    ScheduleSettle();
}

Status LocalBilling::confirm(const std::string& purchaseToken) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(unconfirmed_.begin(), unconfirmed_.end(),
                           [&](const BillingReceipt& r) { return r.purchaseToken == purchaseToken; });
    if (it == unconfirmed_.end()) return Status::failure("billing: no pending purchase has this token");
    confirmed_.push_back(purchaseToken);
    unconfirmed_.erase(it);
    return Status::success();
}

void LocalBilling::EndInit(BillingReadyCallback done, bool success) {
    {
        std::lock_guard lock(mutex_);
        if (success) initialized_ = true;
    }
    if (done) done(success, success ? std::string() : std::string("Purchasing Unavailable"));
}

void LocalBilling::EndPurchase(PendingPurchase pending, const BillingOutcome& outcome) {
    BillingPurchaseResult result;
    {
        std::lock_guard lock(mutex_);
        if (!initialized_) {
            result.failure = BillingFailure::PurchasingUnavailable;
        } else if (outcome.kind == BillingOutcome::Kind::Fail) {
            result.failure = outcome.failure;
        } else if (!settings_.prices.contains(pending.productId)) {
            // The store cannot charge for a product it does not list.
            result.failure = BillingFailure::ProductUnavailable;
        } else {
            const std::string serial = std::to_string(nextTransaction_++);
            BillingReceipt receipt{pending.productId, "local-transaction-" + serial, "local-token-" + serial};
            unconfirmed_.push_back(receipt);
            result.receipt = std::move(receipt);
        }
    }
    if (pending.done) pending.done(result);
}

std::size_t LocalBilling::settle() {
    std::vector<BillingReadyCallback> inits;
    {
        std::lock_guard lock(mutex_);
        if (settings_.initialises) inits = std::exchange(pendingInits_, {});
    }
    for (auto& done : inits) EndInit(std::move(done), *settings_.initialises);
    // After the set-up, so that a purchase asked for during it meets the store ready.
    std::vector<PendingPurchase> purchases;
    {
        std::lock_guard lock(mutex_);
        if (settings_.onPurchase) purchases = std::exchange(pendingPurchases_, {});
    }
    for (auto& pending : purchases) EndPurchase(std::move(pending), *settings_.onPurchase);
    return inits.size() + purchases.size();
}

Status LocalBilling::answerPurchase(const BillingOutcome& outcome) {
    PendingPurchase pending;
    {
        std::lock_guard lock(mutex_);
        if (pendingPurchases_.empty()) return Status::failure("billing: no purchase is waiting for an answer");
        pending = std::move(pendingPurchases_.front());
        pendingPurchases_.erase(pendingPurchases_.begin());
    }
    EndPurchase(std::move(pending), outcome);
    return Status::success();
}

bool LocalBilling::initialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

std::size_t LocalBilling::pendingPurchases() const {
    std::lock_guard lock(mutex_);
    return pendingPurchases_.size();
}

std::vector<std::string> LocalBilling::purchaseRequests() const {
    std::lock_guard lock(mutex_);
    return purchaseRequests_;
}

std::vector<BillingReceipt> LocalBilling::unconfirmed() const {
    std::lock_guard lock(mutex_);
    return unconfirmed_;
}

std::vector<std::string> LocalBilling::confirmedTokens() const {
    std::lock_guard lock(mutex_);
    return confirmed_;
}

}  // namespace platform
