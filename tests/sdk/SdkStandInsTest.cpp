// The SDK's stand-ins for device services: the social login's answers and time-out, the
// attribution queue, the heartbeat setting and the launch notification extras.
#include <gtest/gtest.h>

#include "platform/device/LaunchIntent.h"
#include "platform/device/SocialLogin.h"
#include "sdk/AttributionManager.h"
#include "sdk/FBLogin.h"
#include "sdk/HeartBeat.h"
#include "sdk/LocalNotif.h"
#include "sdk/NotifRecords.h"
#include "sdk/PushNotif.h"
#include "sdk/TWNotificationUtils.h"
#include "tests/sdk/SdkRootTestSupport.h"

namespace {

using platform::SocialLoginAnswer;

class FBLoginTest : public sdktest::SdkRootTest {
  protected:
    FBLoginTest() {
        platform::LocalSocialLoginSettings settings;
        settings.onLogin = std::nullopt;
        social_ = std::make_shared<platform::LocalSocialLogin>(settings);
        TW::FBLogin::SetSocialLogin(social_);
    }
    std::shared_ptr<platform::LocalSocialLogin> social_;
};

TEST_F(FBLoginTest, TheSdkIsInitialisedOnce) {
    auto login = TW::FBLogin::GetInstance();
    login->InitilizeFBLogin();
    login->InitilizeFBLogin();
    EXPECT_EQ(social_->initializeCount(), 1);
}

TEST_F(FBLoginTest, AProfileACancelAndAFailureAnswerTheLoginTask) {
    auto login = TW::FBLogin::GetInstance();
    auto profile = login->FacebookLogin();
    auto cancelled = login->FacebookLogin();
    auto failed = login->FacebookLogin();
    EXPECT_FALSE(profile.IsCompleted());
    ASSERT_TRUE(social_->answer({SocialLoginAnswer::Kind::Profile, R"({"user_id":"1"})", R"({"name":"A"})", ""}).ok());
    ASSERT_TRUE(social_->answer({SocialLoginAnswer::Kind::Cancelled, "", "", ""}).ok());
    ASSERT_TRUE(social_->answer({SocialLoginAnswer::Kind::Failed, "", "", "network down"}).ok());
    engine().Step();
    EXPECT_EQ(profile.Result(), (std::vector<std::string>{R"({"user_id":"1"})", R"({"name":"A"})"}));
    EXPECT_EQ(cancelled.Result(), (std::vector<std::string>{"", ""}));
    try {
        failed.Result();
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "network down");
    }
    EXPECT_TRUE(social_->isLoggedIn());
    login->FacebookLogout();
    EXPECT_FALSE(social_->isLoggedIn());
}

TEST_F(FBLoginTest, ALoginWithoutAnswerFailsAfterFifteenSeconds) {
    auto login = TW::FBLogin::GetInstance()->FacebookLogin();
    engine().StepSeconds(14.9);
    EXPECT_FALSE(login.IsCompleted());
    engine().StepSeconds(0.2);
    ASSERT_TRUE(login.IsCompleted());
    EXPECT_THROW(login.Result(), std::runtime_error);
    // A late answer changes nothing.
    EXPECT_TRUE(social_->answer({SocialLoginAnswer::Kind::Profile, "{}", "{}", ""}).ok());
}

TEST(SocialLoginStandIn, TheDefaultAnswerIsAFailureNeverAProfile) {
    platform::LocalSocialLogin social;
    std::optional<SocialLoginAnswer> answer;
    social.login([&](const SocialLoginAnswer& a) { answer = a; });
    EXPECT_EQ(social.settle(), 1u);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->kind, SocialLoginAnswer::Kind::Failed);
    EXPECT_FALSE(social.isLoggedIn());
    EXPECT_FALSE(social.answer({}).ok());
}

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
