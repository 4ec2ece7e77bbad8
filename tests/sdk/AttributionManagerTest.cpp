// Attribution, cross-promotion and the login's attribution steps against the stand-in server on
// loopback (backend and attribution routes in-process) with the manual clock: held events, the
// start's conversion data and deep links, the relay to the backend and its failure, retention
// events, invite links with their time limit, and the persistent scene object.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "platform/device/CrashReporter.h"
#include "platform/device/InstallAttribution.h"
#include "sdk/AttributionManager.h"
#include "sdk/CrossPromoManager.h"
#include "sdk/DiskCacheHandler.h"
#include "sdk/StatsSink.h"
#include "sdk/TWSDK.h"
#include "sdk/URIHandler.h"
#include "sdk/UserManager.h"
#include "tests/sdk/BackendTestSupport.h"
#include "tools/devserver/AttributionRoutes.h"
#include "tools/devserver/BackendRoutes.h"

namespace {

using TW::AttributionManager;
using TW::CrossPromoManager;
using Json = nlohmann::json;

constexpr const char* kDevKey = "development-attribution-key";
constexpr const char* kAppId = "brinzel.development";
constexpr std::int64_t kDayMs = 86400000;

class AttributionManagerTest : public sdktest::BackendTest {
  protected:
    AttributionManagerTest() : backend(server, Options()), routes(server, backend.players()) {
        UseSettings(R"({"TW_Brem": {"CurrentServerDetails": ")" + server.baseUrl() +
                    R"(", "RequestTimeoutMs": "3000"}, "TW_Attribution": {"devKey": ")" + kDevKey + R"(", "appID": ")" +
                    kAppId + R"("}})");
        sdktest::ResetBackendClient();
        reporter = std::make_shared<platform::LocalCrashReporter>(platform::LocalCrashReporterSettings{});
        reporter->addSink(crashes);
        TWLogger::SetCrashReporter(reporter);
        TWLogger::InitCrashReporting(true);
        NewProcess();
    }
    ~AttributionManagerTest() override {
        TW::UserManager::Reset();
        AttributionManager::Reset();
        CrossPromoManager::Reset();
    }

    devserver::BackendOptions Options() {
        devserver::BackendOptions options;
        options.nowMilliseconds = [] { return engine::Time::UtcNowMilliseconds(); };
        return options;
    }

    // The client's services as a new process makes them (the disk cache read again from its file).
    void NewProcess() {
        TW::UserManager::Reset();
        AttributionManager::Reset();
        CrossPromoManager::Reset();
        TW::DiskCacheHandler::Reset();
        platform::LocalInstallAttributionSettings settings;
        settings.serverUrl = server.baseUrl();
        settings.requestTimeout = std::chrono::milliseconds(3000);
        sdk = std::make_shared<platform::LocalInstallAttribution>(settings);
        TW::UserManager::SharedController();  // connects the player id the attribution reads
        AttributionManager::SetAttributionSdk(sdk);
        CrossPromoManager::GetInstance()->Init();
    }

    std::shared_ptr<AttributionManager> Attribution() { return AttributionManager::getInstance(); }
    void Start() { Attribution()->InitAttribution(kDevKey, kAppId, false); }

    // Runs frames until pred holds, letting the SDK's and the worker pool's requests finish before
    // each frame, so the manual clock never overtakes a loopback answer.
    bool PumpUntil(const std::function<bool()>& pred, int frames = 400) {
        for (int i = 0; i < frames; ++i) {
            if (pred()) return true;
            EXPECT_TRUE(sdk->waitIdle(std::chrono::seconds(5)));
            EXPECT_TRUE(engine().WaitForWorkers());
            engine().Step();
        }
        return pred();
    }

    void Pump(int frames) {
        (void)PumpUntil([] { return false; }, frames);
    }

    std::string GuestLogin() {
        auto task = TW::UserManager::SharedController()->Login(TW::LoginModes::LOGIN_ANONYMOUS, true, nullptr);
        EXPECT_TRUE(PumpUntil([&] { return task.IsCompleted(); }));
        auto reply = task.Result();
        EXPECT_NE(reply, nullptr);
        // The flush and the relay hand their requests over now.
        Pump(4);
        return reply ? reply->pid.value_or("") : std::string();
    }

    std::vector<Json> EventsNamed(const std::string& prefix) {
        std::vector<Json> found;
        for (const auto& event : routes.events())
            if (event["eventName"].get<std::string>().rfind(prefix, 0) == 0) found.push_back(event);
        return found;
    }

    std::string CachedConversionData() {
        try {
            return TW::DiskCacheHandler::getInstance().Value(CrossPromoManager::kSection, CrossPromoManager::kEntry);
        } catch (const std::exception&) {
            return "(none)";
        }
    }

    std::size_t LogCount(std::string_view text) {
        std::size_t count = 0;
        for (const auto& line : log().lines())
            if (line.text.find(text) != std::string::npos) ++count;
        return count;
    }

    std::vector<std::string> Breadcrumbs() const {
        std::vector<std::string> texts;
        for (const auto& event : crashes->events())
            if (event.kind == platform::CrashEvent::Kind::Breadcrumb) texts.push_back(event.message);
        return texts;
    }

    devserver::BackendRoutes backend;
    devserver::AttributionRoutes routes;
    std::shared_ptr<platform::LocalInstallAttribution> sdk;
    std::shared_ptr<platform::RecordingCrashSink> crashes = std::make_shared<platform::RecordingCrashSink>();
    std::shared_ptr<platform::LocalCrashReporter> reporter;
};

