// The lobby's chest slots, headless, against the stand-in backend and game server in-process on
// the engine's manual clock: a match end granting a chest into its slot, the unlock and its
// countdown, the gem unlock of a second chest while the first unlocks (opened by the automatic
// tap), the trainer chest's restricted taps, the popup's prices, ad labels and the per-chest ad
// limit, and the popup going when the chest unlocks. The lobby's refresh is stood in for by a
// Login listener that rebuilds the slots on the main thread, as the lobby scene's does.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "economy/AdsManager.h"
#include "economy/Chest.h"
#include "economy/ChestRewardManager.h"
#include "economy/ClientChestManager.h"
#include "economy/EquipmentManager.h"
#include "economy/PopupChestUnlock.h"
#include "economy/PopupInsufficientCoinOrGem.h"
#include "engine/GameObject.h"
#include "engine/MainThread.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "frame/MainThreadDispatcher.h"
#include "lobby/PopupController.h"
#include "lobby/RibbonText.h"
#include "platform/device/AdNetwork.h"
#include "sdk/AdMgr.h"
#include "sdk/PushNotif.h"
#include "sdk/TWObservable.h"
#include "sdk/TWServerConfigMgr.h"
#include "tests/economy/ChestTestSupport.h"
#include "tools/devserver/GameServer.h"

namespace {

using nlohmann::json;

constexpr std::int64_t kMinute = 60 * 1000;

class ChestSlotsTest : public chesttest::ChestFixture {
  protected:
    ChestSlotsTest() : game(server, backend.players()) {
        auto& canvas = engine::GameObject::CreateUI("Canvas");
        ads = &engine::GameObject::Create("AdsManager").AddComponent<AdsManager>();
        manager = &ClientChestManager::Build(canvas, canvas);
        popup = manager->popupChestUnlock;
        ClientChestManager::trainerChestOpened = false;
        TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
        ConfigManager::Init();
        TW::UserManager::AddListener(lobbyRefresh);
        engine().Step();
    }
    ~ChestSlotsTest() override {
        TW::UserManager::RemoveListener(lobbyRefresh);
        ClientChestManager::trainerChestOpened = false;
    }

    // A reply reached the Login listeners: the lobby rebuilds its view on the main thread.
    TW::TWListener lobbyRefresh{[](const std::any&) {
        engine::PostToMainThread([] {
            if (ClientChestManager::instance) ClientChestManager::instance->UpdateView();
        });
    }};

    // As the login scene does, the reply's game data is the cached one.
    void GuestLogin() {
        ChestFixture::GuestLogin();
        Globals::setCarromPlayerLoadResponse(
            TW::TWSDK::GetUserMgr()->GetPlayerLoadReponseObject<CarromPlayerLoadResponse>());
    }
    void Refresh() {
        Reload();
        manager->UpdateView();
    }
    Chest* View(const std::string& id) { return manager->GetChest(id); }
    bool Settle(const std::function<bool()>& until) { return engine().StepUntil(until); }
    void Press(engine::ui::Button* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->gameObject().activeInHierarchy());
        button->onClick.Invoke();
    }
    // The guest and a second player seated in a started room of mode 2; the room id.
    std::string StartRoomWith(const std::string& other) {
        auto join = [&](std::uint64_t connection, const std::string& who) {
            json frame = {{"type", "CJoinRoomMg"},
                          {"src", "C"},
                          {"gameId", "brinzel"},
                          {"srcPid", who},
                          {"seq", 1},
                          {"betAmt", 100},
                          {"modeId", "2"},
                          {"roomCode", "default"},
                          {"roomJoinSpec", ""},
                          {"rematchRoomId", nullptr},
                          {"labels", json::object()}};
            EXPECT_TRUE(game.receive(connection, frame.dump()));
        };
        join(game.attach(pid), pid);
        join(game.attach(other), other);
        return game.roomOf(pid);
    }

    devserver::GameServer game;
    AdsManager* ads = nullptr;
    ClientChestManager* manager = nullptr;
    PopupChestUnlock* popup = nullptr;
};

