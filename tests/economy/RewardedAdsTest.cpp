// Rewarded ads end to end: the ads front end and the daily ad offer over the ad mediation, the
// local ad network (engine clock, worker-thread callbacks) and the stand-in backend's verification
// route, grants and "adReward" push.
#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ShopTestSupport.h"
#include "economy/AdsManager.h"
#include "economy/DailyAdsManager.h"
#include "economy/DailyAdsPopUp.h"
#include "economy/PopupGameScenePurchase.h"
#include "economy/PopupVoicePackPromotion.h"
#include "economy/PopupVoicePackRefil.h"
#include "economy/ShopUiManager.h"
#include "engine/AudioSource.h"
#include "frame/AudioController.h"
#include "frame/GlobalObserver.h"
#include "frame/MainThreadDispatcher.h"
#include "lobby/LobbyHUDVoicePackInfo.h"
#include "platform/device/AdNetwork.h"
#include "sdk/AdMgr.h"
#include "sdk/PushNotif.h"
#include "tools/devserver/AdRewardRoutes.h"

namespace {

// Records what the mediator tells the game about showing ads: how many opened, and each refused
// show with its code and text. The other callbacks do nothing, so load results, closes and rewards
// have to be checked through the mediator, the network or the backend instead.
class Recorder final : public TW::IAdsHandler {
  public:
    struct Refusal {
        TW::TWAdErrorCode code;
        std::string message;
    };
    // The network calls back on its worker while the test reads on the main thread.
    std::vector<Refusal> refusals() const {
        // Returns a copy made under the lock, so the test can go through it while the worker adds
        // further refusals.
        std::lock_guard lock(mutex_);
        return refusals_;
    }
    int opened() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }

    void HandleAdLoadSuccess(TW::AdMediatortype, TW::AdType) override {}
    void HandleAdLoadFailure(TW::AdMediatortype, TW::AdType, TW::TWAdErrorCode, const std::string&) override {}
    void HandleAdOpenedSuccess(TW::AdMediatortype, TW::AdType) override {
        std::lock_guard lock(mutex_);
        ++opened_;
    }
    void HandleAdOpenedFailure(TW::AdMediatortype, TW::AdType, TW::TWAdErrorCode code,
                               const std::string& message) override {
        std::lock_guard lock(mutex_);
        refusals_.push_back({code, message});
    }
    void HandleAdClosedSuccess(TW::AdMediatortype, TW::AdType, const TW::AdUnit&) override {}
    void HandleAdLeavingApplication(TW::AdMediatortype, TW::AdType) override {}
    void HandleAdRewardEarned(TW::AdMediatortype, const TW::AdUnit&, std::shared_ptr<TW::PlayerLoadResponse>) override {
    }
    void HandleAdRewardWatched(TW::AdMediatortype, const TW::AdUnit&) override {}
    void HandleAdMediationInit(TW::AdMediatortype, bool, const std::vector<std::string>&) override {}

  private:
    // Mutable because the const readers have to lock it too. It guards both fields below.
    mutable std::mutex mutex_;
    std::vector<Refusal> refusals_;
    int opened_ = 0;
};

// The Text belongs to the new child object under the parent. The pointer returned is only borrowed
// and lasts as long as that object does.
engine::ui::Text* TextOn(engine::GameObject& parent, const char* name) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    return &object.AddComponent<engine::ui::Text>();
}

class RewardedAdsTest : public shoptest::ShopTest {
  protected:
    RewardedAdsTest() {
        TW::TWServerConfigMgr::getInstance().registerConfigForVersionUpdateCheck("AdConfig", 0);
        // The mediator and the ads manager are process-wide state, so both are cleared before the
        // new network is put in place. A mediator left over from an earlier test would make the
        // next start fail as already initialized.
        TW::TWSDK::AdMgrInstance().Reset();
        AdsManager::ResetState();
        TW::PushNotif::GetInstance()->RegisterPushHandler();
        platform::LocalAdNetworkSettings settings;
        // One second on the engine clock. This is why tests call AdvanceTime(1.0) before they
        // expect an ad to be loaded.
        settings.loadDelayMs = 1000;
        settings.verificationUrl = server.baseUrl() + "/adRewardVerify";
        // Nanoseconds divided by 1,000,000 give milliseconds. Since the network reads the engine
        // clock, AdvanceTime(1.0) moves it by exactly the 1000 ms of the load delay, without real
        // waiting.
        settings.nowMilliseconds = [] { return engine::Time::clock().NowNanoseconds() / 1000000; };
        network = platform::LocalAdNetwork::Make(settings);
        TW::AdMgr::SetNetwork(network);
    }
    ~RewardedAdsTest() override {
        // Runs before the base fixture is torn down, so no mediator or manager of this test is
        // left for the next one to find.
        TW::TWSDK::AdMgrInstance().Reset();
        AdsManager::ResetState();
    }

