// The backend API client against the stand-in backend over loopback: request URLs and bodies, the
// login rule (a null reply against an exception), the game-data rule and its per-player slots,
// masked reply logs, names outside ASCII, friends, forms and the generic calls.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BackendTestSupport.h"
#include "sdk/ApiError.h"
#include "sdk/BremApiCalls.h"
#include "sdk/TWException.h"
#include "tools/devserver/BackendRoutes.h"

namespace {

using devserver::RecordedRequest;
using devserver::Reply;
using platform::json::Json;
using TW::ApiErrorCode;
using TW::BremApiCalls;
using TW::LoginModes;
using TW::PlayerLoadResponse;
using TW::TWException;

constexpr std::int64_t kStart = 1704067200000;

std::shared_ptr<TW::AuditInfo> Audit() {
    return std::make_shared<TW::AuditInfo>("Linux 6.1.0 x86_64\nPC\nbrinzel-box\nDesktop", "5550100", "");
}

class BremApiCallsTest : public sdktest::BackendTest {
  protected:
    BremApiCallsTest() : backend(server, Options()) {}

    devserver::BackendOptions Options() {
        devserver::BackendOptions options;
        options.nowMilliseconds = [this] { return now.load(); };
        return options;
    }

    static BremApiCalls& api() { return BremApiCalls::GetInstance(); }

    std::shared_ptr<PlayerLoadResponse> guestLogin(const std::string& duid) {
        return api().userLoadOrCreate(duid, "", LoginModes::LOGIN_ANONYMOUS, std::nullopt, std::nullopt, Audit(),
                                      nullptr, nullptr);
    }

    Json lastBody() {
        auto recorded = server.requests();
        if (recorded.empty()) return Json();
        return Json::parse(recorded.back().body);
    }

    // The failure of a call that must throw.
    template <class F>
    static TWException failure(F call) {
        try {
            call();
        } catch (const TWException& error) {
            return error;
        }
        ADD_FAILURE() << "the call did not throw";
        return TWException();
    }

    static Json GameMethodReply(const std::string& pid, const Json& data) {
        return Json{{"pid", pid},
                    {"accessToken", "t"},
                    {"expiryTime", 5},
                    {"playerData", {{"pid", pid}, {"accessToken", "t"}, {"expiryTime", 5}}},
                    {"data", data}};
    }