TEST_F(ChestSlotsTest, AMatchEndGrantsAChestIntoItsSlotAndItsUnlockCountsDown) {
    GuestLogin();
    auto other = backend.players().loadOrCreate("other-device", "", "0", json::object()).first;
    const std::string room = StartRoomWith(other.pid);
    ASSERT_FALSE(room.empty());
    game.endGame(room, pid);
    Refresh();

    ASSERT_EQ(manager->instantiatedChests.size(), 1u);
    const std::string id = manager->instantiatedChests.begin()->first;
    Chest* chest = View(id);
    EXPECT_EQ(chest->gameObject().parent(), manager->chestSlots[0]);
    EXPECT_EQ(chest->chestType(), "SILVER");
    EXPECT_EQ(chest->chestState, ChestState::CLOSED);
    EXPECT_EQ(chest->LockedText->text, "Unlock : 3h");
    EXPECT_TRUE(other.profile.value("chests", json::object()).empty());  // the loser got none

    chest->Click();
    ASSERT_TRUE(popup->IsViewVisible());
    EXPECT_EQ(popup->chestNameTxt->text, "Silver Chest");
    EXPECT_EQ(popup->chestCoinAmountTxt->text.empty(), false);
    EXPECT_TRUE(popup->gemButton->gameObject().activeSelf());
    EXPECT_EQ(popup->gemButtonAmountText->text, "18");  // 3 h at 10 min a gem
    EXPECT_EQ(popup->unlockButtonTimeText->text, "3h ");
    EXPECT_FALSE(popup->rewardedAdsButton->gameObject().activeSelf());

    Press(popup->unlockButton);
    ASSERT_TRUE(Settle([&] { return View(id) && View(id)->chestState == ChestState::UNLOCKING; }));
    EXPECT_EQ(Requests("/unlockChest"), 1u);
    EXPECT_TRUE(popup->IsViewVisible());  // refilled in its unlocking layout
    EXPECT_EQ(popup->currentChestState, ChestState::UNLOCKING);
    EXPECT_FALSE(popup->unlockButton->gameObject().activeSelf());
    EXPECT_EQ(popup->rewardedAdsText->text, "Ad Unavilable");  // ads are off

    engine().Step(2);
    EXPECT_EQ(View(id)->timeText->text, "2h:59m");
    EXPECT_EQ(popup->unlockingTimeText->text, "Unlocking in 2h:59m");
    AdvanceMs(3 * 60 * kMinute - 90 * 1000);
    engine().Step();
    EXPECT_EQ(View(id)->timeText->text, "1m:29s");
    AdvanceMs(60 * 1000);
    engine().Step();
    EXPECT_EQ(View(id)->timeText->text, "29s");
}

TEST_F(ChestSlotsTest, ASecondChestIsGemUnlockedInParallelAndOpenedByTheAutomaticTap) {
    GuestLogin();
    ads->adsKillSwitch = 0;
    const std::string first = Grant("WOOD");
    const std::string second = Grant("SILVER");
    manager->UpdateView();
    manager->UnlockChest(first);
    ASSERT_TRUE(Settle([&] { return View(first) && View(first)->chestState == ChestState::UNLOCKING; }));
    popup->HideView();

    View(second)->Click();
    ASSERT_TRUE(popup->IsViewVisible());
    EXPECT_TRUE(popup->gemButton->gameObject().activeSelf());
    EXPECT_FALSE(popup->unlockButton->gameObject().activeSelf());
    EXPECT_EQ(popup->rewardedAdsText->text, "Another chest unlocking");
    const std::int64_t gemsBefore = Stored()["economy"]["gems"];

    Press(popup->gemButton);
    EXPECT_FALSE(popup->IsViewVisible());
    ASSERT_TRUE(Settle([&] { return Requests("/openChest") == 1; }));
    const auto calls = server.requests();
    auto gemCall = std::find_if(calls.begin(), calls.end(), [](const auto& r) {
        return r.path == "/methodCall" && r.body.find("unlockChestWithGem") != std::string::npos;
    });
    ASSERT_NE(gemCall, calls.end());
    EXPECT_NE(gemCall->body.find("parallelUnlock"), std::string::npos);
    EXPECT_EQ(Stored()["economy"]["gems"], gemsBefore - 18);

    auto* opening = ChestRewardManager::GetInstance();
    ASSERT_TRUE(Settle([&] { return opening->gameObject().activeInHierarchy() && opening->playerChest; }));
    EXPECT_EQ(opening->chestType, "SILVER");
    EXPECT_EQ(View(second), nullptr);  // opened: its view goes and is never shown again
    EXPECT_NE(std::find(manager->openedChestIDs.begin(), manager->openedChestIDs.end(), second),
              manager->openedChestIDs.end());
    // Mode 2's first room: 250 coins, one common and one rare card.
    EXPECT_EQ(opening->CardCount(), 3);
    for (int tap = 0; tap < 5; ++tap) opening->Tap();
    ASSERT_TRUE(Settle([&] { return !opening->gameObject().activeInHierarchy(); }));
    ASSERT_TRUE(Settle([&] { return Globals::GetUserCoins() == 5000 + 250; }));
    EXPECT_EQ(TW::EquipmentManager::Get().GetPlayerEquipmentIfPresent("Comet")->fragments, 10 + 5);
}