// ---- Events ---------------------------------------------------------------------------------------

TEST_F(AttributionManagerTest, EventsHeldBeforeTheStartAndTheLoginAreSentAtTheFlushWithThatMomentsUserid) {
    Attribution()->sendEvent("tutorial_start", {{"step", "1"}});
    Start();
    Attribution()->sendEvent("tutorial_end", {});
    ASSERT_TRUE(sdk->waitIdle(std::chrono::seconds(5)));
    EXPECT_TRUE(routes.events().empty());
    EXPECT_EQ(routes.starts(), 1u);

    const std::string pid = GuestLogin();
    ASSERT_FALSE(pid.empty());
    ASSERT_TRUE(sdk->waitIdle(std::chrono::seconds(5)));
    const auto events = routes.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["eventName"], "tutorial_start");
    EXPECT_EQ(events[0]["eventValues"], (Json{{"step", "1"}, {"userid", pid}}));
    EXPECT_EQ(events[1]["eventName"], "tutorial_end");
    EXPECT_EQ(events[1]["eventValues"], (Json{{"userid", pid}}));
    EXPECT_EQ(events[0]["attributionId"], Attribution()->getAttributionId());
    // The login requests carry the attribution id.
    bool carried = false;
    for (const auto& request : server.requests())
        if (request.path == "/userLoadOrCreate")
            carried = Json::parse(request.body)["attributionId"] == Attribution()->getAttributionId();
    EXPECT_TRUE(carried);

    Attribution()->sendEvent("level_up", {});
    ASSERT_TRUE(sdk->waitIdle(std::chrono::seconds(5)));
    EXPECT_EQ(routes.events().back()["eventValues"], (Json{{"userid", pid}}));
}

TEST_F(AttributionManagerTest, OnlyATrackedRetentionDayAboveTheReportedOneSendsItsEvent) {
    Start();
    const std::string pid = GuestLogin();
    ASSERT_FALSE(pid.empty());
    struct Case {
        std::int64_t days;
        int reported;
        bool sent;
    };
    for (const Case& c : {Case{3, 2, true}, Case{8, 0, false}, Case{3, 3, false}, Case{2, 3, false}, Case{14, 7, true},
                          Case{0, 0, false}}) {
        engine::PlayerPrefs::SetInt(TW::UserManager::kRetentionPreference, c.reported);
        backend.players().update(pid, [&](devserver::BackendPlayer& player) {
            player.profile["audit"]["firstLoadTime"] = engine::Time::UtcNowMilliseconds() - c.days * kDayMs - 3600000;
        });
        const std::size_t before = EventsNamed("d").size();
        GuestLogin();
        ASSERT_TRUE(sdk->waitIdle(std::chrono::seconds(5)));
        const auto retention = EventsNamed("d");
        ASSERT_EQ(retention.size(), before + (c.sent ? 1 : 0)) << c.days << " after " << c.reported;
        if (c.sent) {
            EXPECT_EQ(retention.back()["eventName"], "d" + std::to_string(c.days));
            EXPECT_EQ(retention.back()["eventValues"]["userid"], pid);
        }
        EXPECT_EQ(engine::PlayerPrefs::GetInt(TW::UserManager::kRetentionPreference), c.sent ? c.days : c.reported);
    }
}

// ---- Conversion data and the cross-promotion relay -----------------------------------------------