    std::atomic<std::int64_t> now{kStart};
    devserver::BackendRoutes backend;
};

TEST_F(BremApiCallsTest, RequestUrlIsTheBaseUrlFollowedByThePathUnchanged) {
    for (const auto& [base, target] : {std::pair<std::string, std::string>{server.baseUrl(), "/login"},
                                       {server.baseUrl() + "/", "//login"},
                                       {server.baseUrl() + "/api", "/api/login"}}) {
        UseBackend(base);
        server.clearRequests();
        EXPECT_EQ(api().bremServerDetails(), base);
        api().userLogin("1", "d", "t", Audit(), true);
        ASSERT_EQ(server.requestCount(), 1u) << base;
        EXPECT_EQ(server.requests().front().target, target) << base;
    }
}

TEST_F(BremApiCallsTest, GuestLoginRequestIsWrittenInDeclarationOrderWithItsNulls) {
    BremApiCalls::SetLoginSources({[] { return std::string("attr-42"); },
                                   [] {
                                       return std::map<std::string, std::int32_t>{{"leaderboardConfig", 3}};
                                   }});
    ASSERT_NE(guestLogin("device-1"), nullptr);
    EXPECT_EQ(
        server.requests().back().body,
        R"({"duid":"device-1","snid":"","snidType":"0","fbData":null,"auditInfo":{"lastUpdated":null,)"
        R"("lastLoadTime":null,"loadLoadCountry":null,"loadLoadCity":null,"serverCountry":null,)"
        R"("serverCity":null,"lastLoadLat":null,"lastLoadLong":null,"lastLoadDevice":"PC brinzel-box Desktop",)"
        R"("lastLoadOS":"Linux","lastLoadAppVersion":0.0,"installOs":"gplay","phoneNo":"5550100","PNToken":"",)"
        R"("sessionId":"","userEngagementId":""},"appleUserData":null,"fbAuthData":null,"attributionId":"attr-42",)"
        R"("configVersions":{"leaderboardConfig":3},"isDebugEnv":null,"gameData":"","installReferrerDetails":null})");
}

TEST_F(BremApiCallsTest, LoginRequestsCarryTheVersionsOfTheRegisteredServerConfigurations) {
    TW::TWServerConfigMgr::getInstance().registerConfigForVersionUpdateCheck("leaderboardConfig", 3);
    TW::TWServerConfigMgr::getInstance().registerConfigForVersionUpdateCheck("chestConfig", 1);
    const Json expected = {{"chestConfig", 1}, {"leaderboardConfig", 3}};
    ASSERT_NE(guestLogin("device-v"), nullptr);
    EXPECT_EQ(lastBody()["configVersions"], expected);
    api().userLogin("1", "device-v", "t", Audit(), true);
    EXPECT_EQ(lastBody()["configVersions"], expected);
}

TEST_F(BremApiCallsTest, SocialLoginDataGoesToTheMembersOfItsMode) {
    struct Case {
        LoginModes mode;
        const char* snidType;
        bool fb;
        bool apple;
    };
    const std::string profile = R"({"first_name":"Zoë","id":"fb-1"})";
    const std::string auth = R"({"access_token":"fb-secret"})";
    for (const Case& c :
         {Case{LoginModes::LOGIN_ANONYMOUS, "0", false, false}, Case{LoginModes::LOGIN_FACEBOOK, "1", true, false},
          Case{LoginModes::LOGIN_APPLE, "2", false, true}}) {
        api().userLoadOrCreate("device-2", "sn-1", c.mode, profile, auth, Audit(), Json{{"level", 3}}, nullptr);
        Json body = lastBody();
        EXPECT_EQ(body["snidType"], c.snidType);
        EXPECT_EQ(body["fbData"], c.fb ? Json(profile) : Json()) << c.snidType;
        EXPECT_EQ(body["fbAuthData"], c.fb ? Json(auth) : Json()) << c.snidType;
        EXPECT_EQ(body["appleUserData"], c.apple ? Json(profile) : Json()) << c.snidType;
        EXPECT_EQ(body["gameData"], (Json{{"level", 3}}));
    }
}

TEST_F(BremApiCallsTest, GuestLoginGetsAPlayerWithTheStandInsPlayerLoad) {
    auto first = guestLogin("device-3");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->pid);
    EXPECT_TRUE(first->isNewUser);
    EXPECT_FALSE(first->accessToken.value_or("").empty());
    ASSERT_TRUE(first->data && first->data->is_object());
    std::vector<std::string> modes;
    for (const auto& mode : (*first->data)["gameModes"]) modes.push_back(mode["modeId"]);
    EXPECT_EQ(modes, (std::vector<std::string>{"1", "2", "4"}));
    EXPECT_EQ((*first->data)["gsRoot"], "ws://127.0.0.1:" + std::to_string(server.port()) + "/gs");
    EXPECT_EQ((*first->playerData)["accessToken"], *first->accessToken);

    auto again = guestLogin("device-3");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pid, first->pid);
    EXPECT_FALSE(again->isNewUser);

    auto cached = api().userLogin(*again->pid, "device-3", *again->accessToken, Audit(), true);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->pid, first->pid);
    EXPECT_TRUE(lastBody()["appLoadEvent"].get<bool>());
}

