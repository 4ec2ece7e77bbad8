// The SDK root's engine hooks and plugin callbacks: pause and quit with the background hand-off,
// the in-app update bookkeeping, and the notification callbacks, as the device delivers them
// (engine messages to "TWSDK").
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Application.h"
#include "sdk/BackgroundStatsUploader.h"
#include "sdk/DiskCacheHandler.h"
#include "sdk/HeartBeat.h"
#include "sdk/LocalNotif.h"
#include "sdk/NotifRecords.h"
#include "sdk/PushNotif.h"
#include "social/AVTalk.h"
#include "tests/sdk/SdkRootTestSupport.h"

namespace {

using sdktest::FakeBridge;
using TW::StatsRow;
using TW::TWSDK;

class TWSDKLifecycleTest : public sdktest::SdkRootTest {
  protected:
    TWSDKLifecycleTest() {
        UseSettings(R"({"TWSDK": {"game_id": "brinzel", "AppVersion": "1.0"}, "TWLogger": {"level": "0"},
                        "TW_Event": {"RefreshRate": "5", "HBRefreshRate": "30"},
                        "TW_Stats": {"CurrentServerDetails": "http://127.0.0.1:1/stats"}})");
        TWSDK::Init(std::make_shared<FakeBridge>());
        stats_ = std::dynamic_pointer_cast<TW::StatsController>(TWSDK::InitTWStat("duid", ""));
        stats_->EnableStatsTimers(true);
    }

    // Delivers a plugin callback as the device does and lets the frame run it.
    void Deliver(const std::string& handler, const std::string& text) {
        engine::Application::SendMessage("TWSDK", handler, text);
        engine().Step();
    }
    std::vector<StatsRow> Rows() const { return stats_->PendingRows(); }
    StatsRow Row(std::string counter, std::string kingdom, std::string classs, std::string family,
                 std::string genus = "") const {
        return StatsRow{std::move(counter), 1, std::move(kingdom), "", std::move(classs), std::move(family),
                        std::move(genus), false, stats_->country()};
    }
    TW::DiskCacheHandler& Cache() { return TW::DiskCacheHandler::getInstance(); }

    std::shared_ptr<TW::StatsController> stats_;
};

// ---- Pause and quit ----------------------------------------------------------------------------

TEST_F(TWSDKLifecycleTest, PauseHandsOffAndSwitchesTheTimersOffAndResumeSwitchesThemOn) {
    int onDestroy = 0;
    stats_->SetDoOnDestroy([&] { ++onDestroy; });
    ASSERT_TRUE(TW::HeartBeat::running());

    engine().RaisePause(true);
    EXPECT_FALSE(stats_->statsTimersEnabled());
    EXPECT_FALSE(TW::HeartBeat::running());
    EXPECT_EQ(onDestroy, 1);
    auto calls = TW::BackgroundStatsUploader::calls();
    const TW::BackgroundStatsUploader::Call handOff{
        "setAppState", {"true", (dataDir() / "statsDir").string(), "http://127.0.0.1:1/stats"}};
    EXPECT_EQ(calls.back(), handOff);

    engine().RaisePause(false);
    EXPECT_TRUE(stats_->statsTimersEnabled());
    EXPECT_TRUE(TW::HeartBeat::running());
    EXPECT_EQ(onDestroy, 1);
    auto crumbs = Breadcrumbs();
    EXPECT_NE(std::find(crumbs.begin(), crumbs.end(), "OnApplicationPause True"), crumbs.end());
    EXPECT_NE(std::find(crumbs.begin(), crumbs.end(), "OnApplicationPause False"), crumbs.end());
}

TEST_F(TWSDKLifecycleTest, AFailedHandOffIsReportedAndThePauseStillStopsTheTimers) {
    TW::BackgroundStatsUploader::SetFailure("uploader gone");
    engine().RaisePause(true);
    EXPECT_FALSE(stats_->statsTimersEnabled());
    EXPECT_FALSE(TW::HeartBeat::running());
    EXPECT_EQ(LogCount("[FATAL]: [TWSDK/Base]: uploader gone"), 1u);
    bool reported = false;
    for (const auto& event : crashes_->events())
        if (event.kind == platform::CrashEvent::Kind::Exception &&
            event.message.find("Error occured while sending background Stats") != std::string::npos)
            reported = true;
    EXPECT_TRUE(reported);
    auto crumbs = Breadcrumbs();
    EXPECT_NE(std::find(crumbs.begin(), crumbs.end(), "exception occured: uploader gone"), crumbs.end());
}

