// The login flows, the login cache, logout and the game-method and friend calls against the
// stand-in backend over loopback: request bodies, the cached login and its fallback, the re-login
// and repeat on an expired token, the login check, the token choice and the failure reports.
#include <gtest/gtest.h>

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BackendTestSupport.h"
#include "engine/PlayerPrefs.h"
#include "engine/SystemInfo.h"
#include "engine/Time.h"
#include "platform/device/CrashReporter.h"
#include "platform/device/InstallReferrer.h"
#include "platform/device/SocialLogin.h"
#include "SdkRootTestSupport.h"
#include "sdk/AttributionManager.h"
#include "sdk/DiskCacheHandler.h"
#include "sdk/FBLogin.h"
#include "sdk/IAUpdates.h"
#include "sdk/ErrorResponse.h"
#include "sdk/LoginResponse.h"
#include "sdk/MethodCallResponse.h"
#include "sdk/PlayInstallReferrer.h"
#include "sdk/TWSDKPlayer.h"
#include "sdk/UserManager.h"
#include "services/StatsController.h"
#include "social/AVTalk.h"
#include "social/SdkConnection.h"
#include "tools/devserver/BackendRoutes.h"

namespace {

using devserver::Reply;
using platform::json::Json;
using TW::LoginModes;
using TW::PlayerLoadResponse;
using TW::UserManager;

// A piece of the player load the stand-in sends as "data".
struct LoadData {
    std::optional<std::string> gsRoot;
    std::int32_t debugFlag = -1;
};
BRINZEL_JSON_RECORD(LoadData, gsRoot, debugFlag)

// What listeners of the Login events received, in order.
struct LoginEvents {
    std::vector<std::string> errors;
    std::vector<std::string> logins;   // mode names
    std::vector<std::string> methods;  // method names
    std::size_t count() const { return errors.size() + logins.size() + methods.size(); }
};

class UserManagerTest : public sdktest::BackendTest {
  protected:
    UserManagerTest() : backend(server, Options()) {
        Reset();
        crashReporter = std::make_shared<platform::LocalCrashReporter>(platform::LocalCrashReporterSettings{});
        crashReporter->addSink(crashes);
        TWLogger::SetCrashReporter(crashReporter);
        TWLogger::InitCrashReporting(true);
        TW::RegisterStatsWithSdk();
        TW::RegisterSocialWithSdk();
        stats = TW::StatsController::GetSharedController("", "device", "brinzel", 60, 60);
        UserManager::AddListener(TW::TWListener::Keyed(this, "events", [this](const std::any& payload) {
            if (auto* error = std::any_cast<std::shared_ptr<TW::ErrorResponse>>(&payload))
                events.errors.push_back((*error)->error);
            else if (auto* login = std::any_cast<std::shared_ptr<TW::LoginResponse>>(&payload))
                events.logins.push_back((*login)->loginMode);
            else if (auto* method = std::any_cast<std::shared_ptr<TW::MethodCallResponse>>(&payload))
                events.methods.push_back((*method)->methodName);
        }));
        manager()->RegisterLoginCallBack([this](std::shared_ptr<PlayerLoadResponse> reply) {
            callbacks.push_back(std::move(reply));
        });
    }
    ~UserManagerTest() override { Reset(); }

    static void Reset() {
        UserManager::Reset();
        TW::PlayInstallReferrer::Reset();
    }

    devserver::BackendOptions Options() {
        devserver::BackendOptions options;
        options.nowMilliseconds = [this] { return serverNow; };
        return options;
    }

    static std::shared_ptr<UserManager> manager() { return UserManager::SharedController(); }

    template <class T>
    T Await(engine::Task<T> task) {
        EXPECT_TRUE(engine().StepUntil([&] { return task.IsCompleted(); }));
        return task.Result();
    }
    template <class T>
    std::string FailureOf(engine::Task<T> task) {
        EXPECT_TRUE(engine().StepUntil([&] { return task.IsCompleted(); }));
        if (!task.IsFaulted()) return "(no failure)";
        try {
            std::rethrow_exception(task.Exception());
        } catch (const std::exception& error) {
            return error.what();
        }
    }

    std::shared_ptr<PlayerLoadResponse> GuestLogin() {
        return Await(manager()->Login(LoginModes::LOGIN_ANONYMOUS, true, nullptr));
    }

    std::vector<std::string> Targets() const {
        std::vector<std::string> targets;
        for (const auto& request : server.requests()) targets.push_back(request.target);
        return targets;
    }
    Json Body(std::size_t index) const { return Json::parse(server.requests().at(index).body); }

    std::string CachedLogin(const std::string& entry) {
        return TW::DiskCacheHandler::getInstance().Value(UserManager::kCacheSection, entry, "");
    }