    // The lobby's offer: its popup with the texts it fills, the lobby button, the manager.
    DailyAdsManager& StartOffer() {
        Load("lobbyScene");
        engine::GameObject::Create("MainThreadDispatcher").AddComponent<MainThreadDispatcher>();
        observer = &engine::GameObject::Create("GlobalObserver").AddComponent<GlobalObserver>();
        // One hour ahead in milliseconds, far enough that the countdown does not run out by
        // itself. Tests that need it at zero set the deadline to the current time.
        observer->dailyAdsRemainingTime = Globals::timeNow() + 3600000;
        auto& popupObject = engine::GameObject::CreateUI("DailyAdsPopUp", &Popups().gameObject());
        // The popup starts hidden, so a later IsViewVisible shows that the code under test opened
        // it.
        popupObject.SetActive(false);
        popup = &popupObject.AddComponent<DailyAdsPopUp>();
        popup->adsAmountCounter = TextOn(popupObject, "Counter");
        popup->totalEarnedAmount = TextOn(popupObject, "Earned");
        popup->timerText = TextOn(popupObject, "Timer");
        popup->collectButtonText = TextOn(popupObject, "Collect");
        popup->infotBtn = &engine::GameObject::CreateUI("Info", &popupObject);
        // The popup and its texts are wired up before the manager exists, so the manager finds
        // them from its first frame on.
        Popups().dailyAdsPopUp = popup;
        button = &engine::GameObject::CreateUI("AdsButton");
        auto& manager = engine::GameObject::Create("DailyAdsManager").AddComponent<DailyAdsManager>();
        manager.AdsButtonInLobby = button;
        // The manager starts up in this frame. Afterwards the first loads have been requested, or,
        // with the kill switch on, DailyAdsManager::instance is null and the lobby button is off.
        engine().Step();
        return manager;
    }

    // Lets the ad network's worker answer what is due, then runs frames until pred holds.
    bool Settle(const std::function<bool()>& pred) {
        // The order within a round matters: the network's worker finishes first, then the engine's
        // workers, and the frame then runs what they left for the main thread. The limit of 200
        // rounds turns a condition that never comes true into a false result instead of a hang.
        // The condition is first checked after one full round, even if it already held before.
        for (int round = 0; round < 200; ++round) {
            network->WaitIdle();
            engine().WaitForWorkers();
            engine().Step();
            if (pred()) return true;
        }
        return false;
    }

    // Reads the backend's stored profile and not the client's cached copy, so it shows what was
    // really granted. The player must be logged in, as both the login and the found record are
    // dereferenced unchecked. A key that is absent counts as 0.
    std::int64_t BackendAds(const char* key) {
        return backend.players().find(*login->pid)->profile["ads"].value(key, std::int64_t{0});
    }
    std::int64_t BackendCoins() {
        return backend.players().find(*login->pid)->profile["economy"].value("coins", std::int64_t{0});
    }

    // Shared with AdMgr. The test keeps its own reference to count load requests and read the
    // verifications sent.
    std::shared_ptr<platform::LocalAdNetwork> network;
    // This pointer and the two below are null until StartOffer and own nothing. The objects belong
    // to the scene, so a test that destroys one must not use its pointer afterwards.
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
    // The failed start above must not leave a half-made mediator that this call would hand out.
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
            // Both rounds use the same manager, so the second also checks the first: had Network2
            // left a mediator behind, Network3 would fail with the "already initialized" text
            // instead of its own.
            TW::TWSDK::AdMgrInstance().InitializeAdMediation(handler, c.type, nullptr, nullptr);
            // ADD_FAILURE notes the error and goes on to the next case, whereas FAIL would leave
            // the test at once.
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
    // Set after the login, which supplies the record, and before StartOffer, because the manager
    // decides in its first frame whether to offer ads.
    Globals::getCarromPlayerLoadResponse()->clientAdProperty->AdKillSwitch = 1;
    StartOffer();
    EXPECT_FALSE(button->activeSelf());
    EXPECT_EQ(DailyAdsManager::instance, nullptr);
    AdsManager* ads = AdsManager::getAdmInstance();
    ads->LoadRewardedAds(AdsManager::ADPLACEMENTID::LOBBY);
    ads->ShowRewardedAd(AdsManager::ADPLACEMENTID::LOBBY);
    EXPECT_FALSE(ads->IsRewardedAdLoaded(AdsManager::ADPLACEMENTID::LOBBY));
    // Counted at the network itself, so neither the start of the offer nor the explicit load and
    // show calls got that far.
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
    // The offer's start alone has asked for four ads. None is loaded yet, because the clock has
    // not moved through the 1000 ms load delay.
    EXPECT_EQ(network->loadRequests(), 4u);
    EXPECT_FALSE(ads->IsRewardedAdLoaded(AdsManager::ADPLACEMENTID::LOBBY));
    const std::int64_t coins = BackendCoins();