// A busy device's frames are longer than the 0.1 s before the automatic tap: the tap may come in
// the frame that rebuilds the slots from the reply, when the rebuilt view has not yet seen its
// deadline pass. It still opens the chest instead of showing its popup again.
TEST_F(ChestSlotsTest, AGemUnlockOpensTheChestAlsoWhenAFrameOutlastsTheTapDelay) {
    GuestLogin();
    const std::string id = Grant("WOOD");
    manager->UpdateView();
    View(id)->Click();
    ASSERT_TRUE(popup->IsViewVisible());
    Press(popup->gemButton);
    for (int frame = 0; frame < 40 && Requests("/openChest") == 0; ++frame) {
        engine().WaitForWorkers();
        engine().StepWith(0.25);
    }
    EXPECT_EQ(Requests("/openChest"), 1u);
    EXPECT_FALSE(popup->IsViewVisible());
}

TEST_F(ChestSlotsTest, WhileTheTrainerChestIsHeldOnlyItReactsToTaps) {
    GuestLogin();
    const std::string trainer = Grant("PROGRESSION");
    const std::string wood = Grant("WOOD");
    manager->UpdateView();
    EXPECT_TRUE(View(trainer)->canClick);
    EXPECT_FALSE(View(wood)->canClick);
    View(wood)->Click();
    EXPECT_FALSE(popup->IsViewVisible());

    View(trainer)->Click();  // closed: the unlock starts without a popup
    ASSERT_TRUE(Settle([&] { return Requests("/unlockChest") == 1; }));
    ASSERT_TRUE(Settle([&] { return View(trainer)->chestState == ChestState::UNLOCKING; }));
    EXPECT_FALSE(popup->IsViewVisible());
    EXPECT_FALSE(View(trainer)->arrowHolder->activeSelf());
    View(trainer)->Click();  // unlocking: nothing
    EXPECT_FALSE(popup->IsViewVisible());

    AdvanceMs(10 * 1000 + 1);
    ASSERT_TRUE(Settle([&] { return View(trainer) && View(trainer)->chestState == ChestState::UNLOCKED; }));
    View(trainer)->Click();
    ASSERT_TRUE(Settle([&] { return Requests("/openChest") == 1 && ClientChestManager::trainerChestOpened; }));
    ASSERT_TRUE(Settle([&] { return View(wood) != nullptr; }));
    EXPECT_TRUE(View(wood)->canClick);
    View(wood)->Click();
    EXPECT_TRUE(popup->IsViewVisible());
}

TEST_F(ChestSlotsTest, TheGemPriceIsOnePerStartedTimeUnitAndNoneWithoutOne) {
    GuestLogin();
    auto& values = *Globals::carromPlayerLoadResponse->premiumCurrencyConversionValues;
    ASSERT_EQ(values.perGemTimeValue, 10 * kMinute);
    struct Case {
        std::int64_t remaining;
        std::int32_t gems;
    };
    for (const Case c : {Case{1, 1}, Case{10 * kMinute, 1}, Case{10 * kMinute + 1, 2}, Case{30 * kMinute, 3},
                         Case{30 * kMinute + 1, 4}}) {
        SCOPED_TRACE(c.remaining);
        EXPECT_EQ(manager->GetGemValueFromRemainingTime(c.remaining), c.gems);
    }

    // Without a time per gem the offer has no price and sends nothing.
    values.perGemTimeValue = 0;
    EXPECT_EQ(manager->GetGemValueFromRemainingTime(30 * kMinute), 0);
    EXPECT_GE(Lines("No gem price for chests"), 1u);
    const std::string id = Grant("WOOD");
    manager->UpdateView();
    Globals::carromPlayerLoadResponse->premiumCurrencyConversionValues->perGemTimeValue = 0;
    View(id)->Click();
    EXPECT_EQ(popup->gemButtonAmountText->text, "");
    Press(popup->gemButton);
    engine().Step(3);
    EXPECT_EQ(MethodCalls("unlockChestWithGem"), 0u);
}