    // A fresh process over the same data folder: the cache is read from its file again.
    void Restart() {
        Reset();
        TW::DiskCacheHandler::Reset();
        sdktest::ResetBackendClient();
        manager()->RegisterLoginCallBack([this](std::shared_ptr<PlayerLoadResponse> reply) {
            callbacks.push_back(std::move(reply));
        });
        callbacks.clear();
        events = {};
        server.clearRequests();
    }

    bool breadcrumb(const std::string& text) const {
        for (const auto& event : crashes->events())
            if (event.kind == platform::CrashEvent::Kind::Breadcrumb && event.message == text) return true;
        return false;
    }

    std::shared_ptr<platform::RecordingCrashSink> crashes = std::make_shared<platform::RecordingCrashSink>();
    std::shared_ptr<platform::LocalCrashReporter> crashReporter;
    std::int64_t serverNow = engine::Time::UtcNowMilliseconds();
    devserver::BackendRoutes backend;
    std::shared_ptr<TW::StatsController> stats;
    LoginEvents events;
    std::vector<std::shared_ptr<PlayerLoadResponse>> callbacks;
};

// ---- Guest login and the login cache ----------------------------------------------------------

TEST_F(UserManagerTest, GuestLoginPostsTheDeviceAndReferrerAndKeepsTheLoginProtected) {
    platform::LocalInstallReferrerSettings referrer;
    referrer.referrer = platform::InstallReferrerInfo{"utm_source=friend", 1700000000, 1700000100, std::nullopt,
                                                      std::nullopt, "1.0", false};
    Reset();
    auto service = std::make_shared<platform::LocalInstallReferrer>(referrer);
    TW::PlayInstallReferrer::SetService(service);
    manager()->RegisterLoginCallBack([this](std::shared_ptr<PlayerLoadResponse> reply) {
        callbacks.push_back(std::move(reply));
    });
    // The service answers on a thread of its own.
    ASSERT_TRUE(service->waitIdle(std::chrono::seconds(5)));

    auto reply = GuestLogin();
    ASSERT_NE(reply, nullptr);
    ASSERT_EQ(Targets(), std::vector<std::string>{"/userLoadOrCreate"});
    const Json body = Body(0);
    EXPECT_EQ(body["duid"], UserManager::GenerateDuid());
    EXPECT_EQ(body["snid"], "");
    EXPECT_EQ(body["snidType"], "0");
    EXPECT_EQ(body["gameData"], "");
    EXPECT_TRUE(body["auditInfo"].is_object());
    EXPECT_EQ(body["installReferrerDetails"]["InstallReferrer"], "utm_source=friend");
    EXPECT_EQ(body["installReferrerDetails"]["InstallBeginTimestampSeconds"], 1700000100);
    EXPECT_TRUE(body["installReferrerDetails"]["Error"].is_null());

    EXPECT_EQ(manager()->GetPid(), reply->pid.value());
    EXPECT_EQ(manager()->GetLoginMode(), LoginModes::LOGIN_ANONYMOUS);
    EXPECT_EQ(manager()->getServerCountry(), "Localland");
    EXPECT_EQ(events.logins, std::vector<std::string>{"LOGIN_ANONYMOUS"});
    ASSERT_EQ(callbacks.size(), 1u);
    EXPECT_EQ(callbacks[0], reply);

    const std::string token = backend.players().find(*reply->pid)->accessToken;
    EXPECT_EQ(manager()->GetUserProfileData()->access_token, token);
    EXPECT_EQ(CachedLogin("login_mode"), "LOGIN_ANONYMOUS");
    EXPECT_EQ(CachedLogin("pid"), *reply->pid);
    EXPECT_EQ(CachedLogin("duid"), UserManager::GenerateDuid());
    EXPECT_EQ(CachedLogin("access_token"), token);
    const std::string file = sdktest::ReadBytes(TW::DiskCacheHandler::getInstance().filePath());
    EXPECT_NE(file.find("TW_Login"), std::string::npos);
    EXPECT_EQ(file.find(token), std::string::npos);
}

TEST_F(UserManagerTest, AReferrerErrorIsLoggedAndNothingIsSent) {
    platform::LocalInstallReferrerSettings referrer;
    // A code outside the service's list carries an exception.
    referrer.errorCode = static_cast<platform::InstallReferrerCode>(7);
    Reset();
    auto service = std::make_shared<platform::LocalInstallReferrer>(referrer);
    TW::PlayInstallReferrer::SetService(service);
    manager();
    ASSERT_TRUE(service->waitIdle(std::chrono::seconds(5)));
    ASSERT_NE(GuestLogin(), nullptr);
    EXPECT_TRUE(Body(0)["installReferrerDetails"].is_null());
    EXPECT_TRUE(logged("[ERROR]: [TWSDK/UserManager]: error getting referrer data: possibly installed without link"));
    EXPECT_TRUE(logged("[ERROR]: [TWSDK/UserManager]: Exception message: Unexpected response code arrived"));
}

TEST_F(UserManagerTest, ARestartWithACachedSocialLoginPostsTheCachedPidAndToken) {
    auto first = GuestLogin();
    ASSERT_NE(first, nullptr);
    const std::string token = backend.players().find(*first->pid)->accessToken;
    TW::DiskCacheHandler::getInstance().UpdateData(UserManager::kCacheSection, "login_mode", "LOGIN_FACEBOOK");
    Restart();

    auto reply = Await(manager()->AutoLogin(nullptr));
    ASSERT_NE(reply, nullptr);
    ASSERT_EQ(Targets(), std::vector<std::string>{"/login"});
    const Json body = Body(0);
    EXPECT_EQ(body["pid"], *first->pid);
    EXPECT_EQ(body["accessToken"], token);
    EXPECT_EQ(body["duid"], UserManager::GenerateDuid());
    EXPECT_EQ(body["appLoadEvent"], true);
    EXPECT_EQ(manager()->GetLoginMode(), LoginModes::LOGIN_FACEBOOK);
    EXPECT_EQ(manager()->GetPid(), *first->pid);
    EXPECT_EQ(events.logins, std::vector<std::string>{"LOGIN_FACEBOOK"});
    ASSERT_EQ(callbacks.size(), 1u);
    EXPECT_EQ(callbacks[0], reply);
    EXPECT_EQ(CachedLogin("access_token"), token);
    for (int step = 1; step <= 8; ++step)
        EXPECT_TRUE(breadcrumb("inside usermanager autologin " + std::to_string(step))) << step;
}

TEST_F(UserManagerTest, ARefusedCachedLoginFallsBackToAFullLoginThatCallsBackTwice) {
    auto first = GuestLogin();
    ASSERT_NE(first, nullptr);
    backend.players().expireToken(*first->pid);
    Restart();

    auto reply = Await(manager()->AutoLogin(nullptr));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(Targets(), (std::vector<std::string>{"/login", "/userLoadOrCreate"}));
    EXPECT_EQ(*reply->pid, *first->pid);
    ASSERT_EQ(callbacks.size(), 2u);
    EXPECT_EQ(callbacks[0], reply);
    EXPECT_EQ(callbacks[1], reply);
    EXPECT_EQ(events.logins, (std::vector<std::string>{"LOGIN_ANONYMOUS", "LOGIN_ANONYMOUS"}));
    EXPECT_EQ(CachedLogin("access_token"), backend.players().find(*first->pid)->accessToken);
}

TEST_F(UserManagerTest, AClosedPortEndsTheCachedLoginWithOneReportAndNoFullLogin) {
    ASSERT_NE(GuestLogin(), nullptr);
    Restart();
    UseBackend("http://127.0.0.1:" + std::to_string(ClosedPort()));

    EXPECT_EQ(Await(manager()->AutoLogin(nullptr)), nullptr);
    EXPECT_EQ(events.errors.size(), 1u);
    EXPECT_TRUE(events.logins.empty());
    EXPECT_TRUE(callbacks.empty());
    EXPECT_FALSE(manager()->isLoginInProgress());
    EXPECT_EQ(manager()->GetLoginMode(), LoginModes::LOGIN_ANONYMOUS);
}

TEST_F(UserManagerTest, ACachedLoginWithoutDeviceIdOrWithModeNoneEndsSilently) {
    for (const std::string mode : {"LOGIN_ANONYMOUS", "NONE", "LOGIN_SOMETHING"}) {
        Restart();
        auto& cache = TW::DiskCacheHandler::getInstance();
        cache.deleteSection(UserManager::kCacheSection);
        cache.UpdateData(UserManager::kCacheSection, "login_mode", mode);
        cache.UpdateData(UserManager::kCacheSection, "pid", "1000001");
        cache.UpdateData(UserManager::kCacheSection, "access_token", "t");
        if (mode != "LOGIN_ANONYMOUS") cache.UpdateData(UserManager::kCacheSection, "duid", "d");

        EXPECT_EQ(Await(manager()->AutoLogin(nullptr)), nullptr) << mode;
        EXPECT_EQ(events.count(), 0u) << mode;
        EXPECT_TRUE(callbacks.empty()) << mode;
        EXPECT_EQ(server.requestCount(), 0u) << mode;
    }
}

TEST_F(UserManagerTest, ACachedLoginWithoutCacheIsReported) {
    EXPECT_EQ(Await(manager()->AutoLogin(nullptr)), nullptr);
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_NE(events.errors[0].find("not found"), std::string::npos);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(UserManagerTest, ReloadUserRunsTheCachedLogin) {
    ASSERT_NE(GuestLogin(), nullptr);
    server.clearRequests();
    ASSERT_NE(Await(manager()->ReloadUser()), nullptr);
    EXPECT_EQ(Targets(), std::vector<std::string>{"/login"});
    EXPECT_TRUE(breadcrumb("inside usermanager reloaduser"));
}

// ---- Login while busy, Apple, logout ------------------------------------------------------------

TEST_F(UserManagerTest, ALoginDuringALoginGivesNullAndTheFirstCompletes) {
    auto first = manager()->Login(LoginModes::LOGIN_ANONYMOUS, true, nullptr);
    ASSERT_TRUE(manager()->isLoginInProgress());
    auto second = manager()->Login(LoginModes::LOGIN_ANONYMOUS, true, nullptr);
    ASSERT_TRUE(second.IsCompleted());
    EXPECT_EQ(second.Result(), nullptr);
    auto reply = Await(std::move(first));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(callbacks.size(), 1u);
    EXPECT_EQ(events.logins.size(), 1u);
    EXPECT_FALSE(manager()->isLoginInProgress());
}

TEST_F(UserManagerTest, AnAppleLoginSendsNothingLogsOutAndCallsBackNull) {
    ASSERT_NE(GuestLogin(), nullptr);
    server.clearRequests();
    callbacks.clear();
    EXPECT_EQ(Await(manager()->Login(LoginModes::LOGIN_APPLE, true, nullptr)), nullptr);
    EXPECT_EQ(server.requestCount(), 0u);
    ASSERT_EQ(callbacks.size(), 1u);
    EXPECT_EQ(callbacks[0], nullptr);
    EXPECT_EQ(manager()->GetLoginMode(), LoginModes::NONE);
    EXPECT_EQ(manager()->GetUserProfileData(), nullptr);
    EXPECT_EQ(CachedLogin("pid"), "");
}

TEST_F(UserManagerTest, LogoutForgetsThePlayerAndTheCache) {
    ASSERT_NE(GuestLogin(), nullptr);
    manager()->Logout();
    EXPECT_EQ(manager()->GetPid(), "");
    EXPECT_EQ(manager()->GetPlayerLoadResponse(), nullptr);
    EXPECT_EQ(manager()->GetLoginMode(), LoginModes::NONE);
    const std::string file = sdktest::ReadBytes(TW::DiskCacheHandler::getInstance().filePath());
    EXPECT_EQ(file.find("TW_Login"), std::string::npos);
}

// ---- Taking in a reply --------------------------------------------------------------------------

std::shared_ptr<PlayerLoadResponse> Reply(const std::string& token, const Json& expiry) {
    Json text = {{"pid", "42"},
                 {"accessToken", "reply-level"},
                 {"expiryTime", 1},
                 {"playerData", {{"pid", "42"}, {"accessToken", token}, {"expiryTime", expiry}}},
                 {"data", Json::object()}};
    return TW::BremSerializationUtil::CreateBremResponseFromJSONValue(text);
}

TEST_F(UserManagerTest, TheLaterExpiryChoosesTheTokenOfProfileAndReply) {
    struct Case {
        std::int64_t replyExpiry;
        std::string expected;
    };
    for (const Case& c : {Case{50, "first"}, Case{100, "first"}, Case{150, "second"}}) {
        manager()->initializeLoginFlow(LoginModes::LOGIN_ANONYMOUS, nullptr);
        ASSERT_NE(manager()->handleBremServerResponse(Reply("first", "100")), nullptr);
        auto reply = manager()->handleBremServerResponse(Reply("second", c.replyExpiry));
        ASSERT_NE(reply, nullptr);
        auto profile = manager()->GetUserProfileData();
        EXPECT_EQ(profile->access_token, c.expected) << c.replyExpiry;
        EXPECT_EQ(reply->accessToken, c.expected) << c.replyExpiry;
        EXPECT_EQ(reply->expiryTime, std::max<std::int64_t>(100, c.replyExpiry)) << c.replyExpiry;
        EXPECT_EQ(manager()->GetPlayerObject<TW::TWSDKPlayer>()->accessToken, c.expected) << c.replyExpiry;
    }
}

TEST_F(UserManagerTest, AReplyWithoutTokenOrReadableExpiryIsRefused) {
    manager()->initializeLoginFlow(LoginModes::LOGIN_ANONYMOUS, nullptr);
    for (const Json& expiry : {Json("soon"), Json(nullptr), Json(1.5), Json("")})
        EXPECT_THROW(manager()->handleBremServerResponse(Reply("t", expiry)), TW::TWException) << expiry.dump();
    auto noRecord = Reply("t", 5);
    noRecord->playerData.reset();
    EXPECT_THROW(manager()->handleBremServerResponse(noRecord), TW::TWException);
    EXPECT_EQ(manager()->GetPlayerLoadResponse(), nullptr);
}

// ---- Game methods -------------------------------------------------------------------------------

TEST_F(UserManagerTest, AGameMethodBeforeLoginIsRefusedWithoutARequest) {
    EXPECT_EQ(FailureOf(manager()->callGameMethod("collectLoginReward", nullptr)),
              "At callGameMethod : Please login first");
    EXPECT_EQ(FailureOf(manager()->callBremMethod("BremFetchFriends", "")), "At callBremMethod : Please login first");
    EXPECT_EQ(events.errors, (std::vector<std::string>{"Please login first", "Please login first"}));
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(manager()->BremProcessPayment("token", "gem_pack", "t1", "gplay", "1.00", "EUR"), nullptr);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(UserManagerTest, AnExpiredTokenLogsInOnceAndRepeatsWithTheNewToken) {
    auto login = GuestLogin();
    ASSERT_NE(login, nullptr);
    const std::string pid = *login->pid;
    const std::string oldToken = backend.players().find(pid)->accessToken;
    backend.players().expireToken(pid);
    server.clearRequests();
    events = {};

    auto reply = Await(manager()->callGameMethod("collectLoginReward", Json::object()));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(Targets(), (std::vector<std::string>{"/methodCall", "/userLoadOrCreate", "/methodCall"}));
    const std::string newToken = backend.players().find(pid)->accessToken;
    EXPECT_NE(newToken, oldToken);
    EXPECT_EQ(Body(0)["accessToken"], oldToken);
    EXPECT_EQ(Body(2)["accessToken"], newToken);
    EXPECT_EQ(Body(2)["pid"], pid);
    EXPECT_EQ(events.logins, std::vector<std::string>{"LOGIN_ANONYMOUS"});
    EXPECT_EQ(events.methods, std::vector<std::string>{"collectLoginReward"});
    EXPECT_TRUE(logged("[DEBUG]: [TWSDK/UserManager]: Retrying the userCallMethods, with fresh accessToken "
                       "collectLoginReward"));
    EXPECT_EQ(manager()->GetPlayerLoadResponse(), reply);
}

TEST_F(UserManagerTest, AnUnknownMethodIsNotRepeatedAndReportedAfterNotAbleToAuthenticate) {
    ASSERT_NE(GuestLogin(), nullptr);
    auto before = manager()->GetPlayerLoadResponse();
    server.clearRequests();
    events = {};
    EXPECT_EQ(Await(manager()->callGameMethod("noSuchMethod", nullptr)), nullptr);
    EXPECT_EQ(Targets(), std::vector<std::string>{"/methodCall"});
    ASSERT_EQ(events.errors.size(), 2u);
    EXPECT_EQ(events.errors[0], "Not able to authenticate");
    EXPECT_EQ(events.errors[1].rfind("Not able to authenticate", 0), 0u);
    EXPECT_TRUE(events.methods.empty());
    EXPECT_TRUE(logged("[WARN]: [TWSDK/UserManager]: Exception occured while calling userCallMethods noSuchMethod"));
    EXPECT_EQ(manager()->GetPlayerLoadResponse(), before);
}

TEST_F(UserManagerTest, AMethodAnsweredWithEmptyDataKeepsTheLoginsGameData) {
    ASSERT_NE(GuestLogin(), nullptr);
    auto loaded = manager()->GetPlayerLoadReponseObject<LoadData>();
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->gsRoot.has_value());
    EXPECT_EQ(manager()->GetPlayerLoadReponseObject<LoadData>(), loaded);

    auto reply = Await(manager()->callGameMethod("collectLoginReward", Json::object()));
    ASSERT_NE(reply, nullptr);
    auto after = manager()->GetPlayerLoadReponseObject<LoadData>();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, loaded);  // the slot follows the new reply
    EXPECT_EQ(after->gsRoot, loaded->gsRoot);
    EXPECT_EQ(after->debugFlag, loaded->debugFlag);
}

// ---- Friends ------------------------------------------------------------------------------------

TEST_F(UserManagerTest, FetchingFriendsSendsTheOwnPidAndAnUnknownNameSendsNothing) {
    auto login = GuestLogin();
    ASSERT_NE(login, nullptr);
    server.clearRequests();
    auto friends = Await(manager()->callBremMethod("BremFetchFriends", "x"));
    ASSERT_NE(friends, nullptr);
    ASSERT_EQ(Targets(), std::vector<std::string>{"/fetchFriends"});
    EXPECT_EQ(Body(0)["pid"], *login->pid);
    EXPECT_EQ(Body(0)["accessToken"], manager()->GetUserProfileData()->access_token);

    server.clearRequests();
    events = {};
    EXPECT_EQ(FailureOf(manager()->callBremMethod("BremPokeFriend", "x")), "Not able to authenticate");
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(events.errors, std::vector<std::string>{"Not able to authenticate"});
}

TEST_F(UserManagerTest, FriendOperationsPutTheOwnPidOnTheirSide) {
    auto login = GuestLogin();
    ASSERT_NE(login, nullptr);
    const std::string self = *login->pid;
    struct Case {
        std::string name;
        std::string target;
        std::string firstKey;
        std::string firstValue;
        std::string secondKey;
        std::string secondValue;
    };
    server.script("/sendFriendRequest", Reply::json(Json(nullptr)));
    for (const Case& c : {Case{"BremAddFriend", "/sendFriendRequest", "pidSender", self, "pidReceiver", "other"},
                          Case{"BremAcceptFriend", "/acceptFriendRequest", "pidSender", "other", "pidReceiver", self},
                          Case{"BremCancelFriendRequest", "/cancelFriendRequest", "pidSender", "other", "pidReceiver",
                               self},
                          Case{"BremRemoveFriend", "/removeFriend", "pidSelf", self, "pidToRemove", "other"}}) {
        server.clearRequests();
        (void)FailureOf(manager()->callBremMethod(c.name, "other"));
        ASSERT_EQ(Targets(), std::vector<std::string>{c.target}) << c.name;
        EXPECT_EQ(Body(0)[c.firstKey], c.firstValue) << c.name;
        EXPECT_EQ(Body(0)[c.secondKey], c.secondValue) << c.name;
    }
}

TEST_F(UserManagerTest, AnExpiredTokenOnAFriendCallLogsInOnTheMainThreadAndRepeats) {
    auto login = GuestLogin();
    ASSERT_NE(login, nullptr);
    backend.players().expireToken(*login->pid);
    server.clearRequests();
    bool callbackOnMain = false;
    manager()->RegisterLoginCallBack([&](std::shared_ptr<PlayerLoadResponse>) {
        callbackOnMain = engine::IsMainThread();
    });
    auto friends = Await(manager()->callBremMethod("BremFetchFriends", ""));
    ASSERT_NE(friends, nullptr);
    EXPECT_EQ(Targets(), (std::vector<std::string>{"/fetchFriends", "/userLoadOrCreate", "/fetchFriends"}));
    EXPECT_TRUE(callbackOnMain);
    EXPECT_TRUE(logged("[INFO]: [TWSDK/UserManager]: Retrying Brem Method call"));
}

}  // namespace

