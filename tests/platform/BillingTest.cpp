// The local billing stand-in: nothing is paid unless it is told to pay, answers wait for settle()
// or go through the dispatcher, a paid purchase stays unconfirmed until confirmed, and the store
// lists only the products it has prices for.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/Billing.h"

namespace {

using platform::BillingFailure;
using platform::BillingOutcome;
using platform::BillingPurchaseResult;
using platform::LocalBilling;
using platform::LocalBillingSettings;

// Only "gems" has a price, so any other product counts as unlisted. A nullopt outcome leaves a
// purchase open until answerPurchase() is called.
LocalBillingSettings Priced(std::optional<BillingOutcome> outcome) {
    LocalBillingSettings settings;
    settings.prices = {{"gems", 1.99}};
    settings.onPurchase = outcome;
    return settings;
}

TEST(LocalBillingTest, SetUpAndPurchasesWaitForSettleAndPayOnlyWhenTold) {
    struct Case {
        std::optional<BillingOutcome> outcome;
        std::string product;
        bool paid;
        // Compared only when paid is false, so the paid row can leave it value-initialised.
        BillingFailure failure;
    };
    // The first row takes its outcome from freshly built settings, so it checks the real default:
    // without any configuration a purchase must fail, not pay.
    const Case cases[] = {
        {LocalBillingSettings{}.onPurchase, "gems", false, BillingFailure::PurchasingUnavailable},  // default
        {BillingOutcome::Paid(), "gems", true, {}},
        {BillingOutcome::Cancelled(), "gems", false, BillingFailure::UserCancelled},
        {BillingOutcome::Failed(BillingFailure::PaymentDeclined), "gems", false, BillingFailure::PaymentDeclined},
        {BillingOutcome::Paid(), "unlisted", false, BillingFailure::ProductUnavailable},
    };
    for (const auto& c : cases) {
        auto billing = LocalBilling::Make(Priced(c.outcome));
        // An optional tells "not answered yet" from "answered with false", which a plain bool
        // could not.
        std::optional<bool> ready;
        // "unlisted" is requested here but has no price, which is what makes its purchase fail
        // with ProductUnavailable even when the outcome is Paid.
        billing->initialize({{"gems", 0}, {"unlisted", 0}}, [&](bool ok, const std::string&) { ready = ok; });
        EXPECT_FALSE(ready) << "answers wait";
        EXPECT_EQ(billing->listing("gems"), std::nullopt) << "nothing is listed before the set-up";
        std::optional<BillingPurchaseResult> result;
        // The purchase is asked for before the set-up has been answered. Both answers are queued,
        // and a single settle() delivers them and returns 2, one for the set-up and one for the
        // purchase.
        billing->purchase(c.product, [&](const BillingPurchaseResult& r) { result = r; });
        EXPECT_FALSE(result);
        EXPECT_EQ(billing->settle(), 2u);
        EXPECT_EQ(ready, true);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->receipt.has_value(), c.paid) << c.product;
        if (!c.paid) EXPECT_EQ(result->failure, c.failure) << platform::BillingFailureName(c.failure);
        // Only a paid purchase leaves something to confirm; a cancelled or failed one leaves
        // nothing.
        EXPECT_EQ(billing->unconfirmed().size(), c.paid ? 1u : 0u);
    }
}

TEST(LocalBillingTest, APaidPurchaseStaysPendingUntilItsTokenIsConfirmed) {
    auto billing = LocalBilling::Make(Priced(BillingOutcome::Paid()));
    // A null callback is allowed: settle() must still complete the set-up, as the listing below
    // shows.
    billing->initialize({{"gems", 0}}, nullptr);
    billing->settle();
    auto listing = billing->listing("gems");
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->localizedPriceString, "$1.99");
    EXPECT_EQ(listing->isoCurrencyCode, "USD");
    EXPECT_EQ(billing->listing("other"), std::nullopt);

    std::optional<BillingPurchaseResult> first, second;
    // The same product is bought twice before anything is answered, so the two receipts can be
    // told apart only by their tokens.
    billing->purchase("gems", [&](const BillingPurchaseResult& r) { first = r; });
    billing->purchase("gems", [&](const BillingPurchaseResult& r) { second = r; });
    billing->settle();
    ASSERT_TRUE(first && first->receipt && second && second->receipt);
    EXPECT_NE(first->receipt->purchaseToken, second->receipt->purchaseToken);
    EXPECT_FALSE(billing->confirm("no-such-token"));
    EXPECT_TRUE(billing->confirm(first->receipt->purchaseToken));
    EXPECT_FALSE(billing->confirm(first->receipt->purchaseToken)) << "consumed once";
    // Confirming the first token must leave the second receipt in place, although both are for the
    // same product.
    EXPECT_EQ(billing->unconfirmed(), std::vector{*second->receipt});
    // Requests are recorded one by one, so a repeated product appears twice.
    EXPECT_EQ(billing->purchaseRequests(), (std::vector<std::string>{"gems", "gems"}));
}

TEST(LocalBillingTest, ADispatcherAnswersOnItsTurnAndAnUnansweredPurchaseWaitsForTheUser) {
    std::vector<std::function<void()>> turns;
    LocalBillingSettings settings = Priced(std::nullopt);
    // Answers are stored here instead of being run, which lets the test decide when each turn
    // comes. settle() is not needed on this path.
    settings.dispatch = [&](std::function<void()> answer) { turns.push_back(std::move(answer)); };
    auto billing = LocalBilling::Make(settings);
    bool ready = false;
    billing->initialize({{"gems", 0}}, [&](bool ok, const std::string&) { ready = ok; });
    EXPECT_FALSE(ready);
    ASSERT_EQ(turns.size(), 1u);
    turns[0]();
    EXPECT_TRUE(ready);

    std::optional<BillingPurchaseResult> result;
    billing->purchase("gems", [&](const BillingPurchaseResult& r) { result = r; });
    // The loop also runs the set-up turn a second time, so repeating a turn that has been used
    // must do no harm.
    for (auto& turn : turns) turn();
    EXPECT_FALSE(result) << "no configured outcome: the user has not answered";
    // The callback runs inside answerPurchase(), without another turn, so the result can be
    // checked right away.
    EXPECT_TRUE(billing->answerPurchase(BillingOutcome::Cancelled()));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->failure, BillingFailure::UserCancelled);
    // The purchase has already been answered and no other is waiting, so there is nothing to
    // answer and the call returns false.
    EXPECT_FALSE(billing->answerPurchase(BillingOutcome::Paid()));

    // A turn that comes after the stand-in went does nothing.
    billing->purchase("gems", nullptr);
    auto late = turns.back();
    billing.reset();
    late();
}

TEST(LocalBillingTest, ASetUpThatFailsLeavesPurchasesUnavailable) {
    LocalBillingSettings settings = Priced(BillingOutcome::Paid());
    // The configured outcome is still Paid, so the test shows that a failed set-up overrides it.
    settings.initialises = false;
    auto billing = LocalBilling::Make(settings);
    std::optional<bool> ready;
    billing->initialize({{"gems", 0}}, [&](bool ok, const std::string&) { ready = ok; });
    billing->settle();
    // This needs an actual false: an optional that was never set does not compare equal to false.
    EXPECT_EQ(ready, false);
    // A purchase without a callback fails first, and settle() has to get past it to reach the next
    // one.
    billing->purchase("gems", nullptr);
    std::optional<BillingPurchaseResult> result;
    billing->purchase("gems", [&](const BillingPurchaseResult& r) { result = r; });
    billing->settle();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->failure, BillingFailure::PurchasingUnavailable);
}

}  // namespace