TEST_F(ChestSlotsTest, TooFewGemsShowTheShortageInsteadOfCallingTheBackend) {
    auto& object = engine::GameObject::CreateUI("PopupController");
    auto& popups = object.AddComponent<PopupController>();
    popups.popupInsufficientCoinOrGem = &PopupInsufficientCoinOrGem::Build(&object);
    engine().Step();
    GuestLogin();
    const std::string id = Grant("GOLD");  // 8 h: 48 gems, the guest has 50
    backend.players().update(pid, [](devserver::BackendPlayer& p) { p.profile["economy"]["gems"] = 40; });
    Refresh();
    View(id)->Click();
    Press(popup->gemButton);
    engine().Step(2);
    EXPECT_FALSE(popup->IsViewVisible());
    EXPECT_TRUE(popups.popupInsufficientCoinOrGem->IsViewVisible());
    EXPECT_EQ(MethodCalls("unlockChestWithGem"), 0u);
}

TEST_F(ChestSlotsTest, TheAdOfferFollowsTheSkipTimeAndThePerChestLimit) {
    GuestLogin();
    ads->adsKillSwitch = 0;
    ASSERT_EQ(Globals::carromPlayerLoadResponse->premiumCurrencyConversionValues->chestAdSkipTime, 30 * kMinute);
    const std::string id = Grant("WOOD");  // no per-chest limit for wooden chests in the packaged table
    manager->UpdateView();
    auto record = TW::ChestManager::Get().getChests()->at(id);
    View(id)->Click();
    struct Case {
        std::int64_t remaining;
        const char* label;
    };
    for (const Case c : {Case{20 * kMinute, "Unlock now"}, Case{45 * kMinute, "Skip 30m "}}) {
        popup->HandleAdsButton(c.remaining, record);
        EXPECT_EQ(popup->rewardedAdsText->text, c.label);
    }
    popup->HideView();

    // A silver chest's offer ends 10 min above the skip time.
    const std::string silver = Grant("SILVER", "2", 1);
    manager->UpdateView();
    backend.players().update(pid, [&](devserver::BackendPlayer& p) {
        p.profile["chests"][silver]["unlocksAt"] = engine::Time::UtcNowMilliseconds() + 41 * kMinute;
    });
    Refresh();
    View(silver)->Click();
    ASSERT_EQ(popup->currentChestState, ChestState::UNLOCKING);
    engine().Step();
    EXPECT_EQ(popup->rewardedAdsText->text, "Ad Unavilable");  // no ad loaded, above the limit
    AdvanceMs(2 * kMinute);
    engine().Step();
    EXPECT_EQ(popup->rewardedAdsText->text, "Ad limit over");
    EXPECT_TRUE(popup->adMaxTimeLimitReached);
}

TEST_F(ChestSlotsTest, ThePopupGoesWhenTheChestFinishesUnlocking) {
    GuestLogin();
    const std::string id = Grant("WOOD");
    manager->UpdateView();
    manager->UnlockChest(id);
    ASSERT_TRUE(Settle([&] { return popup->IsViewVisible() && popup->currentChestState == ChestState::UNLOCKING; }));
    AdvanceMs(15 * kMinute);
    engine().Step();
    EXPECT_FALSE(popup->IsViewVisible());
}

}  // namespace