    // Watching before the ad arrived waits for it and shows it once loaded.
    offer.PlayRewardeAd();
    // The flag marks a show that is waiting for its load. It must be cleared again once the ad has
    // been shown, or a later load would start an ad nobody asked for.
    EXPECT_TRUE(AdsManager::isLateLoad);
    engine().AdvanceTime(1.0);
    ASSERT_TRUE(Settle([&] { return popup->adsAmountCounter->text == "1 / 5"; }));
    EXPECT_FALSE(AdsManager::isLateLoad);
    EXPECT_TRUE(popup->IsViewVisible());
    EXPECT_EQ(BackendAds("numberOfAdWatched"), 1);
    // One ad pays an equal share of the daily maximum: 1000 coins over a cap of 5 ads is 200
    // coins.
    EXPECT_EQ(BackendCoins(), coins + 1000 / 5);

    auto sent = network->verifications();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].userId, *login->pid);
    // The custom data is percent-encoded: %26 stands for an ampersand and %3D for an equals sign.
    // It therefore carries the placement Lobby and the ad's id, the same id the push names.
    EXPECT_EQ(sent[0].customData, "true%26PlacementId%3DLobby%26TWSDK_ADID%3Ddevelopment-rewarded-ad");
    // The push's re-login brought the grant: the fallback reload never runs.
    const std::size_t logins = Requests("/login");
    // Three seconds go well past the two-second fallback, so a reload still pending would show up
    // as one more login.
    engine().StepSeconds(3.0);
    EXPECT_EQ(Requests("/login"), logins);
    // A second push for the same ad is not a second reward.
    TW::PNForegroundMsgCls again;
    // Carries the id of the ad already rewarded. A push that was acted on would log in again, so
    // the unchanged login count below shows it was dropped.
    again.args = {{"Message", {{"Data", {{"pnType", "adReward"}, {"TWSDK_ADID", "development-rewarded-ad"}}}}}};
    TW::PushNotif::GetInstance()->DeliverMessage(again);
    engine().Step(3);
    EXPECT_EQ(Requests("/login"), logins);
    (void)reply;
}

