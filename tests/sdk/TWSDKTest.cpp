// The SDK root: start-up sequence, accessors with their failure texts, statistics start, and the
// main-thread queue with its per-frame budget.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/SceneManager.h"
#include "engine/SystemInfo.h"
#include "sdk/AttributionManager.h"
#include "sdk/BackgroundStatsUploader.h"
#include "sdk/HeartBeat.h"
#include "sdk/LocalNotif.h"
#include "sdk/TWIAPManager.h"
#include "sdk/Permission.h"
#include "sdk/PushNotif.h"
#include "sdk/TWException.h"
#include "sdk/TWServerConfigMgr.h"
#include "services/GlobalVariables.h"
#include "tests/sdk/SdkRootTestSupport.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/StatsRoutes.h"

namespace {

using sdktest::FakeBridge;
using TW::StatsRow;
using TW::TWSDK;

class TWSDKInitTest : public sdktest::SdkRootTest {};

TEST_F(TWSDKInitTest, InstanceBeforeInitAsksForInitialisation) {
    try {
        TWSDK::Instance();
        FAIL() << "no exception";
    } catch (const TW::TWException& error) {
        EXPECT_STREQ(error.what(), "Please Initialize TWSDK");
    }
}

// The two bridges are separate objects, so the pointer comparison shows which one was kept.
// Holding the first in a local shared_ptr keeps its address valid for that check whatever the SDK
// does with its own copy.
TEST_F(TWSDKInitTest, InitMakesOnePersistentRootAndASecondInitKeepsTheFirstBridge) {
    TWLogger::InitCrashReporting(true);
    auto first = std::make_shared<FakeBridge>(3, 1);
    TWSDK::Init(first);
    TWSDK::Init(std::make_shared<FakeBridge>(9, 9));

    EXPECT_EQ(TWSDK::Instance().gameBridge(), first.get());
    auto roots = engine::GameObject::FindAll("TWSDK");
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_TRUE(roots[0]->dontDestroyOnLoad());
    EXPECT_EQ(roots[0]->GetComponent<TWSDK>(), &TWSDK::Instance());
    // The sequence ran once: one of each breadcrumb, one registration of each server configuration.
    auto crumbs = Breadcrumbs();
    // Counting, rather than searching, is what would reveal a sequence that ran twice: a repeat
    // would give 2.
    EXPECT_EQ(std::count(crumbs.begin(), crumbs.end(), "twsdk initialize"), 1);
    EXPECT_EQ(std::count(crumbs.begin(), crumbs.end(), "TWSDK Initialized"), 1);
    auto registry = TW::TWServerConfigMgr::getInstance().configRegistry();
    EXPECT_EQ(registry.size(), 2u);
}

TEST_F(TWSDKInitTest, TheSequenceRunsInOrderAndAStepFailureStopsItThere) {
    // A log level that is no number fails the delegate (step 3): steps 1 and 2 have run, nothing
    // after them has.
    UseSettings(R"({"TWSDK": {"game_id": "brinzel", "AppVersion": "1.0"}, "TWLogger": {"level": "loud"},
                    "TW_Permission": {"PermissionList": "android.permission.RECORD_AUDIO"},
                    "TW_Attribution": {"devKey": "k", "appID": "a"}})");
    TWLogger::InitCrashReporting(true);
    try {
        TWSDK::Init(std::make_shared<FakeBridge>());
        FAIL() << "no exception";
    } catch (const TW::TWException& error) {
        EXPECT_STREQ(error.what(), "Exception at TWSDKDelegate Init");
        // The outer text names only the step that failed. The offending value "loud" comes from
        // the cause, which FullText includes.
        EXPECT_NE(TW::TWException::FullText(error).find("loud"), std::string::npos);
    }
    // The queued event and the permission request are the traces of the steps before the delegate.
    // The missing breadcrumb, the null notifier and the unstarted attribution stand for the steps
    // after it.
    EXPECT_EQ(TW::AttributionManager::getInstance()->queuedEvents().size(), 1u);
    EXPECT_EQ(TW::Permission::requests(), std::vector<std::string>{"android.permission.RECORD_AUDIO"});
    auto crumbs = Breadcrumbs();
    EXPECT_EQ(std::find(crumbs.begin(), crumbs.end(), "twsdk initialize"), crumbs.end());
    EXPECT_EQ(TW::PushNotif::notifier(), nullptr);
    EXPECT_FALSE(TW::AttributionManager::getInstance()->started());
    // The half-started root stays, kept across loads, and a second Init changes nothing.
    EXPECT_TRUE(TWSDK::IsInitialized());
    // The bad log level is still in the settings, so running the steps again would throw here.
    // That this call returns quietly shows that an existing root is enough to make Init do
    // nothing, even after a failed start.
    TWSDK::Init(std::make_shared<FakeBridge>());
    crumbs = Breadcrumbs();
    EXPECT_EQ(std::find(crumbs.begin(), crumbs.end(), "twsdk initialize"), crumbs.end());
}

