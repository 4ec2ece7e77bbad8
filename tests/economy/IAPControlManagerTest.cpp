// The shop's purchase side over a real guest login against the stand-in backend on loopback, with
// the local billing stand-in as the store: the packs sold, their display items and prices, and
// purchases that succeed (granted by "/processPayment"), fail, are cancelled, meet no network or
// buy Lucky Shot shots.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "economy/IAPControlManager.h"
#include "engine/GameObject.h"
#include "frame/Globals.h"
#include "levels/LuckyShotHelper.h"
#include "lobby/RibbonText.h"
#include "platform/device/Billing.h"
#include "sdk/StoreList.h"
#include "sdk/TWSDK.h"
#include "sdk/TWServerConfigMgr.h"
#include "sdk/UserManager.h"
#include "tests/frame/GlobalsTestSupport.h"
#include "tools/devserver/BackendRoutes.h"

namespace {

using platform::BillingFailure;
using platform::BillingOutcome;

constexpr const char* kGems = "brinzel.dev.gems.100";

// Each test gets a backend on its own server, an SDK root object and the shop's outgoing calls
// recorded in members. StartShop logs in, installs the local store and starts the manager; a test
// then calls Purchase, lets the billing answer and steps the engine until the recorded popups,
// cards or request counts show the result.
class IAPControlManagerTest : public frametest::GlobalsFixture<sdktest::BackendTest> {
  protected:
    // The server comes from the base fixture, so it exists before backend is built on it and
    // outlives it. The settings then point the SDK at that same server's address.
    IAPControlManagerTest() : backend(server) {
        UseSettings(R"({"TWSDK": {"game_id": "brinzel", "AppVersion": "1.0"},
                        "TW_Brem": {"CurrentServerDetails": ")" +
                    server.baseUrl() + R"(", "RequestTimeoutMs": "3000"}})");
        sdktest::ResetBackendClient();
        // The SDK root's queue carries the store's answers to the main thread.
        engine::GameObject::Create("TWSDK").AddComponent<TW::TWSDK>();
        TW::TWServerConfigMgr::getInstance().registerConfigForVersionUpdateCheck("PaymentConfig", 0);
        // The manager and Lucky Shot keep static state that outlives a fixture, so both are reset
        // here before the hooks are set, and again in the destructor.
        IAPControlManager::Reset();
        LuckyShotHelper::Reset();
        // Reachability is shared by the whole process. Its value is kept so the destructor can put
        // it back; otherwise the offline test would leave later tests without a network.
        network = TW::TWSDK::platformSpecificNetworkState.load();
        TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
        // The hooks are static members holding lambdas that capture this fixture, so they may be
        // called only while it lives. They record calls instead of building any user interface.
        IAPControlManager::shopView.instantiateCoinPackPrefab = [this](const ShopDisplayItem& item) {
            cards.push_back(item);
        };
        IAPControlManager::shopView.onInstantiationEnd = [this] { ++instantiationEnds; };
        IAPControlManager::shopView.resetSpinner = [this] { ++spinnerResets; };
        IAPControlManager::showPaymentSuccessfulPopup = [this](const IAPControlManager::PaymentReward& reward) {
            popups.push_back(reward);
        };
    }
    ~IAPControlManagerTest() override {
        IAPControlManager::Reset();
        LuckyShotHelper::Reset();
        TW::TWIAPManager::Reset();
        TW::TWSDK::platformSpecificNetworkState = network;
    }

    // Logs in, sets the store up with the catalogue's dollar prices and starts the shop side.
    IAPControlManager& StartShop(std::optional<BillingOutcome> outcome = BillingOutcome::Paid()) {
        // The reply is kept because its pid is how the tests find this guest's record in the
        // backend.
        login = Await(TW::TWSDK::GetUserMgr()->Login(TW::LoginModes::LOGIN_ANONYMOUS, true, nullptr));
        EXPECT_NE(login, nullptr);
        platform::LocalBillingSettings settings;
        const nlohmann::json catalogue = devserver::DefaultPaymentConfig();
        // A pack's price list starts with the dollar price and ends with the rupee one: [1.99,
        // 159] gives the store 1.99.
        for (const auto& [id, pack] : catalogue["config"]["gplay"].items())
            settings.prices[id] = pack["price"][0].get<double>();
        // With an outcome set, a purchase is answered when the billing settles. With std::nullopt
        // the test answers each purchase itself through answerPurchase.
        settings.onPurchase = outcome;
        billing = platform::LocalBilling::Make(settings);
        // The billing goes in before the manager is created, so the manager's start-up already
        // meets this store.
        TW::TWIAPManager::SetBilling(billing);
        auto& manager = engine::GameObject::Create("IAPControlManager").AddComponent<IAPControlManager>();
        engine().Step();
        // The store's set-up answer is released here, and the wait then runs until the manager
        // reports itself ready, so a test can buy as soon as it has the reference.
        billing->settle();
        EXPECT_TRUE(engine().StepUntil([&] { return manager.isInitialisationSuccesful; }));
        return manager;
    }