namespace {

// ---- The SDK root's view of the login ---------------------------------------------------------

TEST_F(UserManagerTest, TheSdkRootHandsOutTheManagerTheDeviceIdAndThePopupRecord) {
    EXPECT_EQ(TW::TWSDK::GetUserMgr(), manager());
    EXPECT_EQ(TW::TWSDK::GetDuid(), engine::SystemInfo::deviceUniqueIdentifier());
    EXPECT_EQ(TW::TWSDK::GetGenericPopupData(), nullptr);

    int calls = 0;
    TW::TWSDK::RegisterLoginCallBack([&](std::shared_ptr<PlayerLoadResponse>) { ++calls; });
    auto reply = GuestLogin();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(callbacks.empty());  // the callback was replaced
    // The stand-in's default data holds no announcement, so the reply's record is null and the
    // root hands out that same null.
    EXPECT_EQ(TW::TWSDK::GetGenericPopupData(), reply->genericPopupData);
    EXPECT_EQ(reply->genericPopupData, nullptr);
}

}  // namespace

namespace {

bool HasRow(const std::vector<TW::StatsRow>& rows, const std::string& counter, const std::string& kingdom) {
    for (const auto& row : rows)
        if (row.counter == counter && row.kingdom == kingdom && row.count == 1) return true;
    return false;
}

TEST_F(UserManagerTest, LoginsWriteTheirStatisticsRows) {
    ASSERT_NE(GuestLogin(), nullptr);
    EXPECT_TRUE(HasRow(stats->PendingRows(), "preloader", "guestlogin"));
    ASSERT_NE(Await(manager()->AutoLogin(nullptr)), nullptr);
    EXPECT_TRUE(HasRow(stats->PendingRows(), "preloader", "autologin"));
}

TEST_F(UserManagerTest, AFailingLoginCallbackIsLoggedAtFatalLevelAndReported) {
    manager()->RegisterLoginCallBack([](std::shared_ptr<PlayerLoadResponse>) {
        throw std::runtime_error("scene gone");
    });
    EXPECT_EQ(GuestLogin(), nullptr);
    EXPECT_TRUE(logged("[FATAL]: [TWSDK/UserManager]: scene gone"));
    EXPECT_EQ(events.errors, std::vector<std::string>{"scene gone"});
    EXPECT_FALSE(manager()->isLoginInProgress());
}

}  // namespace

