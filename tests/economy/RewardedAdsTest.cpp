// Rewarded ads end to end: the ads front end and the daily ad offer over the ad mediation, the
// local ad network (engine clock, worker-thread callbacks) and the stand-in backend's verification
// route, grants and "adReward" push.
#include <gtest/gtest.h>

#include "ShopTestSupport.h"
#include "economy/AdsManager.h"
#include "economy/DailyAdsManager.h"
#include "economy/DailyAdsPopUp.h"
#include "economy/PopupVoicePackPromotion.h"
#include "economy/PopupVoicePackRefil.h"
#include "frame/GlobalObserver.h"
#include "frame/MainThreadDispatcher.h"
#include "platform/device/AdNetwork.h"
#include "sdk/AdMgr.h"
#include "sdk/PushNotif.h"
#include "tools/devserver/AdRewardRoutes.h"

namespace {

class Recorder final : public TW::IAdsHandler {
  public:
    void HandleAdLoadSuccess(TW::AdMediatortype, TW::AdType) override {}
    void HandleAdLoadFailure(TW::AdMediatortype, TW::AdType, TW::TWAdErrorCode, const std::string&) override {}
    void HandleAdOpenedSuccess(TW::AdMediatortype, TW::AdType) override {}
    void HandleAdOpenedFailure(TW::AdMediatortype, TW::AdType, TW::TWAdErrorCode, const std::string&) override {}
    void HandleAdClosedSuccess(TW::AdMediatortype, TW::AdType, const TW::AdUnit&) override {}
    void HandleAdLeavingApplication(TW::AdMediatortype, TW::AdType) override {}
    void HandleAdRewardEarned(TW::AdMediatortype, const TW::AdUnit&, std::shared_ptr<TW::PlayerLoadResponse>) override {
    }
    void HandleAdRewardWatched(TW::AdMediatortype, const TW::AdUnit&) override {}
    void HandleAdMediationInit(TW::AdMediatortype, bool, const std::vector<std::string>&) override {}
};

engine::ui::Text* TextOn(engine::GameObject& parent, const char* name) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    return &object.AddComponent<engine::ui::Text>();
}

class RewardedAdsTest : public shoptest::ShopTest {
  protected:
    RewardedAdsTest() {
        TW::TWServerConfigMgr::getInstance().registerConfigForVersionUpdateCheck("AdConfig", 0);
        TW::TWSDK::AdMgrInstance().Reset();
        AdsManager::ResetState();
        TW::PushNotif::GetInstance()->RegisterPushHandler();
        platform::LocalAdNetworkSettings settings;
        settings.loadDelayMs = 1000;
        settings.verificationUrl = server.baseUrl() + "/adRewardVerify";
        settings.nowMilliseconds = [] { return engine::Time::clock().NowNanoseconds() / 1000000; };
        network = platform::LocalAdNetwork::Make(settings);
        TW::AdMgr::SetNetwork(network);
    }
    ~RewardedAdsTest() override {
        TW::TWSDK::AdMgrInstance().Reset();
        AdsManager::ResetState();
    }

    // The lobby's offer: its popup with the texts it fills, the lobby button, the manager.
    DailyAdsManager& StartOffer() {
        shoptest::BuildLobby();
        engine::GameObject::Create("MainThreadDispatcher").AddComponent<MainThreadDispatcher>();
        observer = &engine::GameObject::Create("GlobalObserver").AddComponent<GlobalObserver>();
        observer->dailyAdsRemainingTime = Globals::timeNow() + 3600000;
        auto& popupObject = engine::GameObject::CreateUI("DailyAdsPopUp", &Popups().gameObject());
        popupObject.SetActive(false);
        popup = &popupObject.AddComponent<DailyAdsPopUp>();
        popup->adsAmountCounter = TextOn(popupObject, "Counter");
        popup->totalEarnedAmount = TextOn(popupObject, "Earned");
        popup->timerText = TextOn(popupObject, "Timer");
        popup->collectButtonText = TextOn(popupObject, "Collect");
        popup->infotBtn = &engine::GameObject::CreateUI("Info", &popupObject);
        Popups().dailyAdsPopUp = popup;
        button = &engine::GameObject::CreateUI("AdsButton");
        auto& manager = engine::GameObject::Create("DailyAdsManager").AddComponent<DailyAdsManager>();
        manager.AdsButtonInLobby = button;
        engine().Step();
        return manager;
    }

    // Lets the ad network's worker answer what is due, then runs frames until pred holds.
    bool Settle(const std::function<bool()>& pred) {
        for (int round = 0; round < 200; ++round) {
            network->WaitIdle();
            engine().WaitForWorkers();
            engine().Step();
            if (pred()) return true;
        }
        return false;
    }