    // Answers the store's purchases and waits for the backend's grant to come back.
    void SettleUntil(const std::function<bool()>& done) {
        // Settling only gives the store's answer. The grant still needs a round trip to the
        // backend, so the engine is stepped until the caller's condition holds, with an explicit
        // limit of 2000.
        billing->settle();
        EXPECT_TRUE(engine().StepUntil(done, 2000));
    }

    // Steps the engine while waiting instead of blocking on the task, since the work that
    // completes it may itself need the engine to run on this thread.
    template <class T>
    T Await(engine::Task<T> task) {
        EXPECT_TRUE(engine().StepUntil([&] { return task.IsCompleted(); }));
        return task.Result();
    }

    // Counts exact path matches among the requests the server has recorded since they were last
    // cleared. Login traffic is included, so a test either clears first or compares with an
    // earlier count.
    std::size_t Requests(const std::string& path) {
        std::size_t count = 0;
        for (const auto& request : server.requests())
            if (request.path == path) ++count;
        return count;
    }

    devserver::BackendRoutes backend;
    engine::NetworkReachability network{};
    std::shared_ptr<TW::PlayerLoadResponse> login;
    // Shared with TWIAPManager; this handle lets a test settle the store and look at its requests
    // and unconfirmed purchases.
    std::shared_ptr<platform::LocalBilling> billing;
    std::vector<ShopDisplayItem> cards;
    std::vector<IAPControlManager::PaymentReward> popups;
    int instantiationEnds = 0;
    int spinnerResets = 0;
};

TEST_F(IAPControlManagerTest, OnlyCategoriesZeroTwoAndThreeAreSoldAndEachGetsItsDisplayItem) {
    auto& shop = StartShop();
    EXPECT_FALSE(shop.shopItemPacks.contains("brinzel.dev.gems.spotlight")) << "category 1";
    EXPECT_EQ(shop.GetShopDisplayItem("brinzel.dev.gems.spotlight"), std::nullopt);
    // One catalogue pack, the spotlight one, is left out, hence the size less one.
    EXPECT_EQ(shop.shopItemPacks.size(), devserver::DefaultPaymentConfig()["config"]["gplay"].size() - 1);
    EXPECT_EQ(cards.size(), shop.shopItemPacks.size()) << "every sold pack reaches the shop page once";
    EXPECT_EQ(instantiationEnds, 1);

    // A voice pack counted in games is sold too; which packs get a card is the page's choice.
    auto games = shop.GetShopDisplayItem("brinzel.dev.voice.games.5");
    ASSERT_TRUE(games);
    // Comparing the whole item makes a change in any field fail. The 2 goes with a voice pack
    // counted in games; the one-day pack bought in a later test carries 1.
    EXPECT_EQ(*games,
              (ShopDisplayItem{"brinzel.dev.voice.games.5", "voicePack", 2, "$0.99", "Voice Pack", "5", "voice_3"}));
    auto gems = shop.GetShopDisplayItem(kGems);
    ASSERT_TRUE(gems);
    EXPECT_EQ(gems->localPrice, "$1.99") << "outside India the store's localised price";
    EXPECT_EQ(gems->packType, "gems");
    EXPECT_EQ(gems->itemAmount, "100");
}