namespace {

// ---- Social login -------------------------------------------------------------------------------

constexpr const char* kAuth =
    R"({"permissions":"public_profile","expiration_timestamp":"1767225600","access_token":"EAAB-secret-7",)"
    R"("user_id":"10001","last_refresh":"1764547200","granted_permissions":["public_profile"],"callback_id":"2"})";
constexpr const char* kProfile = R"({"first_name":"Asha","last_name":"Verma","email":"asha@example.com","id":"10001"})";

class SocialLoginTest : public UserManagerTest {
  protected:
    SocialLoginTest() {
        TW::FBLogin::Reset();
        platform::LocalSocialLoginSettings settings;
        settings.onLogin = std::nullopt;
        settings.onGraph = std::nullopt;
        social = std::make_shared<platform::LocalSocialLogin>(settings);
        TW::FBLogin::SetSocialLogin(social);
        Reset();
        manager()->RegisterLoginCallBack([this](std::shared_ptr<PlayerLoadResponse> reply) {
            callbacks.push_back(std::move(reply));
        });
        // Making the user manager started the social SDK's initialisation.
        EXPECT_TRUE(social->completeInit(true));
    }

    // A social login that the user answers (and, when granted, whose profile request is answered).
    std::shared_ptr<PlayerLoadResponse> LoginAnswered(const platform::SocialLoginOutcome& outcome,
                                                      const std::string& profile = "") {
        auto task = manager()->Login(LoginModes::LOGIN_FACEBOOK, true, nullptr);
        EXPECT_TRUE(engine().StepUntil([&] { return social->pendingLogins() == 1; }));
        EXPECT_TRUE(social->answerLogin(outcome).ok());
        if (outcome.kind == platform::SocialLoginOutcome::Kind::Grant) {
            EXPECT_TRUE(engine().StepUntil([&] { return social->pendingGraphRequests() == 1; }));
            EXPECT_TRUE(social->answerGraph({"", profile}).ok());
        }
        return Await(std::move(task));
    }

