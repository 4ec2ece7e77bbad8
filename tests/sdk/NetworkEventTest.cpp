// The network watcher: its sampling period from the settings, and a scripted reachability sequence
// run on the manual clock through the SDK root's handler, with the events and rows it gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SdkTestSupport.h"
#include "engine/GameObject.h"
#include "platform/device/CrashReporter.h"
#include "sdk/NetworkEvent.h"
#include "services/StatsController.h"

namespace {

using engine::NetworkReachability;
using TW::NetworkEvent;
using TW::StatsRow;
using TW::TWSDK;

class NetworkEventTest : public sdktest::SdkTest {};

TEST_F(NetworkEventTest, ThePeriodComesFromTheSettingAndAnythingWrongSwitchesTheWatcherOff) {
    struct Case {
        const char* settings;
        int period;
    };
    const Case cases[] = {
        {R"({"TW_Event": {"RefreshRate": "5"}})", 5},
        {R"({"TW_Event": {"RefreshRate": "0"}})", 1},
        {R"({"TW_Event": {"RefreshRate": " 7 "}})", 7},
        {R"({"TW_Event": {"RefreshRate": 3}})", 3},
        {R"({"TW_Event": {}})", 1},                      // the default "0"
        {R"({"TW_Event": {"RefreshRate": "-3"}})", -3},  // negative: off as well
        {R"({"TW_Event": {"RefreshRate": "abc"}})", -1},
        {R"({"TW_Event": {"RefreshRate": "2.5"}})", -1},
        {R"({"TW_Event": {"RefreshRate": "40000"}})", -1},
        {R"({"TW_Event": {"RefreshRate": ""}})", -1},
        {R"({"TWSDK": {}})", -1},  // no "TW_Event" section
    };
    for (const Case& c : cases) {
        NetworkEvent::Reset();
        UseSettings(c.settings);
        EXPECT_EQ(NetworkEvent::retryTimeForNetworkChange.load(), -1) << "not made yet";
        NetworkEvent::Instance();
        EXPECT_EQ(NetworkEvent::retryTimeForNetworkChange.load(), c.period) << c.settings;
    }
}

TEST_F(NetworkEventTest, WhenSwitchedOffTheRoutineEndsWithoutCallingTheHandler) {
    UseSettings(R"({"TW_Event": {"RefreshRate": "-3"}})");
    auto& object = engine::GameObject::Create("TWSDK");
    auto& sdk = object.AddComponent<TWSDK>();
    int calls = 0;
    auto routine = sdk.StartCoroutine(NetworkEvent::Instance().InternetChangeObserver([&](bool) { ++calls; }));
    engine().StepSeconds(5);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(routine.running());
    EXPECT_EQ(TWSDK::platformSpecificNetworkState.load(), NetworkReachability::NotReachable);
}

// The watcher samples at 0, 2, 4 ... seconds; the script changes reachability between samples.
TEST_F(NetworkEventTest, AScriptedReachabilitySequenceGivesTheEventsAndRowsOfEachChange) {
    UseSettings(R"({"TW_Event": {"RefreshRate": "2"}})");
    TW::RegisterStatsWithSdk();
    auto stats = TW::StatsController::GetSharedController("p-1", "d-1", "brinzel", 15, 60);
    auto crashSink = std::make_shared<platform::RecordingCrashSink>();
    auto reporter = std::make_shared<platform::LocalCrashReporter>(platform::LocalCrashReporterSettings{});
    reporter->addSink(crashSink);
    TWLogger::SetCrashReporter(reporter);
    TWLogger::InitCrashReporting(true);

    std::vector<bool> events;
    NetworkEvent::Instance().AddListener(
        TW::TWListener([&](const std::any& payload) { events.push_back(std::any_cast<bool>(payload)); }));

    engine::Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    auto& sdk = engine::GameObject::Create("TWSDK").AddComponent<TWSDK>();
    sdk.StartCoroutine(NetworkEvent::Instance().InternetChangeObserver(&TWSDK::NetworkStateHandler));

    const StatsRow lan{"debug", 1, "network", "ReachableViaLocalAreaNetwork", "", "", "", false, stats->country()};
    const StatsRow none{"debug", 1, "network", "NotReachable", "", "", "", false, stats->country()};
    const StatsRow carrier{"debug", 1, "network", "ReachableViaCarrierDataNetwork", "", "", "", false,
                           stats->country()};

    // Online at start: the first sample is a change (true), the next quiet sample hands false.
    EXPECT_EQ(events, std::vector<bool>{true});
    EXPECT_EQ(TWSDK::platformSpecificNetworkState.load(), NetworkReachability::ReachableViaLocalAreaNetwork);
    engine().StepSeconds(1);
    engine().StepSeconds(2);  // sample at 2 s
    EXPECT_EQ(events, (std::vector<bool>{true, false}));
    EXPECT_EQ(stats->PendingRows(), (std::vector<StatsRow>{lan, lan}));
    engine().StepSeconds(4);  // samples at 4 and 6 s: nothing changed, nothing handled
    EXPECT_EQ(events.size(), 2u);

    // Going offline: handled at the sample that sees it and again at the next quiet one.
    engine::Application::SetInternetReachability(NetworkReachability::NotReachable);
    engine().StepSeconds(2);  // 8 s
    EXPECT_EQ(events, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(TWSDK::platformSpecificNetworkState.load(), NetworkReachability::NotReachable);
    engine().StepSeconds(2);  // 10 s
    EXPECT_EQ(events, (std::vector<bool>{true, false, true, false}));

    // Two changes on consecutive samples: the second is not handled, the quiet sample after stores it.
    engine::Application::SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    engine().StepSeconds(2);  // 12 s: change, handled
    EXPECT_EQ(TWSDK::platformSpecificNetworkState.load(), NetworkReachability::ReachableViaCarrierDataNetwork);
    engine::Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    engine().StepSeconds(2);  // 14 s: change again, same flag, not handled
    EXPECT_EQ(TWSDK::platformSpecificNetworkState.load(), NetworkReachability::ReachableViaCarrierDataNetwork);
    engine().StepSeconds(2);  // 16 s: quiet, handled
    EXPECT_EQ(TWSDK::platformSpecificNetworkState.load(), NetworkReachability::ReachableViaLocalAreaNetwork);

    EXPECT_EQ(events, (std::vector<bool>{true, false, true, false, true, false}));
    EXPECT_EQ(stats->PendingRows(), (std::vector<StatsRow>{lan, lan, none, none, carrier, lan}));
    std::vector<std::string> crumbs;
    for (const auto& e : crashSink->events()) crumbs.push_back(e.message);
    EXPECT_EQ(crumbs, (std::vector<std::string>{"ReachableViaLocalAreaNetwork", "ReachableViaLocalAreaNetwork",
                                                "NotReachable", "NotReachable", "ReachableViaCarrierDataNetwork",
                                                "ReachableViaLocalAreaNetwork"}));
}

TEST_F(NetworkEventTest, WithoutAStatisticsControllerTheHandlerStillUpdatesAndRaises) {
    std::vector<bool> events;
    NetworkEvent::Instance().AddListener(
        TW::TWListener([&](const std::any& payload) { events.push_back(std::any_cast<bool>(payload)); }));
    engine::Application::SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    TWSDK::NetworkStateHandler(true);
    TWSDK::NetworkStateHandler(true);  // same flag as last: nothing
    EXPECT_EQ(events, std::vector<bool>{true});
    EXPECT_TRUE(TWSDK::lastNetworkState.load());
    EXPECT_EQ(TWSDK::platformSpecificNetworkState.load(), NetworkReachability::ReachableViaCarrierDataNetwork);
}

TEST_F(NetworkEventTest, RemovedListenersHearNoMoreChanges) {
    int heard = 0;
    auto listener = TW::TWListener([&](const std::any&) { ++heard; });
    NetworkEvent::Instance().AddListener(listener);
    TWSDK::NetworkStateHandler(true);
    NetworkEvent::Instance().RemoveListener(listener);
    TWSDK::NetworkStateHandler(false);
    EXPECT_EQ(heard, 1);
}

}  // namespace