TEST_F(IAPControlManagerTest, InIndiaThePriceIsTheLastCatalogueNumberInRupees) {
    auto& shop = StartShop();
    // The country is changed only in the backend's record, so the client learns of it through the
    // reload that follows.
    backend.players().update(*login->pid,
                             [](devserver::BackendPlayer& p) { p.profile["audit"]["serverCountry"] = "India"; });
    ASSERT_TRUE(Await(Globals::ReloadUserInBg()));
    ASSERT_EQ(Globals::getCountry(), "India");
    // The shop was started before the country changed, so this also shows that the price text
    // follows the country at the time of the call.
    EXPECT_EQ(shop.GetShopDisplayItem(kGems)->localPrice, "₹ 159");  // prices [1.99, 159]

    // Stands for the store's localised price. Of the cases below only the last uses it: an empty
    // price list gives empty text in either country, and India takes the last number, written
    // without decimals when whole (159) and with them otherwise (79.5).
    const std::function<std::string()> store = [] { return std::string("$1.99"); };
    struct Case {
        std::vector<double> prices;
        const char* country;
        const char* text;
    };
    const Case cases[] = {
        {{1.99, 159}, "India", "₹ 159"}, {{0.99, 79.5}, "India", "₹ 79.5"},   {{}, "India", ""},
        {{}, "Localland", ""},           {{1.99, 159}, "Localland", "$1.99"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IAPControlManager::PriceText(c.prices, c.country, store), c.text) << c.country;
}

TEST_F(IAPControlManagerTest, ABoughtGemPackIsGrantedByTheBackendBeforeThePopupShows) {
    auto& shop = StartShop();
    // Drops the login and start-up traffic so the later count covers this purchase alone.
    server.clearRequests();
    shop.Purchase(kGems);
    EXPECT_EQ(billing->purchaseRequests(), std::vector<std::string>{kGems});
    SettleUntil([&] { return !popups.empty(); });

    ASSERT_EQ(Requests("/processPayment"), 1u);
    std::int64_t backendGems = backend.players().find(*login->pid)->profile["economy"]["gems"];
    // The guest starts with 50 gems and the pack grants 100.
    EXPECT_EQ(backendGems, 150);
    EXPECT_EQ(Globals::GetUserGems(), backendGems) << "the reply's player record is applied";
    EXPECT_EQ(popups, (std::vector<IAPControlManager::PaymentReward>{{100, "gems", "gems_2", "Pile of Gems", 0}}));
    EXPECT_TRUE(billing->unconfirmed().empty()) << "confirmed at the store once granted";
    EXPECT_GE(spinnerResets, 1);
}

TEST_F(IAPControlManagerTest, CancelledAndFailedPurchasesLogTheCodesNameAndStopTheSpinners) {
    struct Case {
        BillingOutcome outcome;
        const char* line;
    };
    // The expected text must keep the spelling the log uses, "Purrchase" included, or the wait
    // below never finds its line.
    const Case cases[] = {
        {BillingOutcome::Cancelled(), "Purrchase failed: UserCancelled"},
        {BillingOutcome::Failed(BillingFailure::PaymentDeclined), "Purrchase failed: PaymentDeclined"},
    };
    auto& shop = StartShop(std::nullopt);
    for (const auto& c : cases) {
        // The counter runs on across the cases, so each one is measured from its own starting
        // value.
        const int resets = spinnerResets;
        shop.Purchase(kGems);
        ASSERT_TRUE(billing->answerPurchase(c.outcome));
        // Each case logs a different line, so a count of exactly one holds even though the log is
        // not cleared between them.
        EXPECT_TRUE(engine().StepUntil([&] { return Lines(c.line) == 1; })) << c.line;
        EXPECT_EQ(spinnerResets, resets + 1);
    }
    EXPECT_TRUE(popups.empty());
    EXPECT_EQ(Requests("/processPayment"), 0u);
    // The guest's starting balance, unchanged.
    EXPECT_EQ(Globals::GetUserGems(), 50);
}

TEST_F(IAPControlManagerTest, OfflineAPurchaseShowsTheRibbonAndBuysNothing) {
    auto& ribbon = engine::GameObject::CreateUI("Ribbon").AddComponent<RibbonText>();
    auto& shop = StartShop();
    // The network goes away only after the shop is up, so it is the purchase, not the login or the
    // store's set-up, that meets no connection.
    TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::NotReachable;
    shop.Purchase(kGems);
    EXPECT_EQ(ribbon.message, "No Internet");
    EXPECT_EQ(ribbon.secondaryMessage, "Please Check Your Internet");
    EXPECT_EQ(spinnerResets, 1);
    EXPECT_TRUE(billing->purchaseRequests().empty());
    // Gives a late popup half a second to appear before its absence is checked.
    engine().StepSeconds(0.5);
    EXPECT_TRUE(popups.empty());
}

TEST_F(IAPControlManagerTest, AShotPackGoesToLuckyShotWithoutAPopup) {
    auto& shop = StartShop();
    std::vector<std::int32_t> added;
    LuckyShotHelper::onPaidShotsAdded = [&](std::int32_t shots) { added.push_back(shots); };
    shop.Purchase("brinzel.dev.shot.3");
    // There is no popup to wait for here, so the callback that receives the shots marks the end of
    // the purchase.
    SettleUntil([&] { return !added.empty(); });
    EXPECT_EQ(added, std::vector<std::int32_t>{3});
    EXPECT_TRUE(LuckyShotHelper::isPurchaseMade);
    // A few more frames, so a popup arriving after the shots would still be caught.
    engine().Step(3);
    EXPECT_TRUE(popups.empty());
    EXPECT_EQ(spinnerResets, 0) << "the spinners are Lucky Shot's business here";
}

TEST_F(IAPControlManagerTest, AVoicePackReloadsThePlayerInTheBackground) {
    auto& shop = StartShop();
    // StartShop has already logged in once, so the reload is recognised as a further "/login"
    // beyond this count.
    const std::size_t logins = Requests("/login");
    shop.Purchase("brinzel.dev.voice.days.1");
    // Both conditions are awaited together, so the test does not depend on whether the popup or
    // the reload comes first.
    SettleUntil([&] { return !popups.empty() && Requests("/login") > logins; });
    EXPECT_EQ(popups.front(), (IAPControlManager::PaymentReward{1, "voicePack", "voice_1", "Voice Pack", 1}));
}

TEST_F(IAPControlManagerTest, ASecondManagerGoesAndTheFirstStaysTheInstance) {
    auto& shop = StartShop();
    engine::GameObject::Create("IAPControlManager").AddComponent<IAPControlManager>();
    // The step lets the second component run its start-up, where it could otherwise replace the
    // instance or fill the shop page again.
    engine().Step();
    EXPECT_EQ(IAPControlManager::GetInstance(), &shop);
    EXPECT_EQ(cards.size(), shop.shopItemPacks.size()) << "nothing built twice";
}

// Works on the SDK directly, without IAPControlManager, so the success and failure callbacks are
// the test's own. The pack "ghost" is in the client's list and the store's prices but unknown to
// the backend: the store takes the payment and the backend then refuses the grant.
TEST_F(IAPControlManagerTest, APurchaseTheBackendRefusesFailsAndStaysPendingAtTheStore) {
    login = Await(TW::TWSDK::GetUserMgr()->Login(TW::LoginModes::LOGIN_ANONYMOUS, true, nullptr));
    ASSERT_NE(login, nullptr);
    platform::LocalBillingSettings settings;
    settings.prices = {{"ghost", 1.0}};
    settings.onPurchase = BillingOutcome::Paid();
    billing = platform::LocalBilling::Make(settings);
    TW::TWIAPManager::SetBilling(billing);
    auto list = TW::StoreList::CreateFromJSON(R"({"gplay": {"ghost": {"price": [1.0],
                                                  "grantItems": [{"name": "gems", "val": 5}]}}})",
                                              "gplay");
    std::vector<std::pair<TW::TWPaymentErrorCode, std::string>> failures;
    int successes = 0;
    ASSERT_TRUE(TW::TWSDK::InitIAPMgr(
        [&](std::shared_ptr<TW::PlayerLoadResponse>, const std::string&, const TW::ConfigItem&) { ++successes; },
        [&](TW::TWPaymentErrorCode code, const std::string& message, const std::string&) {
            failures.emplace_back(code, message);
        },
        list));
    billing->settle();
    ASSERT_TRUE(engine().StepUntil([] { return TW::TWIAPayment::Initialized.load(); }));
    // The local store formats the configured 1.0 as dollars with two decimals; a product it has no
    // price for throws instead of returning empty text.
    EXPECT_EQ(TW::TWIAPManager::GetInstance()->GetLocalisedPrice("ghost"), "$1.00");
    EXPECT_THROW((void)TW::TWIAPManager::GetInstance()->GetLocalisedPrice("nothing"), TW::TWException);

    TW::TWIAPManager::GetInstance()->BuyProduct("ghost");
    SettleUntil([&] { return !failures.empty(); });
    // Comparing the whole list also proves that the failure is reported once, with the backend's
    // own message.
    EXPECT_EQ(failures, (std::vector<std::pair<TW::TWPaymentErrorCode, std::string>>{
                            {TW::TWPaymentErrorCode::Unknown, "Unknown product ghost"}}));
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(billing->unconfirmed().size(), 1u) << "not granted, so not consumed";
    EXPECT_EQ(Globals::GetUserGems(), 50);
}

}  // namespace