    std::int64_t BackendAds(const char* key) {
        return backend.players().find(*login->pid)->profile["ads"].value(key, std::int64_t{0});
    }
    std::int64_t BackendCoins() {
        return backend.players().find(*login->pid)->profile["economy"].value("coins", std::int64_t{0});
    }

    std::shared_ptr<platform::LocalAdNetwork> network;
    GlobalObserver* observer = nullptr;
    DailyAdsPopUp* popup = nullptr;
    engine::GameObject* button = nullptr;
};

TEST_F(RewardedAdsTest, MediationStartsOnceAndOnlyForALoggedInPlayer) {
    auto handler = std::make_shared<Recorder>();
    auto& ads = TW::TWSDK::AdMgrInstance();
    try {
        ads.InitializeAdMediation(handler, TW::AdMediatortype::None, nullptr, nullptr);
        FAIL() << "started without a player";
    } catch (const TW::TWException& error) {
        EXPECT_STREQ(error.what(), "You need to login first");
    }
    EXPECT_THROW(ads.GetAdMediationInstance(), TW::TWException);
    LogIn();
    // The stand-in's player record names no network (0): the game asks for the one it uses.
    ASSERT_NE(ads.InitializeAdMediation(handler, TW::AdMediatortype::Network1, nullptr, nullptr), nullptr);
    try {
        ads.InitializeAdMediation(handler, TW::AdMediatortype::Network1, nullptr, nullptr);
        FAIL() << "started twice";
    } catch (const TW::TWException& error) {
        EXPECT_STREQ(error.what(), "ADMediation is already initialized");
    }
}

TEST_F(RewardedAdsTest, UnknownNetworksAreRefusedWithTheirTexts) {
    LogIn();
    auto handler = std::make_shared<Recorder>();
    struct Case {
        TW::AdMediatortype type;
        const char* text;
    };
    for (const Case& c : {Case{TW::AdMediatortype::Network2, "Error Occured while initializing Ad Mediation"},
                          Case{TW::AdMediatortype::Network3,
                               "Error Occured while initializing Ad Mediation: This "
                               "mediator type is not implemented"}}) {
        try {
            TW::TWSDK::AdMgrInstance().InitializeAdMediation(handler, c.type, nullptr, nullptr);
            ADD_FAILURE() << c.text;
        } catch (const TW::TWException& error) {
            EXPECT_STREQ(error.what(), c.text);
        }
    }
    // A refusal leaves no mediator behind.
    EXPECT_THROW(TW::TWSDK::AdMgrInstance().GetAdMediationInstance(), TW::TWException);
}

TEST_F(RewardedAdsTest, KillSwitchKeepsEveryPlacementOff) {
    LogIn();
    Globals::getCarromPlayerLoadResponse()->clientAdProperty->AdKillSwitch = 1;
    StartOffer();
    EXPECT_FALSE(button->activeSelf());
    EXPECT_EQ(DailyAdsManager::instance, nullptr);
    AdsManager* ads = AdsManager::getAdmInstance();
    ads->LoadRewardedAds(AdsManager::ADPLACEMENTID::LOBBY);
    ads->ShowRewardedAd(AdsManager::ADPLACEMENTID::LOBBY);
    EXPECT_FALSE(ads->IsRewardedAdLoaded(AdsManager::ADPLACEMENTID::LOBBY));
    EXPECT_EQ(network->loadRequests(), 0u);
    EXPECT_EQ(AdsManager::AdsManagerInstance, nullptr);
}