TEST_F(RewardedAdsTest, WithheldPushFallsBackToOneReloadAfterTwoSeconds) {
    LogIn();
    // The backend still verifies and grants the ad but does not tell the client, which leaves the
    // timed reload as the only way for the grant to arrive.
    backend.adRewards().SetWithholdPush(true);
    DailyAdsManager& offer = StartOffer();
    ASSERT_NE(AdsManager::AdsManagerInstance, nullptr);
    engine().AdvanceTime(1.0);
    // Here the ad is loaded before the player asks for it, so the show starts at once and does not
    // go through the late-load path.
    ASSERT_TRUE(Settle([] { return AdsManager::GetInstance()->IsRewardedAdLoaded(AdsManager::ADPLACEMENTID::LOBBY); }));
    offer.PlayRewardeAd();
    ASSERT_TRUE(Settle([&] { return network->verifications().size() == 1; }));
    // Taken once the verification has gone out, so logins made up to then are not mistaken for the
    // fallback.
    const std::size_t logins = Requests("/login");
    // 1.5 s is still short of the two-second wait. The further 1.0 s below makes 2.5 s and takes
    // it past the limit.
    engine().StepSeconds(1.5);
    EXPECT_EQ(Requests("/login"), logins);
    engine().StepSeconds(1.0);
    ASSERT_TRUE(Settle([&] { return popup->adsAmountCounter->text == "1 / 5"; }));
    EXPECT_EQ(Requests("/login"), logins + 1);
    engine().StepSeconds(3.0);
    // The reload happens once and does not repeat: three more seconds add no login.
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
    // Earned is the watched share of the maximum in whole coins: 1 of 5 gives 200, and 2 of 3
    // gives 666 with the fraction dropped. At 25 of 25 the full 1,000 is reached and nothing is
    // left to collect.
    for (const Case& c :
         {Case{5, 1000, 1, "1 / 5", "200 / 1,000", true}, Case{3, 1000, 2, "2 / 3", "666 / 1,000", true},
          Case{25, 1000, 25, "25 / 25", "1,000 / 1,000", false}}) {
        auto response = Globals::getCarromPlayerLoadResponse();
        response->clientAdProperty->AdsCap = c.cap;
        response->clientAdProperty->maximumAdsReward = c.amount;
        Globals::getCarromPlayerProfile()->ads->numberOfAdWatched = c.watched;
        // Switched on before each case, so that the inactive button in the last one must come from
        // SetPopUpProperties and not from an earlier state.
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
    // Equal to the cap of 5, which already counts as reached. Only the client's cached profile is
    // changed; the backend is not involved.
    Globals::getCarromPlayerProfile()->ads->numberOfAdWatched = 5;
    engine().Step();
    offer.PlayRewardeAd();
    EXPECT_TRUE(popup->IsViewVisible());
    EXPECT_EQ(popup->adsAmountCounter->text, "5 / 5");
    EXPECT_FALSE(popup->isShowButtonActive);
    // No show is left waiting for a load, so no ad can start later behind the open popup.
    EXPECT_FALSE(AdsManager::isLateLoad);
}

TEST_F(RewardedAdsTest, CountdownAtZeroResetsThePeriodAtTheBackend) {
    LogIn();
    DailyAdsManager& offer = StartOffer();
    // Gives the backend a count other than zero, so the 0 read after the reset can only come from
    // the reset itself.
    backend.players().update(*login->pid,
                             [](devserver::BackendPlayer& p) { p.profile["ads"]["numberOfAdWatched"] = 4; });
    engine().Step();
    // The last digit is left open because frames have run since the deadline was set. With one
    // hour on the clock, anything from 59 : 50 to 59 : 59 fits.
    EXPECT_NE(popup->timerText->text.find("Resets in : 00 : 59 : 5"), std::string::npos);
    // A deadline equal to the current time counts as run out, and the next frames start the reset.
    observer->dailyAdsRemainingTime = Globals::timeNow();
    ASSERT_TRUE(Settle([&] { return offer.isDataResetDone; }));
    EXPECT_EQ(MethodCalls("resetPlayderAdsProperty"), 1u);
    EXPECT_EQ(BackendAds("numberOfAdWatched"), 0);
    // The new deadline is a full period from now. The period is in seconds and the deadline in
    // milliseconds, hence the factor of 1000.
    EXPECT_EQ(observer->dailyAdsRemainingTime, Globals::timeNow() + devserver::kDefaultAdsPeriodSeconds * 1000);
}

TEST_F(RewardedAdsTest, LeavingTheLobbyWhileTheResetRunsStillMovesTheDeadline) {
    LogIn();
    DailyAdsManager& offer = StartOffer();
    observer->dailyAdsRemainingTime = Globals::timeNow();
    // A single frame is enough to send the reset but not to complete it, which leaves the call
    // open while the lobby goes away.
    engine().Step();
    ASSERT_FALSE(offer.isDataResetDone) << "the reset call should be on its way";
    // The manager and its popup go while the call is still open. The code that handles the answer
    // may not touch either; the deadline it has to move lives in the observer, which stays.
    engine::GameObject::Destroy(&offer.gameObject());
    engine::GameObject::Destroy(&popup->gameObject());
    ASSERT_TRUE(engine().StepUntil([&] { return MethodCalls("resetPlayderAdsProperty") == 1; }));
    // The deadline was set to the current time, so a value more than an hour ahead can only come
    // from the finished reset.
    ASSERT_TRUE(engine().StepUntil([&] { return observer->dailyAdsRemainingTime > Globals::timeNow() + 3600000; }));
    EXPECT_EQ(DailyAdsManager::instance, nullptr);
}

TEST_F(RewardedAdsTest, OfflineAdCloseShowsTheRibbonAndReloadsNothing) {
    LogIn();
    StartOffer();
    const std::size_t loads = network->loadRequests();
    // Taken offline only after StartOffer, so the first loads are already in the count that is
    // compared below.
    TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::NotReachable;
    // Calls the close handler directly. No ad needs to be shown to test what happens after one.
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
    // The label counts the ads missing from the current pack. With 3 per pack, 4 watched is one
    // full pack and one more, so 2 are left; with 0 watched all 3 are. A pack size of 0 or below
    // acts like 1 and still asks for one ad, in the singular. Without an ad available the count
    // does not matter.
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
    // A subscription that ended one millisecond ago no longer counts, though the flag is still
    // set, so the tag falls back to the 3 packs held. With time left the tag is that time in
    // milliseconds.
    observer->voiceChatSubscriptionRemainingTime = Globals::timeNow() - 1;
    EXPECT_EQ(refill.GetCurrentVoiceWallet(), "3g");
    observer->voiceChatSubscriptionRemainingTime = Globals::timeNow() + 5000;
    EXPECT_EQ(refill.GetCurrentVoiceWallet(), "5000ms");
    // The last argument says that the game opened the popup by itself. It outranks both packs and
    // subscription: 5000 ms are still left here, yet the tag is "auto".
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
    // Hours are not turned into days and may grow to three digits. The extra 59,999 ms are cut
    // down to 59 seconds, not rounded up to a minute.
    EXPECT_EQ(DailyAdsManager::GetTimeFormated(100 * 3600 * 1000LL + 59999), "100 : 00 : 59");
    // The sign is dropped: 61 seconds past the deadline read as one minute and one second.
    EXPECT_EQ(DailyAdsManager::GetTimeFormated(-61000), "00 : 01 : 01");
}

// The mediator over a network whose ads stay on screen for 5 s: a second show is refused while one
// plays, and the refusal names whether it was the same ad.
TEST_F(RewardedAdsTest, AShowWhileAnAdIsOnScreenIsRefusedAsTheSameOrADifferentAd) {
    LogIn();
    platform::LocalAdNetworkSettings settings;
    settings.loadDelayMs = 1000;
    settings.showDurationMs = 5000;
    settings.nowMilliseconds = [] { return engine::Time::clock().NowNanoseconds() / 1000000; };
    auto slow = platform::LocalAdNetwork::Make(settings);
    // Replaces the fixture's network before the mediation is started. StartOffer is not called
    // here, so no mediator has been made yet.
    TW::AdMgr::SetNetwork(slow);
    auto handler = std::make_shared<Recorder>();
    const TW::AdConfig::Map noPlacements;
    auto mediator =
        TW::TWSDK::AdMgrInstance().InitializeAdMediation(handler, TW::AdMediatortype::Network1, nullptr, &noPlacements);
    ASSERT_NE(mediator, nullptr);
    TW::AdUnit first = std::make_shared<TW::AdUnitInfo>(TW::AdUnitIDType::Custom, "unit-a");
    TW::AdUnit second = std::make_shared<TW::AdUnitInfo>(TW::AdUnitIDType::Custom, "unit-b");
    mediator->LoadRewardedAd(first);
    mediator->LoadRewardedAd(second);
    engine().AdvanceTime(1.0);
    ASSERT_TRUE(slow->WaitIdle());
    ASSERT_TRUE(mediator->IsRewardedAdLoaded(first) && mediator->IsRewardedAdLoaded(second));

    mediator->ShowRewardedAd(first, {{"PlacementId", "Lobby"}}, "");
    // The opened callback comes from the worker, so the count below is only reliable once the
    // network is idle.
    ASSERT_TRUE(slow->WaitIdle());
    EXPECT_EQ(handler->opened(), 1);
    // The first unit's next ad arrives while its last one still plays.
    mediator->LoadRewardedAd(first);
    // One of the five seconds on screen has gone: enough for the new load to finish, while the
    // first ad still plays.
    engine().AdvanceTime(1.0);
    ASSERT_TRUE(slow->WaitIdle());
    ASSERT_TRUE(mediator->IsRewardedAdLoaded(first));
    // An ad for this unit is ready, so the refusal must be about the running ad and not about a
    // missing one.
    mediator->ShowRewardedAd(first, {{"PlacementId", "Lobby"}}, "");
    mediator->ShowRewardedAd(second, {{"PlacementId", "Lobby"}}, "");
    // Read without waiting for the worker: both refusals have to be reported by the time the show
    // calls return.
    auto refused = handler->refusals();
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].code, TW::TWAdErrorCode::SAME_AD_RUNNING);
    EXPECT_EQ(refused[0].message, "Same ad is already running");
    EXPECT_EQ(refused[1].code, TW::TWAdErrorCode::DIFFERENT_AD_RUNNING);
    EXPECT_EQ(refused[1].message, "Different ad is already running");
    EXPECT_TRUE(mediator->IsRewardedAdLoaded(second)) << "a refused show uses up no ad";

    // Once the ad has closed, the other one plays.
    engine().AdvanceTime(5.0);
    ASSERT_TRUE(slow->WaitIdle());
    mediator->ShowRewardedAd(second, {{"PlacementId", "Lobby"}}, "");
    ASSERT_TRUE(slow->WaitIdle());
    EXPECT_EQ(handler->opened(), 2);
    EXPECT_EQ(handler->refusals().size(), 2u);
}

