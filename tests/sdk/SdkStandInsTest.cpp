// The SDK's stand-ins for device services: the attribution queue, the heartbeat setting and the
// launch notification extras.
#include <gtest/gtest.h>

#include "engine/SceneManager.h"
#include "platform/device/LaunchIntent.h"
#include "sdk/AttributionManager.h"
#include "sdk/HeartBeat.h"
#include "sdk/LocalNotif.h"
#include "sdk/NotifRecords.h"
#include "sdk/PushNotif.h"
#include "sdk/TWNotificationUtils.h"
#include "tests/sdk/SdkRootTestSupport.h"

namespace {

class AttributionTest : public sdktest::SdkRootTest {};

TEST_F(AttributionTest, EventsWaitForTheStartAndAPlayerIdThenCarryIt) {
    std::string pid;
    TW::AttributionManager::SetPlayerSource([&] { return pid; });
    auto attribution = TW::AttributionManager::getInstance();
    attribution->sendEvent("first", {{"k", "v"}});
    attribution->InitAttribution("key", "app", false);
    EXPECT_EQ(attribution->queuedEvents().size(), 1u);
    EXPECT_FALSE(attribution->attributionId().empty());
    pid = "p-1";
    attribution->sendEvent("second", {});
    EXPECT_EQ(attribution->sentEvents(),
              (std::vector<TW::AttributionManager::Event>{{"second", {{"userid", "p-1"}}}}));
    attribution->flushQueuedEvents();
    EXPECT_TRUE(attribution->queuedEvents().empty());
    EXPECT_EQ(attribution->sentEvents().back(),
              (TW::AttributionManager::Event{"first", {{"k", "v"}, {"userid", "p-1"}}}));
    EXPECT_EQ(attribution->retentionDays(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 14, 30, 60, 90}));
    EXPECT_THROW(attribution->InitAttribution("", "app", false), std::invalid_argument);
}

class HeartBeatTest : public sdktest::SdkRootTest {};

TEST_F(HeartBeatTest, ThePeriodSettingSwitchesTheHeartbeatOnOrLeavesItOff) {
    struct Case {
        std::string rate;
        std::int32_t period;
        bool error;
    };
    for (const Case& c : {Case{"30", 30, false}, Case{"0", 0, false}, Case{"-5", 0, false}, Case{"70000", 0, true},
                          Case{"abc", 0, true}}) {
        TW::HeartBeat::Reset();
        log().Clear();
        UseSettings(R"({"TW_Event": {"HBRefreshRate": ")" + c.rate + R"("}})");
        TW::HeartBeat::AddHeartbeatStats();
        EXPECT_EQ(TW::HeartBeat::periodSeconds(), c.period) << c.rate;
        EXPECT_EQ(TW::HeartBeat::running(), c.period > 0) << c.rate;
        EXPECT_EQ(LogCount("Not able to add heartbeat Stats") == 1, c.error) << c.rate;
        TW::HeartBeat::PauseHeartBeat(false);
        EXPECT_EQ(TW::HeartBeat::running(), c.period > 0) << c.rate;
    }
}

TEST_F(HeartBeatTest, EachTickCountsTheHeartbeatRowWhileAControllerExistsAndPauseStopsTheTicks) {
    UseSettings(R"({"TWSDK": {"GameName": "Brinzel"}, "TW_Event": {"HBRefreshRate": "5"}})");
    TW::HeartBeat::AddHeartbeatStats();
    engine().StepWith(5, 1);  // no controller yet: nothing is counted
    EXPECT_TRUE(TW::StatsSink::WaitingRows().empty());

    auto stats = Stats();
    engine().StepWith(5, 1);
    const TW::StatsRow hb{"debug", 1, "hb", "Brinzel", engine::SceneManager::GetActiveSceneName(), "", "", false,
                      stats->GetCountry()};
    EXPECT_EQ(stats->PendingRows(), (std::vector<TW::StatsRow>{hb}));

    TW::HeartBeat::PauseHeartBeat(true);
    engine().StepWith(20, 1);
    EXPECT_EQ(stats->PendingRows().size(), 1u);
    TW::HeartBeat::PauseHeartBeat(false);
    engine().StepWith(5, 1);
    EXPECT_EQ(stats->PendingRows().size(), 2u);
}

class NotificationExtrasTest : public sdktest::SdkRootTest {};

TEST_F(NotificationExtrasTest, LaunchExtrasRaiseTheirEventsOnceAndWaitForTheFirstListener) {
    auto intent = std::make_shared<platform::LocalLaunchIntent>();
    intent->deliver("", {{TW::TWNotificationUtils::kPushNotificationExtra, R"({"roomCode":"1"})"},
                         {TW::TWNotificationUtils::kLocalNotificationExtra, R"({"reward":"daily"})"}});
    TW::TWSDK::SetLaunchIntent(intent);
    TW::TWNotificationUtils::CheckNotification(false);
    TW::TWNotificationUtils::CheckNotification(true);
    EXPECT_TRUE(intent->extras().empty());
    std::vector<std::string> pushes;
    TW::PushNotif::GetInstance()->AddListener(TW::TWListener([&](const std::any& payload) {
        pushes.push_back(std::any_cast<std::shared_ptr<TW::PNBackgroundMsgCls>>(payload)->data);
    }));
    EXPECT_EQ(pushes, std::vector<std::string>{R"({"roomCode":"1"})"});
    ASSERT_TRUE(TW::LocalNotif::onAppLaunchData().has_value());
}

}  // namespace