// The rewarded-ad unlock as a game method: an unlocking chest loses the ad's skip time, a closed one
// starts unlocking with it taken off, and the lobby's rebuild from the reply counts down from there.
TEST_F(ChestSlotsTest, ARewardedAdUnlockTakesTheSkipTimeOffAnUnlockingChestAndStartsAClosedOne) {
    GuestLogin();
    const std::int64_t skip = 30 * kMinute;  // the stand-in's chestAdSkipTime
    const std::int64_t bake = 3 * 60 * kMinute;
    struct Case {
        bool started;
        const char* useCase;
    };
    for (const Case c : {Case{true, "reduceTime"}, Case{false, "forceUnlock"}}) {
        SCOPED_TRACE(c.useCase);
        backend.players().update(pid, [](devserver::BackendPlayer& p) { p.profile["chests"] = json::object(); });
        Refresh();
        const std::string id = Grant("SILVER");
        manager->UpdateView();
        std::int64_t before = 0;
        if (c.started) {
            manager->UnlockChest(id);
            ASSERT_TRUE(Settle([&] { return View(id) && View(id)->chestState == ChestState::UNLOCKING; }));
            popup->HideView();
            AdvanceMs(10 * kMinute);
            before = Stored()["chests"][id]["unlocksAt"];
        }
        const std::int64_t calledAt = engine::Time::UtcNowMilliseconds();
        const std::size_t calls = MethodCalls("unlockChestWithRewardAd");
        auto task = manager->ReduceChestTimeUsingRewardedAd(id);
        ASSERT_TRUE(Settle([&] { return task.IsCompleted(); }));
        ASSERT_EQ(MethodCalls("unlockChestWithRewardAd"), calls + 1);
        const auto sent = server.requests().back();
        EXPECT_NE(sent.body.find(std::string("\"useCase\":\"") + c.useCase + "\""), std::string::npos) << sent.body;
        EXPECT_NE(sent.body.find("\"chestId\":\"" + id + "\""), std::string::npos) << sent.body;

        const std::int64_t after = Stored()["chests"][id]["unlocksAt"];
        if (c.started)
            EXPECT_EQ(after, before - skip);
        else
            EXPECT_NEAR(static_cast<double>(after), static_cast<double>(calledAt + bake - skip), 1000.0);
        ASSERT_TRUE(Settle([&] { return View(id) && View(id)->chestState == ChestState::UNLOCKING; }));
        EXPECT_NEAR(static_cast<double>(manager->GetChestsUnlockRemainingTime(id)),
                    static_cast<double>(after - engine::Time::UtcNowMilliseconds()), 1000.0);
    }
    EXPECT_EQ(Stored()["ads"]["numberOfChestRewardAdWatched"], 2);
}

// The laid-out control's action unlocks the chest the popup shows, and only that one; offline nothing
// is sent; a call the backend refuses (no chest in the popup, a chest unlocked already) changes
// nothing.
TEST_F(ChestSlotsTest, HandleChestRewardUnlocksThePopupsChestAndARefusalChangesNothing) {
    auto& ribbonCanvas = engine::GameObject::CreateUI("RibbonCanvas");
    RibbonText::Build(&ribbonCanvas);
    GuestLogin();
    const std::string first = Grant("WOOD");
    const std::string second = Grant("SILVER");
    manager->UpdateView();

    manager->HandleChestReward();  // no chest in the popup yet
    const std::string refused = "calling userCallMethods unlockChestWithRewardAd";
    ASSERT_TRUE(Settle([&] { return Lines(refused) == 1; }));
    EXPECT_FALSE(Stored()["chests"][first].contains("unlocksAt"));
    EXPECT_FALSE(Stored()["chests"][second].contains("unlocksAt"));

    View(second)->Click();
    ASSERT_EQ(manager->GetCurrentPopupChestId(), second);
    TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::NotReachable;
    manager->HandleChestReward();
    engine().Step(3);
    EXPECT_EQ(MethodCalls("unlockChestWithRewardAd"), 1u);
    EXPECT_EQ(Lines("Show Ribbon - No Internet"), 1u);

    TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    manager->HandleChestReward();
    ASSERT_TRUE(Settle([&] { return MethodCalls("unlockChestWithRewardAd") == 2; }));
    ASSERT_TRUE(Settle([&] { return Stored()["chests"][second].contains("unlocksAt"); }));
    EXPECT_FALSE(Stored()["chests"][first].contains("unlocksAt"));
    EXPECT_EQ(Stored()["ads"]["numberOfChestRewardAdWatched"], 1);

    backend.players().update(pid, [&](devserver::BackendPlayer& p) {
        p.profile["chests"][second]["unlocksAt"] = engine::Time::UtcNowMilliseconds() - 1;
    });
    Refresh();
    const json chests = Stored()["chests"];
    auto task = manager->ReduceChestTimeUsingRewardedAd(second);
    ASSERT_TRUE(Settle([&] { return task.IsCompleted(); }));
    EXPECT_EQ(Lines(refused), 2u);
    EXPECT_EQ(Stored()["chests"], chests);
    EXPECT_EQ(Stored()["ads"]["numberOfChestRewardAdWatched"], 1);
}