TEST_F(AttributionManagerTest, OnlyConversionDataWithAGameIdIsRelayed) {
    struct Case {
        std::string data;
        bool relayed;
    };
    for (const Case& c : {Case{R"({"game_id": "carrom2", "campaign": "x"})", true}, Case{R"({"campaign": "x"})", false},
                          Case{R"({"game_id": null})", false}, Case{R"({"game_id": ""})", true},
                          Case{"not json", false}, Case{"[1]", false}}) {
        CrossPromoManager::Reset();
        TW::DiskCacheHandler::getInstance().deleteSectionEntry(CrossPromoManager::kSection, CrossPromoManager::kEntry);
        Attribution()->onConversionDataSuccess(c.data);
        EXPECT_EQ(CrossPromoManager::GetInstance()->conversionData(), c.relayed ? c.data : "") << c.data;
        EXPECT_EQ(CachedConversionData(), c.relayed ? c.data : "(none)") << c.data;
    }
}

TEST_F(AttributionManagerTest, ConversionDataBeforeLoginIsKeptOnDiskPostedAfterTheLoginAndThenDeleted) {
    const Json conversion = {{"game_id", "carrom2"}, {"media_source", "cross_promo"}};
    routes.setConversionData(conversion);
    Start();
    ASSERT_TRUE(PumpUntil([] { return !CrossPromoManager::GetInstance()->conversionData().empty(); }));
    EXPECT_EQ(Json::parse(CachedConversionData()), conversion);
    EXPECT_EQ(server.requestCount(), 1u);  // the start only: nothing is posted before a login

    const std::string pid = GuestLogin();
    ASSERT_TRUE(PumpUntil([&] { return routes.crossPromoData(pid).size() == 1; }));
    EXPECT_EQ(Json::parse(routes.crossPromoData(pid)[0]), conversion);
    ASSERT_TRUE(PumpUntil([&] { return CachedConversionData() == "(none)"; }));
    EXPECT_TRUE(CrossPromoManager::GetInstance()->isLoginSuccess());

    // Data arriving after the login goes at once.
    CrossPromoManager::GetInstance()->UpdateConversionData(R"({"game_id":"carrom3"})");
    ASSERT_TRUE(PumpUntil([&] { return routes.crossPromoData(pid).size() == 2; }));
}

TEST_F(AttributionManagerTest, AFailedPostKeepsTheEntryForTheNextProcess) {
    routes.setCrossPromoFailing(true);
    CrossPromoManager::GetInstance()->UpdateConversionData(R"({"game_id":"carrom2"})");
    const std::string pid = GuestLogin();
    ASSERT_TRUE(PumpUntil([] {
        for (const auto& row : TW::StatsSink::WaitingRows())
            if (row.counter == "TWSDK.error" && row.kingdom == "CrossPromo.RegisterPromo") return true;
        return false;
    }));
    EXPECT_TRUE(routes.crossPromoData(pid).empty());
    EXPECT_EQ(CachedConversionData(), R"({"game_id":"carrom2"})");
    bool crumb = false;
    for (const auto& text : Breadcrumbs()) crumb = crumb || text.rfind("CrossPromo_", 0) == 0;
    EXPECT_TRUE(crumb);

    // The next process sends it after its first login, not earlier.
    routes.setCrossPromoFailing(false);
    NewProcess();
    EXPECT_EQ(CrossPromoManager::GetInstance()->conversionData(), R"({"game_id":"carrom2"})");
    Pump(5);
    EXPECT_TRUE(routes.crossPromoData(pid).empty());
    GuestLogin();
    ASSERT_TRUE(PumpUntil([&] { return routes.crossPromoData(pid).size() == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return CachedConversionData() == "(none)"; }));
}

// ---- Deep links ----------------------------------------------------------------------------------

TEST_F(AttributionManagerTest, ADeepLinkWithACampaignReachesTheRouterOnce) {
    std::vector<TW::TWSDK::QueryMap> routed;
    TW::TWSDK::RegisterURIHandler("private_room", [&](const TW::TWSDK::QueryMap& map) { routed.push_back(map); });
    routes.setDeepLink({{"status", "FOUND"},
                        {"isDeferred", true},
                        {"deepLink",
                         {{"campaign", "private_room"},
                          {"deep_link_value", "123456"},
                          {"media_source", "share"},
                          {"match_type", "referrer"}}}});
    Start();
    ASSERT_TRUE(PumpUntil([] { return TW::URIHandler::getInstance().pendingParameters().has_value(); }));
    TW::TWSDK::TriggerURIHandlers();
    TW::TWSDK::TriggerURIHandlers();
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0].at("deep_link_value"), "123456");
    EXPECT_TRUE(
        logged("This is a deferred deep link{match_type = referrer, deep_link_value = 123456, "
               "media_source = share, campaign = private_room}"));
}