TEST_F(TWSDKInitTest, AFullStartRunsEveryStep) {
    UseSettings(R"({"TWSDK": {"game_id": "brinzel", "AppVersion": "1.0"}, "TWLogger": {"level": "2"},
                    "TW_Event": {"RefreshRate": "1", "HBRefreshRate": "30"},
                    "TW_Attribution": {"devKey": "k", "appID": "a"}})");
    TWLogger::InitCrashReporting(true);
    TWSDK::Init(std::make_shared<FakeBridge>());

    EXPECT_EQ(TWLogger::LogLevel(), 2);
    auto crumbs = Breadcrumbs();
    auto begin = std::find(crumbs.begin(), crumbs.end(), "twsdk initialize");
    auto end = std::find(crumbs.begin(), crumbs.end(), "TWSDK Initialized");
    ASSERT_NE(end, crumbs.end());
    // A missing "twsdk initialize" is caught here too: begin would then be crumbs.end(), which
    // lies past the position of the closing breadcrumb, and the comparison would fail.
    EXPECT_LT(begin, end);
    ASSERT_NE(TW::PushNotif::notifier(), nullptr);
    EXPECT_TRUE(TW::PushNotif::notifier()->pushHandlerRegistered());
    EXPECT_TRUE(TW::HeartBeat::running());
    // The two rates differ on purpose for this check: the heartbeat takes its 30 seconds from
    // HBRefreshRate, not the 1 from RefreshRate.
    EXPECT_EQ(TW::HeartBeat::periodSeconds(), 30);
    auto attribution = TW::AttributionManager::getInstance();
    EXPECT_TRUE(attribution->started());
    EXPECT_FALSE(attribution->debug());
    // The network watcher samples on the root: a reachability change reaches the SDK's view.
    engine().StepSeconds(1.1);
    // Time is stepped on both sides of the change. The first 1.1 seconds pass under the old
    // reachability, and the new value has to arrive within the one second after it.
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    engine().StepSeconds(1.0);
    EXPECT_EQ(TWSDK::platformSpecificNetworkState.load(), engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    auto versions = TW::TWServerConfigMgr::getInstance().getCurrentConfigVersions();
    // With no cached document, both registered configurations report version 0.
    EXPECT_EQ(versions.at("PaymentConfig"), 0);
    EXPECT_EQ(versions.at("AdConfig"), 0);
}

// The settings have no TW_Attribution section, so attribution cannot start. Unlike the log level
// failure above, this error does not leave Init: it is logged and the sequence goes on to its last
// breadcrumb.
TEST_F(TWSDKInitTest, AFailingAttributionStartIsOnlyLogged) {
    UseSettings(R"({"TWSDK": {"game_id": "brinzel", "AppVersion": "1.0"}, "TWLogger": {"level": "0"}})");
    TWLogger::InitCrashReporting(true);
    TWSDK::Init(std::make_shared<FakeBridge>());
    EXPECT_FALSE(TW::AttributionManager::getInstance()->started());
    EXPECT_GE(LogCount("[ERROR]: [TWSDK/Base]: "), 1u);
    auto crumbs = Breadcrumbs();
    EXPECT_NE(std::find(crumbs.begin(), crumbs.end(), "TWSDK Initialized"), crumbs.end());
}

TEST_F(TWSDKInitTest, ACachedPaymentDocumentGivesItsVersionAtRegistration) {
    auto& configs = TW::TWServerConfigMgr::getInstance();
    configs.registerConfigForVersionUpdateCheck("PaymentConfig", 0);
    configs.updateConfigs(platform::json::Json::parse(R"({"PaymentConfig": {"version": 7, "config": {}}})"));
    // Reset drops the manager that received version 7. Init then registers PaymentConfig on a new
    // one, so the 7 can only come from the document stored by the update, not from memory.
    TW::TWServerConfigMgr::Reset();
    TWSDK::Init(std::make_shared<FakeBridge>());
    EXPECT_EQ(TW::TWServerConfigMgr::getInstance().getCurrentConfigVersions().at("PaymentConfig"), 7);
}