TEST_F(RewardedAdsTest, TheLobbyMusicPlaysAgainWhenTheLobbyAdsRewardArrives) {
    LogIn();
    DailyAdsManager& offer = StartOffer();
    auto& audioObject = engine::GameObject::Create("AudioController");
    auto& audio = audioObject.AddComponent<AudioController>();
    auto& music = engine::GameObject::Create("LobbyBG", &audioObject).AddComponent<engine::AudioSource>();
    music.clip = engine::AudioClip::Create("lobbyBG", 60);
    music.loop = true;
    audio.lobbyBG = &music;
    engine().Step();
    // The ad's full screen took the sound.
    audio.stopLobbyBg();
    ASSERT_FALSE(audio.isLobbyBG());
    // Calls the close step directly, without a real ad, load or verification. It has to restart
    // the music and also open the offer's popup.
    offer.HandleAdsClose();
    EXPECT_TRUE(audio.isLobbyBG());
    EXPECT_TRUE(popup->IsViewVisible());
}

// The voice refill popup as the scenes lay it out, over the stand-in backend (2 ads or 10 gems a
// pack, 3 packs held, 50 gems).
class VoiceRefillTest : public RewardedAdsTest {
  protected:
    // Follows the controller's pointer unchecked, so the popup must have been laid out before this
    // is called. The same goes for Offer.
    static PopupVoicePackRefil& Refill() { return *PopupController::GetInstance()->popupVoicePackRefil; }
    static PopupGameScenePurchase& Offer() { return *PopupController::GetInstance()->popupGameScenePurchase; }
    // Looked up anew on each call, because a purchase replaces the whole record. A pointer kept
    // from earlier goes on showing the old values.
    static std::shared_ptr<VoiceChatClientData> Voice() {
        return Globals::getCarromPlayerLoadResponse()->voiceChatClientData;
    }
    // The lobby with its ad offer started and the laid-out refill popup, shown.
    void OpenInLobby() {
        StartOffer();
        // Comes after StartOffer, which loads the lobby scene, so that the popup is built under
        // that scene's controller.
        Popups().popupVoicePackRefil = &PopupVoicePackRefil::Build(&Popups().gameObject());
        Refill().SetStatsContext("room_card", SceneName::room_screen, false);
        Refill().ShowView();
        engine().Step();
    }
    void OpenInMatch() {
        StartStore();
        LoadGame(Gameplay::GAMEPLAY_TYPE::OFFLINE_BOT);
        // The last argument is true, unlike in the lobby: here the game opens the popup, not the
        // player.
        Refill().SetStatsContext("result", SceneName::game_result_screen, true);
        Refill().ShowView();
        engine().Step();
    }
    // Keeps the order in which the rows were recorded, so back() on the result is the latest one.
    std::vector<TW::StatsRow> RowsOf(const std::string& kingdom) {
        std::vector<TW::StatsRow> found;
        for (const auto& row : Rows())
            if (row.kingdom == kingdom) found.push_back(row);
        return found;
    }
    // Later matches overwrite earlier ones, so the last call of that method wins. With no match
    // the result is a null value, on which value() throws, so callers first check that the call
    // was made.
    nlohmann::json LastPayload(const std::string& method) {
        nlohmann::json payload;
        for (const auto& request : server.requests()) {
            if (request.path != "/methodCall") continue;
            // Parsing with exceptions off turns a malformed body into a discarded value, which the
            // is_object check then skips.
            auto body = nlohmann::json::parse(request.body, nullptr, false);
            if (body.is_object() && body.value("method", "") == method)
                payload = body.value("payload", nlohmann::json());
        }
        return payload;
    }
};

