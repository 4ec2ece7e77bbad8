// The purchase popups over the stand-in backend and the billing stand-in, in the headless lobby
// and game scene: the payment confirmation (texts, the back key, flying coins and gems, the top bar
// at the backend's total), purchases that fail or meet no network on a shop card, and the in-match
// pack offer with its rows and spinner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/CommonCoinPack.h"
#include "economy/PaymentSuccessfulPopup.h"
#include "economy/PopupGameScenePurchase.h"
#include "economy/ShopUiManager.h"
#include "frame/Utils.h"
#include "lobby/LobbyHUDGemInfo.h"
#include "tests/economy/ShopTestSupport.h"

namespace {

using platform::BillingFailure;
using platform::BillingOutcome;

constexpr const char* kGems = "brinzel.dev.gems.100";

// Gives short access to the two popups, to the shop's cards and to the logged rows. A purchase
// runs the same way in each test: press a buy button, settle or answer the billing, then step
// until the confirmation or the log line appears.
class PurchasePopupsTest : public shoptest::ShopTest {
  protected:
    static PaymentSuccessfulPopup& Payment() { return *PopupController::GetInstance()->paymentSuccessfulPopup; }
    static PopupGameScenePurchase& Offer() { return *PopupController::GetInstance()->popupGameScenePurchase; }
    // Finds a card among those the shop page has built, so the store must have been started first.
    // An unknown id throws with its name, which fails the test there instead of at a later null
    // access.
    static CommonCoinPack& Card(const std::string& id) {
        for (auto* card : ShopUiManager::GetInstance()->InstantiatedCoinPackList)
            if (card->PackID == id) return *card;
        throw std::runtime_error("no card " + id);
    }
    std::size_t RowsWith(const std::string& kingdom, const std::string& family) {
        std::size_t n = 0;
        // Each row adds 1 when both fields match and 0 otherwise; an empty family matches only
        // rows whose family is empty.
        for (const auto& row : Rows()) n += row.kingdom == kingdom && row.family == family;
        return n;
    }
    void Back() {
        // The key press is handled in the frame that follows, hence the step.
        engine().PressBack();
        engine().Step();
    }
};

TEST_F(PurchasePopupsTest, ABoughtGemPackIsConfirmedItsGemsFlyAndTheCounterEndsAtTheBackendsTotal) {
    LogIn();
    Load("lobbyScene");
    Nav().OnStoreClick();
    StartStore();
    auto& card = Card(kGems);
    server.clearRequests();
    card.buyButton->onClick.Invoke();
    // The store has not answered yet, so the spinner must come from the press itself.
    EXPECT_TRUE(card.spinRef->shouldPlaySpinner);
    billing->settle();
    ASSERT_TRUE(engine().StepUntil([&] { return Payment().IsViewVisible(); }, 2000));
    EXPECT_EQ(Requests("/processPayment"), 1u);
    EXPECT_EQ(Payment().msgTxt->text, "You have successfully purchased Pile of Gems");
    EXPECT_EQ(Payment().purchasedAmount->text, Utils::getINCurencyFormatString(100, false) + " Gems");
    EXPECT_FALSE(card.spinRef->shouldPlaySpinner);
    const std::int64_t total = backend.players().find(*login->pid)->profile["economy"]["gems"];
    // The guest's 50 gems plus the pack's 100.
    EXPECT_EQ(total, 150);

    Back();
    EXPECT_TRUE(Payment().IsViewVisible()) << "the back key leaves it open";

    Payment().closeButton->onClick.Invoke();
    EXPECT_TRUE(Payment().IsViewVisible()) << "open until the first gem arrives";
    ASSERT_TRUE(engine().StepUntil([&] { return !Payment().IsViewVisible(); }, 600));
    // The popup closes when the first gem lands. The remaining ones get three more seconds, after
    // which the counter must match the backend's total and not a partial sum.
    engine().StepSeconds(3);
    EXPECT_EQ(LobbyHUDGemInfo::GetInstance()->gems, total);
    EXPECT_EQ(LobbyHUDGemInfo::GetInstance()->gemText->text, Utils::getINCurencyFormatString(total, false));
}

TEST_F(PurchasePopupsTest, TheConfirmationNamesTheAmountInItsUnit) {
    Load("lobbyScene");
    struct Case {
        std::int32_t amount;
        const char* type;
        std::int32_t special;
        std::string text;
    };
    // Cases share one popup and run in order, so the last one relies on the gems text before it.
    // For a voice pack the third value picks the unit, 1 for days and 2 for games, with the
    // singular for an amount of 1; 0 leaves the bare number.
    const Case cases[] = {
        {1, "voicePack", 1, "1 Day"},
        {7, "voicePack", 1, "7 Days"},
        {1, "voicePack", 2, "1 Game"},
        {5, "voicePack", 2, "5 Games"},
        {4, "voicePack", 0, "4"},
        {5000, "coins", 0, Utils::getINCurencyFormatString(5000, false) + " Coins"},
        {10, "gems", 0, "10 Gems"},
        // Another reward type keeps the text before it.
        {3, "shot", 0, "10 Gems"},
    };
    for (const auto& c : cases) {
        Payment().SetPopupProperties(c.amount, c.type, "voice_1", "Voice Pack", c.special);
        EXPECT_EQ(Payment().purchasedAmount->text, c.text) << c.type << " " << c.amount;
        // The amount is stored even for a type whose text is left alone, as with 3 for "shot".
        EXPECT_EQ(Payment().rewardAmount, c.amount);
    }
}

TEST_F(PurchasePopupsTest, AConfirmationWithNothingToFlyClosesOnItsButton) {
    Load("lobbyScene");
    struct Case {
        std::int32_t amount;
        const char* type;
    };
    // Below 10 coins and no gems fly no icon; another type flies nothing at all.
    for (const auto& c : {Case{5, "coins"}, Case{0, "gems"}, Case{3, "shot"}}) {
        Payment().SetPopupProperties(c.amount, c.type, "coins_1", "Pinch of Coins", 0);
        Payment().ShowView();
        Payment().closeButton->onClick.Invoke();
        // Checked without stepping the engine, so the popup must close within the click itself.
        EXPECT_FALSE(Payment().IsViewVisible()) << c.type << " " << c.amount;
    }
}

TEST_F(PurchasePopupsTest, AFivecoinPackBoughtInTheShopClosesOnItsButton) {
    LogIn();
    Load("lobbyScene");
    Nav().OnStoreClick();
    StartStore();
    // Takes the full way through store and backend with a pack of 5 coins, below the 10 needed for
    // one flying icon. Unlike the gem pack, the popup must be gone right after the click.
    Card("brinzel.dev.coins.5").buyButton->onClick.Invoke();
    billing->settle();
    ASSERT_TRUE(engine().StepUntil([&] { return Payment().IsViewVisible(); }, 2000));
    Payment().closeButton->onClick.Invoke();
    EXPECT_FALSE(Payment().IsViewVisible());
}

TEST_F(PurchasePopupsTest, AFailedCancelledOrOfflinePurchaseStopsTheCardsSpinnerWithoutAPopup) {
    LogIn();
    Load("lobbyScene");
    Nav().OnStoreClick();
    // No preset outcome, so the purchase stays open until the test answers it and the running
    // spinner can be seen in between.
    StartStore(std::nullopt);
    auto& card = Card(kGems);
    struct Case {
        BillingOutcome outcome;
        const char* line;
    };
    for (const auto& c :
         {Case{BillingOutcome::Cancelled(), "Purrchase failed: UserCancelled"},
          Case{BillingOutcome::Failed(BillingFailure::PaymentDeclined), "Purrchase failed: PaymentDeclined"}}) {
        card.buyButton->onClick.Invoke();
        EXPECT_TRUE(card.spinRef->shouldPlaySpinner);
        ASSERT_TRUE(billing->answerPurchase(c.outcome));
        // The two cases log different lines, so each is expected exactly once without clearing the
        // log.
        EXPECT_TRUE(engine().StepUntil([&] { return Lines(c.line) == 1; })) << c.line;
        EXPECT_FALSE(card.spinRef->shouldPlaySpinner) << c.line;
    }
    TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::NotReachable;
    card.buyButton->onClick.Invoke();
    EXPECT_FALSE(card.spinRef->shouldPlaySpinner);
    EXPECT_EQ(RibbonText::instance->message, "No Internet");
    // One request for each of the two cases above; the offline press must not add a third.
    EXPECT_EQ(billing->purchaseRequests().size(), 2u);
    // A few frames for a wrongly triggered confirmation to appear before its absence is checked.
    engine().Step(5);
    EXPECT_FALSE(Payment().IsViewVisible());
    EXPECT_EQ(Requests("/processPayment"), 0u);
}

TEST_F(PurchasePopupsTest, InAMatchTheOfferBuysItsPackAndASuccessHidesItBeforeTheConfirmation) {
    LogIn();
    // The store is started before the match is loaded, and the offer in the game scene then buys
    // through it.
    StartStore();
    LoadGame(Gameplay::GAMEPLAY_TYPE::OFFLINE_BOT);
    Offer().SetProperties("Out of gems", "Buy gems to keep chatting", kGems, "gems", "Pile of Gems", 0, "gems_2",
                          "$1.99", "100");
    ASSERT_TRUE(Offer().IsViewVisible());
    EXPECT_EQ(Offer().titleText->text, "Out of gems");
    EXPECT_EQ(Offer().GetCurrentPack()->PackNameText->text, "Pile of Gems");
    EXPECT_EQ(Offer().GetCurrentPack()->LocalPriceText->text, "$1.99");
    // The amount is passed as the text "100" and kept by the pack as a number.
    EXPECT_EQ(Offer().GetCurrentPack()->CoinAmount, 100);

    Offer().GetCurrentPack()->buyButton->onClick.Invoke();
    // The row's family carries the pack's type: "gems" here, "voice" for the voice pack in the
    // next test.
    EXPECT_EQ(RowsWith("buy", "vc_purchase_confirm_rematch_gems_popup"), 1u);
    EXPECT_EQ(RowsWith("buy", ""), 0u) << "not the shop card's row";
    EXPECT_TRUE(Offer().GetCurrentPack()->spinRef->shouldPlaySpinner);
    EXPECT_EQ(billing->purchaseRequests(), std::vector<std::string>{kGems});
    billing->settle();
    ASSERT_TRUE(engine().StepUntil([&] { return Payment().IsViewVisible(); }, 2000));
    // The offer is already hidden when the confirmation is first seen, so the two are not on
    // screen together.
    EXPECT_FALSE(Offer().IsViewVisible());
    EXPECT_FALSE(Offer().GetCurrentPack()->spinRef->shouldPlaySpinner);
    EXPECT_EQ(RowsWith("vc_purchase_confirm_rematch_gems", "hide"), 1u);

    // Outside the lobby the confirmation only hides: no top bar to fly to.
    Payment().closeButton->onClick.Invoke();
    EXPECT_FALSE(Payment().IsViewVisible());
}

TEST_F(PurchasePopupsTest, InAMatchAFailedPurchaseStopsTheOffersSpinnerAndItsCrossHidesIt) {
    LogIn();
    // The cancellation is preset but delivered only when the billing settles, which leaves time to
    // see the spinner running.
    StartStore(BillingOutcome::Cancelled());
    LoadGame(Gameplay::GAMEPLAY_TYPE::OFFLINE_BOT);
    Offer().SetProperties("Voice", "More voice", "brinzel.dev.voice.days.1", "voicePack", "Voice Pack", 1, "voice_1",
                          "$0.99", "1");
    // Type "voicePack", special value 1 and amount "1" together give the singular "1 Day".
    EXPECT_EQ(Offer().GetCurrentPack()->CoinAmountext->text, "1 Day");
    Offer().BuyButtonPressed();
    EXPECT_TRUE(Offer().GetCurrentPack()->spinRef->shouldPlaySpinner);
    billing->settle();
    ASSERT_TRUE(engine().StepUntil([&] { return Lines("Purrchase failed: UserCancelled") == 1; }));
    EXPECT_FALSE(Offer().GetCurrentPack()->spinRef->shouldPlaySpinner);
    // A failed purchase leaves the offer open, unlike a success, which hides it.
    EXPECT_TRUE(Offer().IsViewVisible());

    Offer().closeButton->onClick.Invoke();
    EXPECT_FALSE(Offer().IsViewVisible());
    // Closing by the cross logs two rows: the press on the cross, under the popup's name, and the
    // hide that a successful purchase logs as well.
    EXPECT_EQ(RowsWith("cross", "vc_purchase_confirm_rematch_voice_popup"), 1u);
    EXPECT_EQ(RowsWith("vc_purchase_confirm_rematch_voice", "hide"), 1u);
}

}  // namespace