TEST_F(TWSDKInitTest, TheFirstLaunchEventAndNewAppOpenComeOnceAcrossStarts) {
    devserver::DevServer server;
    devserver::StatsRoutes routes(server, "/stats", nullptr);
    server.start();
    // The address is set before Init and InitTWStat so that the first upload already goes to the
    // local server.
    TW::GlobalVariables::SetStatsServerUrl(server.baseUrl() + "/stats");
    TWSDK::Init(std::make_shared<FakeBridge>());
    auto stats = std::dynamic_pointer_cast<TW::StatsController>(TWSDK::InitTWStat("duid-1", ""));
    ASSERT_NE(stats, nullptr);
    // Whole-list equality also rules out a second event and any parameters on this one.
    EXPECT_EQ(TW::AttributionManager::getInstance()->queuedEvents(),
              (std::vector<TW::AttributionManager::Event>{{TW::AttributionManager::kFirstLaunchEvent, {}}}));
    // The upload happens off the main thread, so the test waits up to five seconds for it.
    // Asserting here also protects the access to posts[0] below.
    ASSERT_TRUE(routes.waitForPosts(1, std::chrono::seconds(5)));
    auto posts = routes.posts();
    EXPECT_EQ(posts[0].field, "o");
    EXPECT_EQ(posts[0].value.rfind("duid-1,gplay|", 0), 0u);
    EXPECT_NE(posts[0].value.find(",newAppOpen,1," + stats->GetSessoinId()), std::string::npos);
    // Preferences are written out before the restart so that the second start finds what the first
    // one stored.
    engine::PlayerPrefs::Save();

    // A later start of the process on the same data folder.
    ASSERT_TRUE(engine().WaitForWorkers());
    engine().Restart();
    // Restarting the engine does not end the process, so static SDK state has to be cleared by
    // hand. Stats are then registered again, and the server address set again, before Init.
    sdktest::ResetSdkState();
    TW::RegisterStatsWithSdk();
    TW::GlobalVariables::SetStatsServerUrl(server.baseUrl() + "/stats");
    TWSDK::Init(std::make_shared<FakeBridge>());
    auto again = std::dynamic_pointer_cast<TW::StatsController>(TWSDK::InitTWStat("duid-1", ""));
    // Background work must be finished before the checks below, because they expect nothing new. A
    // late post would otherwise arrive after the count was taken.
    ASSERT_TRUE(engine().WaitForWorkers());
    EXPECT_TRUE(TW::AttributionManager::getInstance()->queuedEvents().empty());
    EXPECT_EQ(routes.posts().size(), 1u);
    // An empty queue shows that no second newAppOpen is merely waiting to be sent.
    EXPECT_TRUE(again->OpenQueue().empty());
    server.stop();
}

// ---- Accessors --------------------------------------------------------------------------------

class TWSDKAccessorTest : public sdktest::SdkRootTest {};

// No TWSDK::Init comes first: InitTWStat works without the root. The ids come from its arguments,
// while the game id, version, address and both periods come from the settings.
TEST_F(TWSDKAccessorTest, InitTWStatSetsTheColumnsAndPeriodsAndRunsOnce) {
    UseSettings(R"({"TWSDK": {"game_id": "brinzel", "AppVersion": "2.5"},
                    "TW_Stats": {"CurrentServerDetails": "http://127.0.0.1:1/stats", "FlushToDisk": "20",
                                 "FlushStatsToServer": "90"}})");
    auto stats = std::dynamic_pointer_cast<TW::StatsController>(TWSDK::InitTWStat("duid-1", "pid-1"));
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->gameId(), "brinzel");
    EXPECT_EQ(stats->deviceId(), "duid-1");
    EXPECT_EQ(stats->diskPeriodSeconds(), 20);
    EXPECT_EQ(stats->uploadPeriodSeconds(), 90);
    EXPECT_EQ(stats->clientVersion(), "2.5");
    EXPECT_EQ(stats->os(), "gplay");
    EXPECT_EQ(stats->GetPid(), "pid-1");
    EXPECT_EQ(stats->sessionId().size(), 14u);
    // The raw system name goes through SanitizeStatVal before it becomes a column value, so the
    // expected value is built the same way.
    EXPECT_EQ(stats->osVersion(), TW::StatsController::SanitizeStatVal(engine::SystemInfo::operatingSystem()));
    auto calls = TW::BackgroundStatsUploader::calls();
    // The uploader records its calls by name and arguments. Here those are the statsDir folder
    // below the data folder and the address exactly as configured.
    const TW::BackgroundStatsUploader::Call init{
        "initialize", {(dataDir() / "statsDir").string(), "http://127.0.0.1:1/stats"}};
    EXPECT_NE(std::find(calls.begin(), calls.end(), init), calls.end());
    // Different ids do not make a new controller: later calls ignore their arguments and return
    // the first one.
    EXPECT_EQ(TWSDK::InitTWStat("other", "other"), stats);
}