TEST_F(VoiceRefillTest, GemsBuyAPackAtTheBackendWhoseVoiceRecordReplacesTheCachedOne) {
    LogIn();
    OpenInLobby();
    ASSERT_EQ(Refill().gemButtonText->text, "Spend 10 Gems");
    // Holding the old record keeps its memory in use, so the new one cannot land at the same
    // address and the comparison of pointers is meaningful.
    auto before = Voice();
    Refill().gemButton->onClick.Invoke();
    ASSERT_TRUE(engine().StepUntil([&] { return !Refill().IsViewVisible(); }));
    EXPECT_EQ(MethodCalls("purchaseVoicePackWithGem"), 1u);
    const nlohmann::json payload = LastPayload("purchaseVoicePackWithGem");
    EXPECT_EQ(payload.value("modeId", ""), gameScene::modeId) << payload.dump();
    EXPECT_EQ(payload.value("roomTypeId", ""), gameScene::roomTypeId) << payload.dump();
    EXPECT_NE(Voice(), before);
    // Three packs held and one bought. The lobby's own label must follow without reopening the
    // lobby.
    EXPECT_EQ(Voice()->numberOfActiveVoicePack, 4);
    EXPECT_EQ(LobbyMainHUD::instance->voicePackInfo->voicePackText->text, "4");
}