    bool anyLineHas(const std::string& text) {
        for (const auto& line : log().lines())
            if (line.text.find(text) != std::string::npos) return true;
        return false;
    }

    std::shared_ptr<platform::LocalSocialLogin> social;
};

TEST_F(SocialLoginTest, ASocialLoginSendsBothTextsAndNeverLogsThem) {
    auto reply = LoginAnswered(
        platform::SocialLoginOutcome::Granted({"EAAB-secret-7", "10001", {"public_profile"}, "facebook", 1767225600, {}},
                                              kAuth),
        kProfile);
    ASSERT_NE(reply, nullptr);
    ASSERT_EQ(Targets(), std::vector<std::string>{"/userLoadOrCreate"});
    const Json body = Body(0);
    EXPECT_EQ(body["snidType"], "1");
    EXPECT_EQ(body["snid"], "10001");
    EXPECT_EQ(body["fbData"], kProfile);
    EXPECT_EQ(body["fbAuthData"], kAuth);
    auto profile = manager()->GetUserProfileData();
    EXPECT_EQ(profile->snid, "10001");
    EXPECT_EQ(profile->snidType, "1");
    ASSERT_NE(profile->fbAuthData, nullptr);
    EXPECT_EQ(profile->fbAuthData->user_id, "10001");
    EXPECT_EQ(profile->fbUserData->first_name, "Asha");
    EXPECT_EQ(events.logins, std::vector<std::string>{"LOGIN_FACEBOOK"});
    EXPECT_EQ(CachedLogin("login_mode"), "LOGIN_FACEBOOK");
    EXPECT_TRUE(HasRow(stats->PendingRows(), "preloader", "fblogin"));
    EXPECT_TRUE(HasRow(stats->PendingRows(), "fb_connect", "ingame_login_success"));
    EXPECT_TRUE(logged("[DEBUG]: [TWSDK/UserManager]: FB_User_Data_id: 10001"));
    EXPECT_TRUE(logged("[DEBUG]: [TWSDK/UserManager]: FB: sending to Brem"));
    EXPECT_FALSE(anyLineHas("EAAB-secret-7"));

    manager()->Logout();
    EXPECT_FALSE(social->isLoggedIn());
}

TEST_F(SocialLoginTest, ACancelledSocialLoginIsReportedLogsOutAndCallsBackNull) {
    EXPECT_EQ(LoginAnswered(platform::SocialLoginOutcome::Cancelled()), nullptr);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(logged("[ERROR]: [TWSDK/UserManager]: Fb login failed or Cancelled by user."));
    EXPECT_TRUE(HasRow(stats->PendingRows(), "fb_connect", "ingame_login_fail"));
    EXPECT_EQ(events.errors, std::vector<std::string>{"Fb login failed or Cancelled by user."});
    ASSERT_EQ(callbacks.size(), 1u);
    EXPECT_EQ(callbacks[0], nullptr);
    EXPECT_EQ(manager()->GetLoginMode(), LoginModes::NONE);
    EXPECT_FALSE(manager()->isLoginInProgress());
}

TEST_F(SocialLoginTest, AFailingSocialLoginIsReportedOnceWithoutCallback) {
    EXPECT_EQ(LoginAnswered(platform::SocialLoginOutcome::Failed("network unreachable")), nullptr);
    EXPECT_EQ(server.requestCount(), 0u);
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_NE(events.errors[0].find("network unreachable"), std::string::npos);
    EXPECT_TRUE(HasRow(stats->PendingRows(), "fb_connect", "ingame_login_fail"));
    EXPECT_TRUE(callbacks.empty());
    EXPECT_FALSE(manager()->isLoginInProgress());
}

// ---- What a login hands to the services around it -----------------------------------------------

TEST_F(UserManagerTest, ALoginSetsTheStatisticsPidAndCountryTheVoicePidAndTheAuditSession) {
    auto reply = GuestLogin();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(stats->GetPid(), *reply->pid);
    EXPECT_EQ(stats->country(), "LL");
    ASSERT_NE(TW::AVTalk::instance(), nullptr);
    EXPECT_EQ(TW::AVTalk::instance()->pid(), *reply->pid);
    EXPECT_EQ(Body(0)["auditInfo"]["sessionId"], stats->sessionId());
    EXPECT_FALSE(stats->sessionId().empty());
}

TEST_F(UserManagerTest, TheRetentionEventIsSentOnceOnATrackedDay) {
    // The player was made 3 days and 1 hour before the client's now.
    serverNow = engine::Time::UtcNowMilliseconds() - (3 * 24 + 1) * 3600 * 1000LL;
    engine::PlayerPrefs::SetInt(UserManager::kRetentionPreference, 2);
    try {
        TW::TWSDK::Init(std::make_shared<sdktest::FakeBridge>(7, 2));
    } catch (const TW::TWException&) {
        // The test's settings carry only the backend: the start-up stops after taking the bridge.
    }
    auto retention = [] {
        std::vector<TW::AttributionManager::Event> found;
        auto attribution = TW::AttributionManager::getInstance();
        for (const auto& list : {attribution->queuedEvents(), attribution->sentEvents()})
            for (const auto& event : list)
                if (event.name.rfind("d", 0) == 0) found.push_back(event);
        return found;
    };
    ASSERT_NE(GuestLogin(), nullptr);
    auto sent = retention();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "d3");
    EXPECT_EQ(sent[0].values.at("sub1"), "7");
    EXPECT_EQ(engine::PlayerPrefs::GetInt(UserManager::kRetentionPreference), 3);