// A period has to be a whole number as it stands. Reading only the start of "1.5" would give 1,
// but the disk period becomes 15; an empty upload period likewise becomes 60.
TEST_F(TWSDKAccessorTest, PeriodsThatDoNotParseFallBackTo15And60) {
    struct Case {
        const char* disk;
        const char* upload;
    };
    for (const Case& c : {Case{"abc", ""}, Case{"1.5", "60s"}, Case{" 15", "x60"}}) {
        // InitTWStat returns an existing controller unchanged, so without this reset each later
        // case would see the periods of the first. The reset comes before the new settings and the
        // new registration.
        sdktest::ResetSdkState();
        TW::RegisterStatsWithSdk();
        UseSettings(std::string(R"({"TWSDK": {"game_id": "g", "AppVersion": "1"}, "TW_Stats": {"CurrentServerDetails": "u", "FlushToDisk": ")") +
                    c.disk + R"(", "FlushStatsToServer": ")" + c.upload + R"("}})");
        auto stats = std::dynamic_pointer_cast<TW::StatsController>(TWSDK::InitTWStat("d", "p"));
        ASSERT_NE(stats, nullptr) << c.disk;
        EXPECT_EQ(stats->diskPeriodSeconds(), 15) << c.disk;
        EXPECT_EQ(stats->uploadPeriodSeconds(), 60) << c.upload;
    }
}

TEST_F(TWSDKAccessorTest, InitTWStatFailuresAreWrapped) {
    UseSettings(R"({"TWSDK": {"AppVersion": "1"}})");
    try {
        TWSDK::InitTWStat("d", "p");
        FAIL() << "no exception";
    } catch (const TW::TWException& error) {
        EXPECT_STREQ(error.what(), "Error occured while configuring Stats \n");
    }
    // A failed configuration leaves no controller behind, so callers of StatsInstance() see null
    // rather than a half-configured object.
    EXPECT_EQ(TWSDK::StatsInstance(), nullptr);
}

// The version is read from the settings on each call, which is why the second UseSettings takes
// effect at once. "1.2.3" must fail as a whole; taking its readable start would give 1.2.
TEST_F(TWSDKAccessorTest, GetAppVersionReadsANumberOrFailsWithItsText) {
    UseSettings(R"({"TWSDK": {"AppVersion": "1.25"}})");
    EXPECT_DOUBLE_EQ(TWSDK::GetAppVersion(), 1.25);
    UseSettings(R"({"TWSDK": {"AppVersion": "1.2.3"}})");
    try {
        TWSDK::GetAppVersion();
        FAIL() << "no exception";
    } catch (const TW::TWException& error) {
        // Only the beginning is compared, because the text of the cause follows it.
        EXPECT_EQ(std::string(error.what()).rfind("Exception occured in getting the app version: ", 0), 0u);
    }
}

TEST_F(TWSDKAccessorTest, FriendsLeaderboardAndPeerChannelGoToTheRegisteredServices) {
    TWSDK::Init(std::make_shared<FakeBridge>());
    EXPECT_EQ(&TWSDK::GetFriendsMgr(), &TW::FriendsManager::GetInstance());
    // Unlike the friends manager, a leaderboard manager that was never set gives null instead of
    // an exception.
    EXPECT_EQ(TWSDK::GetLBManager(), nullptr);
    TW::LBManager::SetInstance(std::make_unique<TW::LBManager>());
    EXPECT_EQ(TWSDK::GetLBManager(), TW::LBManager::instance());

    TWSDK::Instance().InitWormHole("127.0.0.1:7001", "pid-1");
    ASSERT_TRUE(TW::WormHole::current().has_value());
    // The game id is taken from the settings, not from the call. The port is split off the
    // "host:port" text and stored as a number.
    EXPECT_EQ(TW::WormHole::current()->gameId, "brinzel");
    EXPECT_EQ(TW::WormHole::current()->port, 7001);

    // This comes last because it removes the registrations the earlier calls rely on. A missing
    // friends service then shows up as an exception with this prefix, not as a null reference.
    TW::TWSDKServices::Reset();
    try {
        TWSDK::GetFriendsMgr();
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Exception occured while configuring FriendsManager controller: ", 0),
                  0u);
    }
}