TEST_F(VoiceRefillTest, AGemPurchaseTheBackendRefusesKeepsThePopupAndTheCachedRecord) {
    LogIn();
    OpenInLobby();
    // The client still believes in gems the backend no longer has.
    backend.players().update(*login->pid, [](devserver::BackendPlayer& p) { p.profile["economy"]["gems"] = 5; });
    auto before = Voice();
    auto purchase = Refill().BuyVoicePackWithGemButtonPressed();
    // Waits for the purchase itself to end. The popup stays open on a refusal, so its closing
    // cannot serve as the signal.
    ASSERT_TRUE(engine().StepUntil([&] { return purchase.IsCompleted(); }));
    EXPECT_EQ(MethodCalls("purchaseVoicePackWithGem"), 1u);
    EXPECT_TRUE(Refill().IsViewVisible());
    EXPECT_EQ(Voice(), before);
    EXPECT_EQ(Voice()->numberOfActiveVoicePack, 3);
}

TEST_F(VoiceRefillTest, TooFewGemsInTheLobbyOpenTheGemSectionWithoutAskingTheBackend) {
    LogIn();
    // Set before the popup opens. The client knows it has 5 of the 10 gems needed and so turns to
    // the shop without a call.
    SetBalance("gems", 5);
    OpenInLobby();
    Refill().gemButton->onClick.Invoke();
    engine().Step(3);
    EXPECT_EQ(MethodCalls("purchaseVoicePackWithGem"), 0u);
    EXPECT_FALSE(Refill().IsViewVisible());
    EXPECT_EQ(Nav().state, LobbyBottomHUD::CURRENT_STATE::LOBBY_SHOP);
    EXPECT_EQ(ShopUiManager::GetInstance()->currentTab, ShopUiManager::SHOP_SELECTED_TAB::GEM_TAB);
}

TEST_F(VoiceRefillTest, InTheLobbyTheStoreButtonOpensTheVoiceSection) {
    LogIn();
    OpenInLobby();
    Refill().storeButton->onClick.Invoke();
    engine().Step();
    EXPECT_FALSE(Refill().IsViewVisible());
    EXPECT_EQ(Nav().state, LobbyBottomHUD::CURRENT_STATE::LOBBY_SHOP);
    EXPECT_EQ(ShopUiManager::GetInstance()->currentTab, ShopUiManager::SHOP_SELECTED_TAB::VOICE_PACK_TAB);
}

TEST_F(VoiceRefillTest, InAMatchGemsShortAndTheStoreButtonOfferTheirSpotlightPacksOverTheOpenPopup) {
    LogIn();
    SetBalance("gems", 5);
    OpenInMatch();
    Refill().gemButton->onClick.Invoke();
    engine().Step();
    EXPECT_EQ(MethodCalls("purchaseVoicePackWithGem"), 0u);
    ASSERT_TRUE(Offer().IsViewVisible());
    EXPECT_EQ(Offer().titleText->text, "Gem Pack");
    EXPECT_EQ(Offer().msgText->text, "Purchase Gem Pack");
    EXPECT_EQ(Offer().packId, "brinzel.dev.gems.100");
    EXPECT_TRUE(Refill().IsViewVisible());
    ASSERT_EQ(RowsOf("vc_purchase_confirm_rematch_gems").size(), 1u);
    EXPECT_EQ(RowsOf("vc_purchase_confirm_rematch_gems")[0].family, "show");
    EXPECT_EQ(RowsOf("vc_purchase_confirm_rematch_gems")[0].genus, "gameplay_screen");
    // Closed so that the checks below see the offer opened by the store button and not this one
    // left open.
    Offer().HideView();

    struct Case {
        const char* pack;
        const char* message;
    };
    auto packs = Globals::getCarromPlayerLoadResponse()->spotLightShopPacks;
    for (const Case& c : {Case{"brinzel.dev.voice.days.7", "Purchase unlimited voice packs for 7 days"},
                          Case{"brinzel.dev.voice.games.5", "Purchase unlimited voice packs for 5 games"}}) {
        // The spotlight pack is changed in the cached response and takes effect on the next press.
        // Title and message follow from the chosen pack: 7 days in the first case, 5 games in the
        // second.
        packs->gPlaySpotlightPackOfVoiceChat = c.pack;
        Refill().storeButton->onClick.Invoke();
        engine().Step();
        ASSERT_TRUE(Offer().IsViewVisible()) << c.pack;
        EXPECT_EQ(Offer().titleText->text, "Voice Pack");
        EXPECT_EQ(Offer().msgText->text, c.message);
        EXPECT_EQ(Offer().packId, c.pack);
        EXPECT_TRUE(Refill().IsViewVisible()) << "the refill stays under the offer";
        Offer().HideView();
    }
    // A pack the catalogue does not sell offers nothing.
    packs->gPlaySpotlightPackOfVoiceChat = "brinzel.dev.voice.unknown";
    Refill().storeButton->onClick.Invoke();
    engine().Step();
    EXPECT_FALSE(Offer().IsViewVisible());
}