TEST_F(BremApiCallsTest, LoginRefusalsAreNullReplyAndOtherFailuresThrow) {
    struct Case {
        const char* name;
        Reply reply;
        bool nullReply;
    };
    auto error = [](int code, int status) {
        return Reply::json({{"errorCode", code}, {"errorMessage", "no"}, {"httpCode", status}}, status);
    };
    const std::vector<Case> cases = {
        {"Not_allowed", error(2, 401), true},
        {"Bad_Params", error(1, 400), true},
        {"UnsupportedClient", error(5, 426), true},
        {"plain-text server error", Reply::text("Internal trouble", 500), false},
        {"reply that is not JSON", Reply::text("<html>", 200), false},
        {"reply that is an array", Reply::json(Json::array()), false},
        {"reply without game data", Reply::json({{"pid", "1"}}), false},
    };
    for (const Case& c : cases) {
        server.script("/login", c.reply);
        log().Clear();
        if (c.nullReply) {
            EXPECT_EQ(api().userLogin("1", "d", "t", Audit(), true), nullptr) << c.name;
            EXPECT_TRUE(logged("[ERROR]: [TWSDK/BremUtils]: At HttpUtils : Post request to url ")) << c.name;
        } else {
            TWException thrown = failure([] { api().userLogin("1", "d", "t", Audit(), true); });
            EXPECT_EQ(thrown.apiError(), nullptr) << c.name;
        }
    }
}

TEST_F(BremApiCallsTest, ConnectionFailureOfALoginIsAnExceptionWithTheConnectionRecord) {
    const std::string base = "http://127.0.0.1:" + std::to_string(ClosedPort());
    UseBackend(base);
    const std::vector<std::function<void()>> logins = {
        [] {
            BremApiCalls::GetInstance().userLoadOrCreate("d", "", LoginModes::LOGIN_ANONYMOUS, std::nullopt,
                                                         std::nullopt, Audit(), nullptr, nullptr);
        },
        [] { BremApiCalls::GetInstance().userLogin("1", "d", "t", Audit(), true); },
    };
    for (const auto& login : logins) {
        TWException thrown = failure(login);
        ASSERT_NE(thrown.apiError(), nullptr);
        EXPECT_EQ(*thrown.apiError(), TW::ApiError(ApiErrorCode::ConnectionError, "connection Failure", 404));
        EXPECT_EQ(std::string(thrown.what()).rfind("At HttpUtils : Post request to url " + base, 0), 0u);
        // The caller's exception wraps the one it caught, with the same message and record.
        ASSERT_NE(thrown.inner(), nullptr);
        try {
            std::rethrow_exception(thrown.inner());
        } catch (const TWException& inner) {
            EXPECT_STREQ(inner.what(), thrown.what());
            EXPECT_EQ(inner.apiError(), thrown.apiError());
        }
    }
}

TEST_F(BremApiCallsTest, ExpiredOrReplacedTokensGetNotAllowedSoTheClientMustLogInAgain) {
    auto reply = guestLogin("device-4");
    ASSERT_NE(reply, nullptr);
    const std::string pid = *reply->pid;
    const std::string token = *reply->accessToken;
    ASSERT_NE(api().userCallMethods("checkAndGrantFBEquipment", nullptr, pid, token, "device-4", "", Audit()), nullptr);

    // Expired: the cached login is refused (null) and a game method throws Not_allowed.
    now += std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::hours(25)).count();
    EXPECT_EQ(api().userLogin(pid, "device-4", token, Audit(), true), nullptr);
    TWException expired = failure(
        [&] { api().userCallMethods("checkAndGrantFBEquipment", nullptr, pid, token, "device-4", "", Audit()); });
    ASSERT_NE(expired.apiError(), nullptr);
    EXPECT_EQ(expired.apiError()->errorCode, ApiErrorCode::Not_allowed);
    EXPECT_EQ(expired.apiError()->httpCode, 401);

    // A full login issues a new token that works; the old one stays refused.
    auto fresh = guestLogin("device-4");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->pid, pid);
    EXPECT_NE(fresh->accessToken, token);
    EXPECT_NE(
        api().userCallMethods("checkAndGrantFBEquipment", nullptr, pid, *fresh->accessToken, "device-4", "", Audit()),
        nullptr);
    EXPECT_EQ(api().userLogin(pid, "device-4", token, Audit(), true), nullptr);
}