TEST_F(TWSDKAccessorTest, InitIAPMgrNeedsThePaymentDocumentAndBothCallbacks) {
    TW::TWIAPManager::SuccessCallback ok = [](std::shared_ptr<TW::PlayerLoadResponse>, const std::string&,
                                              const TW::ConfigItem&) {};
    TW::TWIAPManager::FailureCallback failed = [](TW::TWPaymentErrorCode, const std::string&, const std::string&) {};
    // A missing payment document is an ordinary result, false, even with both callbacks given. A
    // missing callback, checked further down with the document in place, is an exception instead.
    EXPECT_FALSE(TWSDK::InitIAPMgr(ok, failed, nullptr));  // nothing cached
    EXPECT_EQ(TWSDK::IAPInstance(), nullptr);
    auto& configs = TW::TWServerConfigMgr::getInstance();
    configs.registerConfigForVersionUpdateCheck("PaymentConfig", 0);
    // The document holds two stores, and "gplay" holds one readable pack and one that is a number
    // instead of an object. That makes both the choice of store and the skipping of a bad pack
    // visible in the size of 1 below.
    configs.updateConfigs(platform::json::Json::parse(
        R"({"PaymentConfig": {"version": 1, "config": {"gplay": {"gems_10": {"price": [0.99]}, "bad": 3},
                                                        "other_store": {"x": {}}}}})"));
    try {
        TWSDK::InitIAPMgr(ok, nullptr, nullptr);
        FAIL() << "no exception";
    } catch (const TW::TWException& error) {
        EXPECT_STREQ(error.what(), "Mandatory callback functions not provided to InitIAPMgr");
    }
    // The third argument may be null: only the success and failure callbacks are mandatory.
    EXPECT_TRUE(TWSDK::InitIAPMgr(ok, failed, nullptr));
    ASSERT_NE(TWSDK::IAPInstance(), nullptr);
    // Only the "gplay" packs that read; the unreadable one does not take the others with it.
    ASSERT_EQ(TWSDK::IAPInstance()->pkg_config.size(), 1u);
    EXPECT_EQ(TWSDK::IAPInstance()->pkg_config.at("gems_10").price, std::vector<double>{0.99});
    EXPECT_TRUE(TWSDK::IAPInstance()->dispatchImmediately());
    // Calling again once the manager exists also reports success.
    EXPECT_TRUE(TWSDK::InitIAPMgr(ok, failed, nullptr));
}

TEST_F(TWSDKAccessorTest, TheLocalNotificationFacadeIsBoundToTheRootsName) {
    auto facade = TWSDK::LNInstance();
    ASSERT_NE(facade, nullptr);
    // The name matches that of the root object Init creates, although this test never calls Init.
    // The facade is made on first use and then shared.
    EXPECT_EQ(facade->handlerObjectName(), "TWSDK");
    EXPECT_EQ(TWSDK::LNInstance(), facade);
}

// ---- Main-thread queue ------------------------------------------------------------------------

class TWSDKQueueTest : public sdktest::SdkRootTest {
  protected:
    // The controller is obtained before Init so that it exists by the time the queue writes its
    // warning rows, which the tests read back through stats_.
    TWSDKQueueTest() {
        stats_ = Stats();
        TWSDK::Init(std::make_shared<FakeBridge>());
    }
    // Other SDK code may add rows of its own, so the tests pick theirs by the kingdom column,
    // which carries the name of the warning.
    std::vector<StatsRow> RowsOf(const std::string& kingdom) const {
        std::vector<StatsRow> rows;
        for (const auto& row : stats_->PendingRows())
            if (row.kingdom == kingdom) rows.push_back(row);
        return rows;
    }
    std::shared_ptr<TW::StatsController> stats_;
};