TEST_F(AttributionManagerTest, AppOpenAttributionGoesToTheRouter) {
    std::vector<TW::TWSDK::QueryMap> routed;
    TW::TWSDK::RegisterURIHandler("friend_invite", [&](const TW::TWSDK::QueryMap& map) { routed.push_back(map); });
    routes.setAppOpenAttribution(
        {{"campaign", "friend_invite"}, {"deep_link_value", "654321"}, {"sub_param", nullptr}});
    Start();
    ASSERT_TRUE(PumpUntil([] { return TW::URIHandler::getInstance().pendingParameters().has_value(); }));
    TW::TWSDK::TriggerURIHandlers();
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0].at("deep_link_value"), "654321");
}

// ---- Invite links --------------------------------------------------------------------------------

TEST_F(AttributionManagerTest, TwoConcurrentInviteLinksAreServedInTurnEachWithItsOwnLink) {
    Start();
    auto first = Attribution()->generateInviteLink("invite", {{"deep_link_value", "123456"}, {"c", "private_table"}});
    auto second = Attribution()->generateInviteLink("invite", {{"deep_link_value", "654321"}, {"c", "private_table"}});
    ASSERT_TRUE(PumpUntil([&] { return first.IsCompleted() && second.IsCompleted(); }));
    EXPECT_EQ(first.Result(),
              "https://brinzel.link/invite?c=private_table&deep_link_value=123456&is_retargeting=true&iscache=false");
    EXPECT_EQ(second.Result(),
              "https://brinzel.link/invite?c=private_table&deep_link_value=654321&is_retargeting=true&iscache=false");
    EXPECT_FALSE(Attribution()->linkGenerationInProgress());
}

TEST_F(AttributionManagerTest, AnInviteLinkThatNeverComesEndsEmptyAfterTheBound) {
    Start();
    Attribution()->SetInviteLinkTimeout(std::chrono::milliseconds(1000));
    routes.setInviteLinksAnswered(false);
    auto silent = Attribution()->generateInviteLink("invite", {{"deep_link_value", "123456"}});
    auto queued = Attribution()->generateInviteLink("invite", {{"deep_link_value", "222222"}});
    ASSERT_TRUE(PumpUntil([&] { return silent.IsCompleted(); }));
    EXPECT_EQ(silent.Result(), "");
    EXPECT_EQ(LogCount("No invite link arrived within 1000 ms: the link is empty"), 1u);
    // The request behind it gets its own time and, once links are answered again, its own link.
    routes.setInviteLinksAnswered(true);
    auto answered = Attribution()->generateInviteLink("invite", {{"deep_link_value", "333333"}});
    ASSERT_TRUE(PumpUntil([&] { return queued.IsCompleted() && answered.IsCompleted(); }));
    EXPECT_NE(answered.Result().find("deep_link_value=333333"), std::string::npos);
}

TEST_F(AttributionManagerTest, TheBoundComesFromTheSettings) {
    UseSettings(R"({"TW_Attribution": {"InviteLinkTimeoutMs": "2500"}})");
    AttributionManager::Reset();
    EXPECT_EQ(Attribution()->inviteLinkTimeout(), std::chrono::milliseconds(2500));
    UseSettings(R"({"TW_Attribution": {"InviteLinkTimeoutMs": "soon"}})");
    AttributionManager::Reset();
    EXPECT_EQ(Attribution()->inviteLinkTimeout(), AttributionManager::kDefaultInviteLinkTimeout);
}

// ---- The persistent scene object -----------------------------------------------------------------

TEST_F(AttributionManagerTest, LosingTheHotObjectForgetsTheManagerAndAStaleOneChangesNothing) {
    auto first = Attribution();
    engine::GameObject* object = engine::GameObject::Find(AttributionManager::kObjectName);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(engine::GameObject::FindAll(AttributionManager::kObjectName).size(), 1u);

    // A second object with the component, which the manager did not make, is stale.
    engine::GameObject& stale = engine::GameObject::Create(AttributionManager::kObjectName);
    stale.AddComponent<TW::AttributionComponent>();
    engine::GameObject::Destroy(&stale);
    engine().Step();
    EXPECT_EQ(LogCount("A stale AttributionManager instance is destroyed: ignored"), 1u);
    EXPECT_EQ(Attribution(), first);

    engine::GameObject::Destroy(object);
    engine().Step();
    EXPECT_EQ(LogCount("is being destroyed although it should live as long as the app"), 1u);
    auto second = Attribution();
    EXPECT_NE(second, first);
    EXPECT_NE(engine::GameObject::Find(AttributionManager::kObjectName), nullptr);
}

}  // namespace