class RecordingVoice : public TW::VoiceProvider {
  public:
    void SetPid(const std::string&) override {}
    void MuteLocalMicrophone(bool) override {}
    void MuteRemote(const std::string&, bool) override {}
    void DestroyEngine() override { ++destroyed; }
    int destroyed = 0;
};

TEST_F(TWSDKLifecycleTest, QuitSpoolsTheRowsStillInMemoryForTheNextStart) {
    stats_->setPid("p-1");
    stats_->Count("debug", 1, "k", "", "", "", "current", false);
    stats_->Count("popup", 2, "k", "", "", "", "at-once", true);
    stats_->Open("appOpen", 1, 0, 0);
    ASSERT_TRUE(engine().WaitForWorkers());
    engine().RaiseQuit();
    EXPECT_FALSE(stats_->statsTimersEnabled());
    const auto folder = dataDir() / "statsDir";
    std::string counter = sdktest::ReadBytes(folder / (stats_->GetSessoinId() + "_counter_0"));
    EXPECT_EQ(counter.rfind("p-1,gplay|", 0), 0u) << counter;
    EXPECT_NE(counter.find("|debug,1,k,,,,current,"), std::string::npos) << counter;
    EXPECT_NE(counter.find("|popup,2,k,,,,at-once,"), std::string::npos) << counter;
    EXPECT_NE(sdktest::ReadBytes(folder / "open").find(",appOpen,1," + stats_->GetSessoinId()), std::string::npos);
    EXPECT_TRUE(stats_->ImmediateBuffer().empty());
    EXPECT_TRUE(stats_->OpenQueue().empty());
}

TEST_F(TWSDKLifecycleTest, PauseLeavesTheRowsInMemoryAndResumeGoesOnWithThem) {
    stats_->setPid("p-1");
    stats_->Count("debug", 1, "k", "", "", "", "kept", false);
    engine().RaisePause(true);
    engine().Step();
    engine().StepWith(120, 1);
    ASSERT_TRUE(engine().WaitForWorkers());
    EXPECT_FALSE(std::filesystem::exists(dataDir() / "statsDir" / (stats_->GetSessoinId() + "_counter_0")));
    engine().RaisePause(false);
    engine().Step();
    engine().StepWith(15, 1);
    ASSERT_TRUE(engine().WaitForWorkers());
    EXPECT_TRUE(std::filesystem::exists(dataDir() / "statsDir" / (stats_->GetSessoinId() + "_counter_0")));
}

TEST_F(TWSDKLifecycleTest, QuitStopsTheTimersHandsOffAndShutsTheVoiceDown) {
    TW::AVTalk::Init("pid-1");
    auto voice = std::make_shared<RecordingVoice>();
    TW::AVTalk::instance()->SetProvider(voice);
    engine().RaiseQuit();
    EXPECT_FALSE(stats_->statsTimersEnabled());
    EXPECT_EQ(TW::BackgroundStatsUploader::calls().back().method, "setAppState");
    EXPECT_EQ(voice->destroyed, 1);
    EXPECT_EQ(TW::AVTalk::instance(), nullptr);
    EXPECT_EQ(LogCount("[INFO]: [TWSDK/Base]: TWSDK closed"), 1u);
}

// ---- In-app update bookkeeping ------------------------------------------------------------------

TEST_F(TWSDKLifecycleTest, FocusWithAForcedUpdateStartedWritesTwoRowsDeletesTheEntryAndQuits) {
    Deliver("UpdateStart", "IMMEDIATE");
    EXPECT_EQ(Cache().Value("TWIAU", "IMMEDIATE"), "started");
    EXPECT_EQ(Rows().back(), Row("popup", "in_app_update", "hard", "show"));
    const auto before = Rows().size();

    engine().RaiseFocus(false);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), before + 2);
    EXPECT_EQ(rows[before], Row("popup", "in_app_update", "hard", "hide"));
    EXPECT_EQ(rows[before + 1], Row("button", "exit", "hard", "in_app_update"));
    EXPECT_TRUE(engine::Application::quitRequested());
    EXPECT_THROW(Cache().Value("TWIAU", "IMMEDIATE"), TW::TWException);
}