TEST_F(BremApiCallsTest, EmptyGameDataIsFilledOnlyFromTheSamePlayersData) {
    struct Step {
        const char* path;  // "/methodCall" or "/login"
        const char* pid;
        Json data;
        std::optional<Json> expected;  // nullopt: the reply is left without data
    };
    const Json a = {{"a", 1}};
    const Json b = {{"b", 2}};
    const std::vector<Step> steps = {
        {"/methodCall", "1", Json::object(), std::nullopt},  // nothing remembered yet
        {"/methodCall", "1", a, a},
        {"/methodCall", "1", Json::object(), a},
        {"/login", "1", b, b},
        {"/methodCall", "1", Json::object(), a},  // a login reply does not stand in for a method's data
        {"/login", "1", Json::object(), b},
        {"/methodCall", "2", Json::object(), std::nullopt},  // another player never gets player 1's data
        {"/methodCall", "2", Json{{"c", 3}}, Json{{"c", 3}}},
        {"/methodCall", "1", Json::object(), b},  // the method slot holds player 2's: player 1's login data
        {"/login", "2", Json::object(), std::nullopt},  // a login reply never takes a method's data
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        server.script(step.path, Reply::json(GameMethodReply(step.pid, step.data)));
        auto reply = std::string(step.path) == "/login"
                         ? api().userLogin(step.pid, "d", "t", Audit(), false)
                         : api().userCallMethods("m", nullptr, step.pid, "t", "d", "", Audit());
        ASSERT_NE(reply, nullptr) << "step " << i;
        EXPECT_EQ(reply->data, step.expected) << "step " << i;
    }
}