TEST_F(RewardedAdsTest, LobbyAdIsLoadedLateShownVerifiedAndGranted) {
    LogIn();
    // The stand-in's player names no network; this player is served by the local one.
    auto reply = TW::TWSDK::GetUserMgr()->GetPlayerLoadResponse();
    DailyAdsManager& offer = StartOffer();
    ASSERT_NE(AdsManager::AdsManagerInstance, nullptr) << "the player's mediator type should start";
    AdsManager* ads = AdsManager::GetInstance();
    EXPECT_TRUE(button->activeSelf());
    EXPECT_EQ(network->loadRequests(), 4u);
    EXPECT_FALSE(ads->IsRewardedAdLoaded(AdsManager::ADPLACEMENTID::LOBBY));
    const std::int64_t coins = BackendCoins();

    // Watching before the ad arrived waits for it and shows it once loaded.
    offer.PlayRewardeAd();
    EXPECT_TRUE(AdsManager::isLateLoad);
    engine().AdvanceTime(1.0);
    ASSERT_TRUE(Settle([&] { return popup->adsAmountCounter->text == "1 / 5"; }));
    EXPECT_FALSE(AdsManager::isLateLoad);
    EXPECT_TRUE(popup->IsViewVisible());
    EXPECT_EQ(BackendAds("numberOfAdWatched"), 1);
    EXPECT_EQ(BackendCoins(), coins + 1000 / 5);

    auto sent = network->verifications();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].userId, *login->pid);
    EXPECT_EQ(sent[0].customData, "true%26PlacementId%3DLobby%26TWSDK_ADID%3Ddevelopment-rewarded-ad");
    // The push's re-login brought the grant: the fallback reload never runs.
    const std::size_t logins = Requests("/login");
    engine().StepSeconds(3.0);
    EXPECT_EQ(Requests("/login"), logins);
    // A second push for the same ad is not a second reward.
    TW::PNForegroundMsgCls again;
    again.args = {{"Message", {{"Data", {{"pnType", "adReward"}, {"TWSDK_ADID", "development-rewarded-ad"}}}}}};
    TW::PushNotif::GetInstance()->DeliverMessage(again);
    engine().Step(3);
    EXPECT_EQ(Requests("/login"), logins);
    (void)reply;
}

TEST_F(RewardedAdsTest, WithheldPushFallsBackToOneReloadAfterTwoSeconds) {
    LogIn();
    backend.adRewards().SetWithholdPush(true);
    DailyAdsManager& offer = StartOffer();
    ASSERT_NE(AdsManager::AdsManagerInstance, nullptr);
    engine().AdvanceTime(1.0);
    ASSERT_TRUE(Settle([] { return AdsManager::GetInstance()->IsRewardedAdLoaded(AdsManager::ADPLACEMENTID::LOBBY); }));
    offer.PlayRewardeAd();
    ASSERT_TRUE(Settle([&] { return network->verifications().size() == 1; }));
    const std::size_t logins = Requests("/login");
    engine().StepSeconds(1.5);
    EXPECT_EQ(Requests("/login"), logins);
    engine().StepSeconds(1.0);
    ASSERT_TRUE(Settle([&] { return popup->adsAmountCounter->text == "1 / 5"; }));
    EXPECT_EQ(Requests("/login"), logins + 1);
    engine().StepSeconds(3.0);
    EXPECT_EQ(Requests("/login"), logins + 1);
}

TEST_F(RewardedAdsTest, PopupShowsWatchedOfCapAndEarnedOfMost) {
    LogIn();
    StartOffer();
    struct Case {
        std::int32_t cap;
        std::int32_t amount;
        std::int64_t watched;
        const char* counter;
        const char* earned;
        bool collectable;
    };
    for (const Case& c :
         {Case{5, 1000, 1, "1 / 5", "200 / 1,000", true}, Case{3, 1000, 2, "2 / 3", "666 / 1,000", true},
          Case{25, 1000, 25, "25 / 25", "1,000 / 1,000", false}}) {
        auto response = Globals::getCarromPlayerLoadResponse();
        response->clientAdProperty->AdsCap = c.cap;
        response->clientAdProperty->maximumAdsReward = c.amount;
        Globals::getCarromPlayerProfile()->ads->numberOfAdWatched = c.watched;
        popup->SetCollectButtonStatus(true);
        popup->SetPopUpProperties();
        EXPECT_EQ(popup->adsAmountCounter->text, c.counter);
        EXPECT_EQ(popup->totalEarnedAmount->text, c.earned);
        EXPECT_EQ(popup->isShowButtonActive, c.collectable) << c.counter;
    }
}

TEST_F(RewardedAdsTest, CapReachedOpensThePopupWithoutAnAd) {
    LogIn();
    DailyAdsManager& offer = StartOffer();
    Globals::getCarromPlayerProfile()->ads->numberOfAdWatched = 5;
    engine().Step();
    offer.PlayRewardeAd();
    EXPECT_TRUE(popup->IsViewVisible());
    EXPECT_EQ(popup->adsAmountCounter->text, "5 / 5");
    EXPECT_FALSE(popup->isShowButtonActive);
    EXPECT_FALSE(AdsManager::isLateLoad);
}