TEST_F(TWSDKLifecycleTest, FocusWithAFlexibleUpdateStartedHidesItsPopupOnce) {
    Deliver("UpdateStart", "FLEXIBLE");
    engine().RaiseFocus(false);
    EXPECT_EQ(Cache().Value("TWIAU", "FLEXIBLE"), "ustartedpopuphidden");
    EXPECT_EQ(Rows().back(), Row("popup", "in_app_update", "soft", "hide"));
    EXPECT_FALSE(engine::Application::quitRequested());
    const auto before = Rows().size();
    engine().RaiseFocus(true);
    EXPECT_EQ(Rows().size(), before);
    // The missing forced-update entry is no error for the flow.
    EXPECT_GE(LogCount("[INFO]: [TWSDK/Base]: IAU immediate update not started"), 2u);
}

TEST_F(TWSDKLifecycleTest, UpdateStartModesWriteTheirRowsAndEntries) {
    const auto before = static_cast<std::ptrdiff_t>(Rows().size());
    Deliver("UpdateStart", "FLEXIBLE");
    Deliver("UpdateStart", "RELOAD");
    Deliver("UpdateStart", "RELOADSTARTED");
    EXPECT_THROW(Cache().Value("TWIAU", "FLEXIBLE"), TW::TWException);
    Deliver("UpdateStart", "FLEXIBLE");
    Deliver("UpdateStart", "RELOADCANCELLED");
    Deliver("UpdateStart", "flexible");
    auto rows = Rows();
    EXPECT_EQ(std::vector<StatsRow>(rows.begin() + before, rows.end()), (std::vector<StatsRow>{
                          Row("popup", "in_app_update", "soft", "show"),
                          Row("popup", "in_app_reload", "soft", "show"),
                          Row("popup", "in_app_reload", "soft", "hide"),
                          Row("button", "yes", "soft", "in_app_reload"),
                          Row("popup", "in_app_update", "soft", "show"),
                          Row("popup", "in_app_reload", "soft", "hide"),
                          Row("button", "no", "soft", "in_app_reload"),
                          Row("debug", "in_app_update", "wrong_mode", ""),
                      }));
}

TEST_F(TWSDKLifecycleTest, UpdateStatusMatchesExactlyAndTheFailureOnItsFirstWord) {
    struct Case {
        std::string message;
        std::vector<StatsRow> rows;
    };
    const std::vector<Case> cases = {
        {"UpdateDownloading", {Row("debug", "UpdateDownloading", "soft", "in_app_update")}},
        {"UpdateDownloaded",
         {Row("debug", "completed", "soft", "in_app_update"), Row("debug", "install_start", "soft", "in_app_update")}},
        {"UpdateFailed 3", {Row("debug", "UpdateFailed 3", "soft", "in_app_update")}},
        {"UpdateFailed", {Row("debug", "UpdateFailed", "soft", "in_app_update")}},
        {"UpdateFailedX", {Row("debug", "UpdateFailedX", "generic", "in_app_update")}},
        {"UpdateCancelled", {Row("button", "not_now", "soft", "in_app_update")}},
        {"UpdateInstalling", {Row("debug", "update", "soft", "in_app_reload")}},
        {"UpdateInstalled", {Row("debug", "completed", "soft", "in_app_reload")}},
        {"UpdatePending", {Row("debug", "Pending", "soft", "in_app_update_reload")}},
        {"updatependING", {Row("debug", "updatependING", "generic", "in_app_update")}},
        {"", {Row("debug", "", "generic", "in_app_update")}},
    };
    for (const Case& c : cases) {
        const auto before = Rows().size();
        Deliver("UpdateStatus", c.message);
        auto rows = Rows();
        EXPECT_EQ(std::vector<StatsRow>(rows.begin() + static_cast<std::ptrdiff_t>(before), rows.end()), c.rows)
            << "message \"" << c.message << "\"";
    }
    EXPECT_EQ(Cache().Value("TWIAU", "FLEXIBLE"), "rstarted");
}

TEST_F(TWSDKLifecycleTest, DownloadingAfterTheHiddenPopupCountsTheUpdateButton) {
    Deliver("UpdateStart", "FLEXIBLE");
    engine().RaiseFocus(false);
    const auto before = Rows().size();
    Deliver("UpdateStatus", "UpdateDownloading");
    auto rows = Rows();
    ASSERT_EQ(rows.size(), before + 2);
    EXPECT_EQ(rows[before], Row("button", "update", "soft", "in_app_update"));
    EXPECT_THROW(Cache().Value("TWIAU", "FLEXIBLE"), TW::TWException);
}