TEST_F(VoiceRefillTest, TheAdButtonShowsTheLoadedVoiceAdElseLooksAgainAndOfflineChangesNothing) {
    LogIn();
    OpenInLobby();
    EXPECT_EQ(Refill().adButtonText->text, "Ad Unavailable");

    // No ad yet: the press looks again, and the label follows once the ad arrives.
    Refill().adButton->onClick.Invoke();
    EXPECT_TRUE(Refill().IsViewVisible());
    EXPECT_EQ(Refill().adButtonText->text, "Ad Unavailable");
    engine().AdvanceTime(1.0);
    // Two ads make a pack here and the label asks for both, so none has been counted yet.
    ASSERT_TRUE(Settle([&] { return Refill().adButtonText->text == "Watch 2 Ads"; }));

    TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::NotReachable;
    Refill().adButton->onClick.Invoke();
    EXPECT_TRUE(RibbonText::instance->gameObject().activeSelf());
    EXPECT_TRUE(Refill().IsViewVisible());
    // Lets the worker finish first, so that an ad wrongly started offline would already show up in
    // the verifications.
    network->WaitIdle();
    EXPECT_TRUE(network->verifications().empty());

    TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    Refill().adButton->onClick.Invoke();
    // The popup closes with the press itself, before the ad has been verified.
    EXPECT_FALSE(Refill().IsViewVisible());
    ASSERT_TRUE(Settle([&] { return network->verifications().size() == 1; }));
    EXPECT_EQ(network->verifications()[0].customData,
              "true%26PlacementId%3Dvoicechat_talktime%26TWSDK_ADID%3Ddevelopment-voice-ad");
}

TEST_F(VoiceRefillTest, ButtonAndHideRowsCarryTheOpenersContextAndTheWalletTag) {
    LogIn();
    OpenInLobby();
    // Offline, so that no press leaves the lobby or the popup.
    TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::NotReachable;
    Refill().AdButtonPressed();
    Refill().BuyVoicePackWithGemButtonPressed();
    TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    Refill().CrossButtonPressed();
    // The rows name the room as mode and room type joined by an underscore.
    const std::string room = gameScene::modeId + "_" + gameScene::roomTypeId;
    for (const char* kingdom : {"ads", "gems", "cross"}) {
        auto rows = RowsOf(kingdom);
        ASSERT_EQ(rows.size(), 1u) << kingdom;
        EXPECT_EQ(rows[0].counter, "button");
        EXPECT_EQ(rows[0].phylum, "room_card");
        EXPECT_EQ(rows[0].classs, room);
        EXPECT_EQ(rows[0].family, "vc_refill_popup_room_screen");
        // Three packs are held and the player opened the popup, so the tag is the number of packs.
        EXPECT_EQ(rows[0].genus, "3g");
    }
    auto hidden = RowsOf("vc_refill");
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0].family, "hide_room_screen");

    // Opened by the game: tagged "auto" until hidden, and the hide row already by the wallet.
    Refill().SetStatsContext("room_card", SceneName::room_screen, true);
    Refill().ShowView();
    Refill().CrossButtonPressed();
    // The press is recorded before the popup hides, while the automatic mark still holds. Hiding
    // clears the mark before it writes its own row, which therefore carries the wallet again.
    EXPECT_EQ(RowsOf("cross").back().genus, "auto");
    EXPECT_EQ(RowsOf("vc_refill").back().genus, "3g");
    EXPECT_FALSE(Refill().isTriggeredAuto);
}

}  // namespace