TEST_F(RewardedAdsTest, CountdownAtZeroResetsThePeriodAtTheBackend) {
    LogIn();
    DailyAdsManager& offer = StartOffer();
    backend.players().update(*login->pid,
                             [](devserver::BackendPlayer& p) { p.profile["ads"]["numberOfAdWatched"] = 4; });
    engine().Step();
    EXPECT_NE(popup->timerText->text.find("Resets in : 00 : 59 : 5"), std::string::npos);
    observer->dailyAdsRemainingTime = Globals::timeNow();
    ASSERT_TRUE(Settle([&] { return offer.isDataResetDone; }));
    EXPECT_EQ(MethodCalls("resetPlayderAdsProperty"), 1u);
    EXPECT_EQ(BackendAds("numberOfAdWatched"), 0);
    EXPECT_EQ(observer->dailyAdsRemainingTime, Globals::timeNow() + devserver::kDefaultAdsPeriodSeconds * 1000);
}

TEST_F(RewardedAdsTest, OfflineAdCloseShowsTheRibbonAndReloadsNothing) {
    LogIn();
    StartOffer();
    const std::size_t loads = network->loadRequests();
    TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::NotReachable;
    AdsManager::GetInstance()->HandleAdClosedSuccess();
    EXPECT_TRUE(RibbonText::instance->gameObject().activeSelf());
    EXPECT_EQ(network->loadRequests(), loads);
}

TEST_F(RewardedAdsTest, VoiceRefillCountsTheAdsLeftAndTagsTheWallet) {
    LogIn();
    StartOffer();
    auto& object = engine::GameObject::CreateUI("PopupVoicePackRefil", &Popups().gameObject());
    object.SetActive(false);
    auto& refill = object.AddComponent<PopupVoicePackRefil>();
    refill.adButtonText = TextOn(object, "AdText");
    Popups().popupVoicePackRefil = &refill;
    auto voice = Globals::getCarromPlayerLoadResponse()->voiceChatClientData;
    struct Case {
        std::int32_t perPack;
        std::int32_t watched;
        bool available;
        const char* label;
    };
    for (const Case& c :
         {Case{3, 4, true, "Watch 2 Ads"}, Case{3, 5, true, "Watch 1 Ad"}, Case{3, 0, true, "Watch 3 Ads"},
          Case{0, 4, true, "Watch 1 Ad"}, Case{-2, 0, true, "Watch 1 Ad"}, Case{3, 4, false, "Ad Unavailable"}}) {
        voice->numberOfAdNeededForVoicePack = c.perPack;
        voice->currentWatchedAdCount = c.watched;
        refill.SetAdButton(c.available, "");
        EXPECT_EQ(refill.adButtonText->text, c.label) << c.perPack << " per pack, " << c.watched << " watched";
    }

    voice->numberOfActiveVoicePack = 3;
    voice->hasVoicePackSubscription = true;
    observer->voiceChatSubscriptionRemainingTime = Globals::timeNow() - 1;
    EXPECT_EQ(refill.GetCurrentVoiceWallet(), "3g");
    observer->voiceChatSubscriptionRemainingTime = Globals::timeNow() + 5000;
    EXPECT_EQ(refill.GetCurrentVoiceWallet(), "5000ms");
    refill.SetStatsContext("p", SceneName::room_screen, true);
    EXPECT_EQ(refill.GetCurrentVoiceWallet(), "auto");

    // A granted voice ad that still left the player without a pack offers the next ad.
    voice->numberOfActiveVoicePack = 0;
    refill.OnVoicePackRefilSuccess();
    EXPECT_TRUE(refill.IsViewVisible());
    voice->numberOfActiveVoicePack = 1;
    refill.OnVoicePackRefilSuccess();
    EXPECT_FALSE(refill.IsViewVisible());
}

TEST(VoicePromotion, PrefersDaysOverGames) {
    const std::string tail = "\nPlay with your friends in \u2018Friends\u2019 game mode";
    EXPECT_EQ(PopupVoicePackPromotion::PromotionMessage(7, 3), "FREE Voice Chat for \u20187' days" + tail);
    EXPECT_EQ(PopupVoicePackPromotion::PromotionMessage(0, 3), "FREE Voice Chat for \u20183' games" + tail);
    EXPECT_EQ(PopupVoicePackPromotion::PromotionMessage(0, 0), "");
}

TEST(DailyAdsTime, FormatsWholeHoursAndTwoDigitParts) {
    EXPECT_EQ(DailyAdsManager::GetTimeFormated((5 * 3600 + 3 * 60 + 7) * 1000LL), "05 : 03 : 07");
    EXPECT_EQ(DailyAdsManager::GetTimeFormated(100 * 3600 * 1000LL + 59999), "100 : 00 : 59");
    EXPECT_EQ(DailyAdsManager::GetTimeFormated(-61000), "00 : 01 : 01");
}

}  // namespace