TEST_F(TWSDKLifecycleTest, TheUpdateListenerCallbackRaisesForceUpdate) {
    std::vector<std::string> payloads;
    TW::TWObservable::Instance().RegisterListener(
        TW::TWListener([&](const std::any& payload) { payloads.push_back(std::any_cast<std::string>(payload)); }),
        TW::TWObservableType::ForceUpdate);
    Deliver("IAUListenerCallback", "2");
    EXPECT_EQ(payloads, std::vector<std::string>{"2"});
}

// ---- Notifications -----------------------------------------------------------------------------

class TWSDKNotificationTest : public TWSDKLifecycleTest {
  protected:
    TWSDKNotificationTest() {
        for (auto type : {TW::TWObservableType::PushNotif, TW::TWObservableType::LocalNotif}) {
            TW::TWObservable::Instance().RegisterListener(
                TW::TWListener([this, type](const std::any& payload) { events_.push_back({type, payload}); }), type);
        }
    }
    std::vector<std::pair<TW::TWObservableType, std::any>> events_;
};

TEST_F(TWSDKNotificationTest, APushWithAGoodAndABadPairRaisesTheGoodPairAfterAnErrorLog) {
    Deliver("OnPushNotification", "roomCode=1234567&broken");
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].first, TW::TWObservableType::PushNotif);
    auto record = std::any_cast<std::shared_ptr<TW::PNBackgroundMsgCls>>(events_[0].second);
    EXPECT_EQ(record->data, R"({"roomCode":"1234567"})");
    EXPECT_EQ(LogCount("Error parsing string, incorrect key value count 1, with parameter \"broken\""), 1u);
    // The push facade exists (start-up made it), so nothing waits as launch data.
    EXPECT_FALSE(TW::PushNotif::onAppLaunchData().has_value());
}

TEST_F(TWSDKNotificationTest, EmptyOrAmbiguousNotificationTextsRaiseNothing) {
    for (const std::string text : {"", "a=1&a=2"}) {
        Deliver("OnPushNotification", text);
        Deliver("OnLocalNotification", text);
        EXPECT_EQ(LogCount("Error parsing user info dictionary string: \"" + text + "\""), 2u) << text;
    }
    EXPECT_TRUE(events_.empty());
}

TEST_F(TWSDKNotificationTest, ATextThatIsNotUtf8IsDroppedWithAnError) {
    Deliver("OnPushNotification", "roomCode=\xff\xfe");
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(LogCount("[ERROR]: [TWSDK/Base]: Error parsing user info dictionary string: "), 1u);
}

TEST_F(TWSDKNotificationTest, ALocalNotificationBeforeItsFacadeWaitsForTheFirstListener) {
    Deliver("OnLocalNotification", "reward=daily");
    ASSERT_EQ(events_.size(), 1u);
    auto waiting = TW::LocalNotif::onAppLaunchData();
    ASSERT_TRUE(waiting.has_value());
    EXPECT_EQ(std::any_cast<std::shared_ptr<TW::LNBackgroundMsgCls>>(waiting)->data, R"({"reward":"daily"})");

    std::vector<std::any> late;
    TWSDK::LNInstance()->AddListener(TW::TWListener([&](const std::any& payload) { late.push_back(payload); }));
    ASSERT_EQ(late.size(), 1u);
    EXPECT_FALSE(TW::LocalNotif::onAppLaunchData().has_value());
}

TEST_F(TWSDKNotificationTest, AForegroundMessageMustBeAJsonString) {
    Deliver("OnFGMsgReceive", R"("{\"type\":\"reward\"}")");
    Deliver("OnFGMsgReceive", "null");
    Deliver("OnFGMsgReceive", R"({"type":"reward"})");
    Deliver("OnFGMsgReceive", "not json");
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(std::any_cast<std::shared_ptr<TW::LNForegroundMsgCls>>(events_[0].second)->data, R"({"type":"reward"})");
    EXPECT_EQ(std::any_cast<std::shared_ptr<TW::LNForegroundMsgCls>>(events_[1].second)->data, std::nullopt);
    EXPECT_EQ(LogCount("[ERROR]: [TWSDK/Base]: error while deserialization: "), 2u);
}

}  // namespace