TEST_F(BremApiCallsTest, ConcurrentGameMethodsNeverGetAnotherPlayersGameData) {
    struct Player {
        std::string pid, token;
        int foreign = 0;  // replies that came back with someone else's data
        int failures = 0;
    };
    std::vector<Player> players;
    for (int i = 0; i < 4; ++i) {
        auto login = guestLogin("device-c" + std::to_string(i));
        ASSERT_NE(login, nullptr);
        players.push_back({*login->pid, *login->accessToken});
    }
    std::vector<std::thread> threads;
    for (auto& player : players) {
        threads.emplace_back([&player] {
            for (int round = 0; round < 5; ++round) {
                for (const char* name : {"getDeepeningPlayerProgress", "checkAndGrantFBEquipment"}) {
                    try {
                        auto reply = BremApiCalls::GetInstance().userCallMethods(name, nullptr, player.pid,
                                                                                 player.token, "d", "", Audit());
                        // Method data names its player; the login's player load names none.
                        if (reply->data && reply->data->contains("pid") && (*reply->data)["pid"] != player.pid)
                            ++player.foreign;
                    } catch (const TWException&) {
                        ++player.failures;
                    }
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& player : players) {
        EXPECT_EQ(player.foreign, 0) << player.pid;
        EXPECT_EQ(player.failures, 0) << player.pid;
    }
}

TEST_F(BremApiCallsTest, LogoutForgetsTheRememberedGameData) {
    server.script("/methodCall", Reply::json(GameMethodReply("1", {{"a", 1}})));
    api().userCallMethods("m", nullptr, "1", "t", "d", "", Audit());
    BremApiCalls::ClearRememberedGameData();
    server.script("/methodCall", Reply::json(GameMethodReply("1", Json::object())));
    auto reply = api().userCallMethods("m", nullptr, "1", "t", "d", "", Audit());
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->data, std::nullopt);
    EXPECT_THROW(reply->getResponseData<Json>(), TWException);
}

TEST_F(BremApiCallsTest, GameMethodReplyWithoutAGameDataObjectFails) {
    for (const Json& data : {Json(), Json::array(), Json("x"), Json(3)}) {
        server.script("/methodCall", Reply::json(GameMethodReply("1", data)));
        EXPECT_THROW(api().userCallMethods("m", nullptr, "1", "t", "d", "", Audit()), TWException) << data.dump();
    }
    Json missing = GameMethodReply("1", Json::object());
    missing.erase("data");
    server.script("/methodCall", Reply::json(missing));
    EXPECT_THROW(api().userCallMethods("m", nullptr, "1", "t", "d", "", Audit()), TWException);
}

TEST_F(BremApiCallsTest, LoggedRepliesMaskEveryCredential) {
    const std::vector<std::string> secrets = {"reply-token",   "player-token",      "apple-id-token",
                                              "apple-enc-key", "voice-certificate", "fb-access-token"};
    Json reply = {
        {"pid", "77"},
        {"accessToken", "reply-token"},
        {"expiryTime", 5},
        {"playerData",
         {{"pid", "77"},
          {"username", "Zoë"},
          {"accessToken", "player-token"},
          {"expiryTime", "5"},
          {"appleUserData", {{"userId", "u"}, {"idToken", "apple-id-token"}, {"encKey", "apple-enc-key"}}},
          {"fbAuthData", R"({"access_token":"fb-access-token"})"}}},
        {"data",
         {{"voiceChatClientData",
           {{"voiceProviderConfig", {{"appId", "voice-app"}, {"appCertificate", "voice-certificate"}}}}}}},
    };
    server.script("/login", Reply::json(reply));
    server.script("/processPayment", Reply::json(reply));
    ASSERT_NE(api().userLogin("77", "d", "t", Audit(), true), nullptr);
    ASSERT_NE(api().processPayment("77", "d", "t", "purchase", "gems", "tx", "gplay", "1.00", "USD"), nullptr);

    EXPECT_TRUE(logged("[INFO]: [TWSDK/BremUtil]: RESPONSE of bremPostUserLoadOrCreateRequest {"));
    EXPECT_TRUE(logged("[INFO]: [TWSDK/BremUtil]: RESPONSE of bremPaymentRequest {"));
    EXPECT_TRUE(logged("\"accessToken\":\"****\""));
    EXPECT_TRUE(logged("\"pid\":\"77\""));
    EXPECT_TRUE(logged("\"appId\":\"voice-app\""));  // what is not a credential stays readable
    EXPECT_TRUE(logged("Zoë"));
    for (const auto& line : sdkLines())
        for (const auto& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

TEST_F(BremApiCallsTest, PaymentRequestHasItsNeverSetMembersAsNull) {
    auto login = guestLogin("device-5");
    ASSERT_NE(login, nullptr);
    auto reply = api().processPayment(*login->pid, "device-5", *login->accessToken, "purchase-1", "brinzel.dev.gems.100",
                                      "tx-1", "gplay", "0.99", "EUR");
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ((*reply->bremData)["status"], "true");
    Json body = lastBody();
    EXPECT_EQ(body["fbAccessToken"], Json());
    EXPECT_EQ(body["packageName"], Json());
    EXPECT_EQ(body["transactionId"], "tx-1");
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"pid", "duid", "accessToken", "fbAccessToken", "store", "productId",
                                              "packageName", "purchaseToken", "transactionId", "localPrice",
                                              "ISOCurrencyCode"}));
}

TEST_F(BremApiCallsTest, NamesOutsideAsciiRoundTripThroughTheBackend) {
    const std::string name = "Zoë Ångström 日本 Ł";
    auto login = guestLogin("device-6");
    ASSERT_NE(login, nullptr);
    auto updated = api().userCallMethods("preferenceUpdate", Json{{"username", name}}, *login->pid, *login->accessToken,
                                         "device-6", "", Audit());
    ASSERT_NE(updated, nullptr);
    EXPECT_NE(server.requests().back().body.find(name), std::string::npos);
    EXPECT_EQ((*updated->playerData)["username"], name);

    auto again = api().userLogin(*login->pid, "device-6", *login->accessToken, Audit(), true);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ((*again->playerData)["username"], name);
}

TEST_F(BremApiCallsTest, FriendRequestsAreSentAcceptedFetchedAndRemoved) {
    auto alice = guestLogin("device-a");
    auto bob = guestLogin("device-b");
    ASSERT_TRUE(alice && bob);
    const std::string a = *alice->pid, b = *bob->pid;
    const std::string ta = *alice->accessToken, tb = *bob->accessToken;

    auto sent = api().sendFriendRequest(ta, a, b);
    ASSERT_TRUE(sent && sent->friends && sent->friends->friendRequests);
    EXPECT_EQ(sent->pid, a);
    EXPECT_EQ(sent->friends->friendRequests->sent.count(b), 1u);

    auto accepted = api().acceptFriendRequest(tb, a, b);
    ASSERT_TRUE(accepted && accepted->friends);
    EXPECT_EQ(accepted->friends->guestFriends.count(a), 1u);

    auto fetched = api().fetchFriends(ta, a);
    ASSERT_TRUE(fetched && fetched->friends);
    ASSERT_EQ(fetched->friends->guestFriends.count(b), 1u);
    EXPECT_EQ(fetched->friends->guestFriends.at(b).friendData["pid"], b);
    EXPECT_TRUE(fetched->friends->friendRequests->sent.empty());

    auto removed = api().removeFriend(ta, a, b);
    ASSERT_TRUE(removed && removed->friends);
    EXPECT_TRUE(removed->friends->guestFriends.empty());

    TWException wrong = failure([&] { api().fetchFriends(tb, a); });
    ASSERT_NE(wrong.apiError(), nullptr);
    EXPECT_EQ(wrong.apiError()->errorCode, ApiErrorCode::Not_allowed);
}

TEST_F(BremApiCallsTest, GameMethodWithFilesGoesAsAFormTheBackendReads) {
    auto login = guestLogin("device-7");
    ASSERT_NE(login, nullptr);
    auto file = dataDir() / "frames.log";
    sdktest::WriteBytes(file, "frame 1\nframe 2\n");
    auto files = std::make_shared<const std::vector<TW::FormFileData>>(
        std::vector<TW::FormFileData>{TW::FormFileData("frames", file.string(), "text/plain")});
    auto reply = api().userCallMethods("checksumFailLogFrames", Json{{"roomId", "r1"}}, *login->pid,
                                       *login->accessToken, "device-7", "", Audit(), files);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->pid, login->pid);
    EXPECT_TRUE(server.requests().back().chunked);
}

struct LeaderboardRequest {
    std::string pid;
};
BRINZEL_JSON_RECORD(LeaderboardRequest, pid)
struct LeaderboardReply {
    std::string name;
    std::int32_t rank = 0;
};
BRINZEL_JSON_RECORD(LeaderboardReply, name, rank)

TEST_F(BremApiCallsTest, GenericCallsConvertTheReplyOrFailTheirTask) {
    server.script("/fetchLeaderboard", Reply::json({{"name", "weekly"}, {"rank", 4}}));
    auto reply = api().call<LeaderboardRequest, LeaderboardReply>({"1"}, "/fetchLeaderboard");
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->rank, 4);
    EXPECT_TRUE(logged("[DEBUG]: [TWSDK/BremUtils]: Called Brem /fetchLeaderboard"));

    server.script("/fetchLeaderboards", Reply::json({{"name", "all"}, {"rank", 9}}));
    auto ok = api().callAsync<LeaderboardRequest, LeaderboardReply>({"1"}, "/fetchLeaderboards");
    server.script("/unlockChest", Reply::json({{"errorCode", 3}, {"errorMessage", "locked"}, {"httpCode", 409}}, 409));
    auto failed = api().callAsync<LeaderboardRequest, LeaderboardReply>({"1"}, "/unlockChest");
    ASSERT_TRUE(engine().StepUntil([&] { return ok.IsCompleted() && failed.IsCompleted(); }));
    ASSERT_TRUE(ok.IsCompletedSuccessfully());
    EXPECT_EQ(ok.Result()->rank, 9);
    ASSERT_TRUE(failed.IsFaulted());
    try {
        std::rethrow_exception(failed.Exception());
    } catch (const TWException& error) {
        ASSERT_NE(error.apiError(), nullptr);
        EXPECT_EQ(error.apiError()->errorCode, ApiErrorCode::Invalid_State);
    }
}

TEST_F(BremApiCallsTest, MissingBaseUrlSettingLeavesNoClient) {
    UseSettings(R"({"TW_Brem": {}})");
    sdktest::ResetBackendClient();
    EXPECT_THROW(BremApiCalls::GetInstance(), TWException);
    UseBackend(server.baseUrl());
    EXPECT_EQ(BremApiCalls::GetInstance().bremServerDetails(), server.baseUrl());
}

}  // namespace