    ASSERT_NE(GuestLogin(), nullptr);
    EXPECT_EQ(retention().size(), 1u);
}

}  // namespace

namespace {

TEST_F(UserManagerTest, ALoginSendsTheAttributionIdAndFlushesEventsQueuedWithoutAPlayer) {
    auto attribution = TW::AttributionManager::getInstance();
    attribution->InitAttribution("key", "brinzel", false);
    attribution->sendEvent("tutorial_start", {});
    ASSERT_EQ(attribution->queuedEvents().size(), 1u);

    auto reply = GuestLogin();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(Body(0)["attributionId"], "attribution-brinzel");
    EXPECT_TRUE(attribution->queuedEvents().empty());
    const auto sent = attribution->sentEvents();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().name, "tutorial_start");
    EXPECT_EQ(sent.back().values.at("userid"), *reply->pid);
}

}  // namespace

namespace {

TEST_F(UserManagerTest, TheUpdateTypeAsksForAnUpdateFromTheMainThreadQueue) {
    for (int type : {0, 1, 2, 3}) UserManager::CheckForAppUpdate(type);
    EXPECT_EQ(TW::IAUpdates::Instance().requests(), (std::vector<std::string>{"IMMEDIATE", "FLEXIBLE"}));

    const std::size_t before = TW::TWSDK::PendingMainThreadActions();
    ASSERT_NE(GuestLogin(), nullptr);
    EXPECT_EQ(TW::TWSDK::PendingMainThreadActions(), before + 1);
}

}  // namespace