TEST_F(TWSDKQueueTest, ActionsFromAWorkerRunOnTheMainThread101AFrame) {
    std::atomic<int> ran{0};
    std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> offMain{0};
    std::thread worker([&] {
        for (int i = 0; i < 150; ++i)
            TWSDK::EnqueueOnMainThread([&] {
                ++ran;
                if (std::this_thread::get_id() != mainThread) ++offMain;
            });
    });
    // Joining first puts all 150 actions in the queue before the frame starts, which makes the
    // split between frames exact.
    worker.join();
    engine().Step();
    EXPECT_EQ(ran.load(), 101);
    EXPECT_EQ(LogCount("the main-thread queue overflowed"), 1u);
    auto overflow = RowsOf("TWSDK.warn.EnqueueOnMainThread.Overflow");
    ASSERT_EQ(overflow.size(), 1u);
    // The row counts the actions left over after the pass: 150 queued minus 101 run gives 49. The
    // next frame runs those 49, stays below the limit and adds no second warning.
    EXPECT_EQ(overflow[0], (StatsRow{"debug", 49, "TWSDK.warn.EnqueueOnMainThread.Overflow", "", "", "", "", false, stats_->country()}));
    engine().Step();
    EXPECT_EQ(ran.load(), 150);
    EXPECT_EQ(offMain.load(), 0);
    EXPECT_EQ(LogCount("the main-thread queue overflowed"), 1u);
}

// The overflow depends on the pass reaching 101 actions, not on anything being left. The row
// therefore appears with a count of 101 - 101 = 0, and the following frame, with an empty queue,
// adds none.
TEST_F(TWSDKQueueTest, Exactly101ActionsStillWriteTheOverflowWithNothingLeft) {
    for (int i = 0; i < 101; ++i) TWSDK::EnqueueOnMainThread([] {});
    engine().Step();
    EXPECT_EQ(TWSDK::PendingMainThreadActions(), 0u);
    auto overflow = RowsOf("TWSDK.warn.EnqueueOnMainThread.Overflow");
    ASSERT_EQ(overflow.size(), 1u);
    EXPECT_EQ(overflow[0].count, 0);
    engine().Step();
    EXPECT_EQ(RowsOf("TWSDK.warn.EnqueueOnMainThread.Overflow").size(), 1u);
}

// This warning is written while queueing, with no frame stepped in between. Sixty waiting actions
// are still quiet; the 61st and 62nd each write a row holding the queue length at that moment.
TEST_F(TWSDKQueueTest, The61stWaitingActionWritesTheHighMessagesRowAndEveryLaterOneToo) {
    for (int i = 0; i < 60; ++i) TWSDK::EnqueueOnMainThread([] {});
    EXPECT_TRUE(RowsOf("TWSDK.warn.EnqueueOnMainThread.HighMessages").empty());
    TWSDK::EnqueueOnMainThread([] {});
    TWSDK::EnqueueOnMainThread([] {});
    auto high = RowsOf("TWSDK.warn.EnqueueOnMainThread.HighMessages");
    ASSERT_EQ(high.size(), 2u);
    EXPECT_EQ(high[0], (StatsRow{"debug", 61, "TWSDK.warn.EnqueueOnMainThread.HighMessages", "", "", "", "", false,
                                stats_->country()}));
    EXPECT_EQ(high[1].count, 62);
}

// The exception is logged and does not leave Step(). The failing action has already been taken off
// the queue, so the next frame continues with the third one and 2 appears only once in the order.
TEST_F(TWSDKQueueTest, AThrowingActionEndsThePassAndTheRestRunNextFrame) {
    std::vector<int> order;
    TWSDK::EnqueueOnMainThread([&] { order.push_back(1); });
    TWSDK::EnqueueOnMainThread([&] {
        order.push_back(2);
        throw std::runtime_error("action failed");
    });
    TWSDK::EnqueueOnMainThread([&] { order.push_back(3); });
    engine().Step();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(log().Contains("action failed"));
    engine().Step();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// Uses no fixture, because the engine has to exist while the SDK root does not. Queued actions are
// held apart from the root: a frame without it runs nothing, and the first frame after Init runs
// them.
TEST(TWSDKQueueBeforeInit, ActionsQueuedBeforeTheRootExistsRunOnceItDoes) {
    sdktest::ResetSdkState();
    {
        engine::testing::TestEngineOptions options;
        options.logToStderr = false;
        engine::testing::TestEngine engine(options);
        int ran = 0;
        TWSDK::EnqueueOnMainThread([&] { ++ran; });
        engine.Step();
        EXPECT_EQ(ran, 0);
        TWSDK::Init(std::make_shared<FakeBridge>());
        engine.Step();
        EXPECT_EQ(ran, 1);
    }
    // Runs after the inner scope has destroyed the engine, so the root and queue state of this
    // test do not carry over into later ones.
    sdktest::ResetSdkState();
}

}  // namespace