// The popup's own ad offer over the ad mediation and the local ad network (engine clock,
// worker-thread callbacks) with the stand-in's ad verification.
class ChestAdTest : public ChestSlotsTest {
  protected:
    ChestAdTest() {
        TW::TWServerConfigMgr::getInstance().registerConfigForVersionUpdateCheck("AdConfig", 0);
        TW::TWSDK::AdMgrInstance().Reset();
        AdsManager::ResetState();
        TW::PushNotif::GetInstance()->RegisterPushHandler();
        engine::GameObject::Create("MainThreadDispatcher").AddComponent<MainThreadDispatcher>();
        platform::LocalAdNetworkSettings settings;
        settings.loadDelayMs = 1000;
        settings.verificationUrl = server.baseUrl() + "/adRewardVerify";
        settings.nowMilliseconds = [] { return engine::Time::clock().NowNanoseconds() / 1000000; };
        network = platform::LocalAdNetwork::Make(settings);
        TW::AdMgr::SetNetwork(network);
    }
    ~ChestAdTest() override {
        TW::TWSDK::AdMgrInstance().Reset();
        AdsManager::ResetState();
    }

    // Lets the ad network's worker answer what is due, then runs frames until pred holds.
    bool SettleAds(const std::function<bool()>& pred) {
        for (int round = 0; round < 200; ++round) {
            network->WaitIdle();
            engine().WaitForWorkers();
            engine().Step();
            if (pred()) return true;
        }
        return false;
    }

    std::shared_ptr<platform::LocalAdNetwork> network;
};

// A watched chest ad takes the skip time off the popup's chest through the backend's verification;
// the grant refills the popup for the shorter time (its countdown and gem price). The rewarded-ad game method is not
// part of this path.
TEST_F(ChestAdTest, TheWatchedAdOfThePopupTakesTheSkipTimeOffThroughTheVerification) {
    GuestLogin();
    ads->Init();
    ASSERT_NE(AdsManager::AdsManagerInstance, nullptr);
    engine().AdvanceTime(1.0);
    ASSERT_TRUE(SettleAds([&] { return ads->IsRewardedAdLoaded(AdsManager::ADPLACEMENTID::CHEST); }));
    const std::string id = Grant("SILVER");
    manager->UpdateView();
    manager->UnlockChest(id);
    ASSERT_TRUE(SettleAds([&] { return popup->IsViewVisible() && popup->currentChestState == ChestState::UNLOCKING; }));
    EXPECT_EQ(popup->rewardedAdsText->text, "Skip 30m ");
    EXPECT_EQ(popup->gemButtonAmountText->text, "18");
    const std::int64_t before = Stored()["chests"][id]["unlocksAt"];

    Press(popup->rewardedAdsButton);
    ASSERT_TRUE(SettleAds([&] { return Stored()["chests"][id]["unlocksAt"] == before - 30 * kMinute; }));
    ASSERT_TRUE(SettleAds([&] { return popup->unlockingTimeText->text == "Unlocking in 2h:29m"; }))
        << popup->unlockingTimeText->text;
    // Refilled for the time left: its gem price follows.
    ASSERT_TRUE(SettleAds([&] { return popup->gemButtonAmountText->text == "15"; }))
        << popup->gemButtonAmountText->text;
    EXPECT_TRUE(popup->IsViewVisible());
    EXPECT_EQ(Stored()["ads"]["numberOfChestRewardAdWatched"], 1);
    const auto sent = network->verifications();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].customData.find("PlacementId%3DChest%26ChestId%3D" + id), std::string::npos)
        << sent[0].customData;
    EXPECT_EQ(MethodCalls("unlockChestWithRewardAd"), 0u);
}
