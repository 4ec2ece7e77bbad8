// The stand-in attribution routes and the cross-promotion path over loopback: who may speak, the
// events kept in order, the start's reply, invite links built from template and parameters (or
// never answered), and the cross-promotion path's token check, store and failure switch.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/http/HttpClient.h"
#include "tools/devserver/AttributionRoutes.h"
#include "tools/devserver/BackendRoutes.h"
#include "tools/devserver/DevServer.h"

namespace {

using nlohmann::json;

// Keeps the transport failure beside the status, so that a test can tell a dropped connection from
// a refusal that was answered.
struct Answer {
    platform::HttpFailure failure = platform::HttpFailure::None;
    int status = 0;
    json body;
};

class AttributionRoutesTest : public ::testing::Test {
  protected:
    // Both sets of routes sit on one server, and the attribution routes share the backend's player
    // store. A token issued by /userLoadOrCreate is therefore known to the cross-promotion path.
    // The server starts once both are registered.
    AttributionRoutesTest() : backend(server), routes(server, backend.players()) { server.start(); }
    ~AttributionRoutesTest() override { server.stop(); }

    // Does not require a reply, as one test expects the connection to drop. The empty body then
    // parses to a discarded value without throwing.
    Answer post(const std::string& path, const json& body) {
        platform::HttpRequest request = platform::HttpRequest::postJson(server.baseUrl() + path, body.dump());
        request.timeout = std::chrono::seconds(5);
        auto reply = client.send(request);
        return {reply.failure, reply.status, json::parse(reply.body, nullptr, false)};
    }
    // Adds the accepted key and app to a copy of the body. Indexing turns a null value into an
    // object, so Sdk({}) sends just these two fields.
    static json Sdk(json body) {
        body["devKey"] = "development-attribution-key";
        body["appId"] = "brinzel.development";
        return body;
    }

    // The order of these members matters: the backend takes the server, and the routes take the
    // server and the backend's players.
    devserver::DevServer server;
    devserver::BackendRoutes backend;
    devserver::AttributionRoutes routes;
    platform::HttpClient client;
};

TEST_F(AttributionRoutesTest, OnlyTheConfiguredKeyAndAppMaySpeak) {
    // One field is wrong at a time while the other is right, so the key and the app must each be
    // able to refuse the call alone.
    for (const char* path : {"/attribution/v1/start", "/attribution/v1/event", "/attribution/v1/inviteLink"}) {
        EXPECT_EQ(post(path, {{"devKey", "other"}, {"appId", "brinzel.development"}}).status, 403) << path;
        EXPECT_EQ(post(path, {{"devKey", "development-attribution-key"}, {"appId", "other"}}).status, 403) << path;
    }
    // A refused start is not counted and a refused event is not kept.
    EXPECT_EQ(routes.starts(), 0u);
    EXPECT_TRUE(routes.events().empty());
}

TEST_F(AttributionRoutesTest, EventsAreKeptInOrderAndMalformedOnesRefused) {
    EXPECT_EQ(post("/attribution/v1/event", Sdk({{"eventName", "a"}, {"eventValues", {{"userid", "1"}}}})).status, 200);
    // The doubled slash reaches the same route, and its event joins the same list.
    EXPECT_EQ(post("//attribution/v1/event", Sdk({{"eventName", "b"}, {"eventValues", json::object()}})).status, 200);
    // Event values must be strings, so the number 1 is refused. The next call is refused for
    // having no eventName.
    EXPECT_EQ(post("/attribution/v1/event", Sdk({{"eventName", "c"}, {"eventValues", {{"n", 1}}}})).status, 400);
    EXPECT_EQ(post("/attribution/v1/event", Sdk({{"eventValues", json::object()}})).status, 400);
    const auto events = routes.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["eventName"], "a");
    EXPECT_EQ(events[0]["eventValues"], (json{{"userid", "1"}}));
    EXPECT_EQ(events[1]["eventName"], "b");
}

TEST_F(AttributionRoutesTest, TheStartCarriesWhatWasSet) {
    // Compared as a whole: before anything is set, the reply holds the attributionId and no other
    // key.
    EXPECT_EQ(post("/attribution/v1/start", Sdk({})).body, (json{{"attributionId", ""}}));
    routes.setConversionData({{"game_id", "carrom2"}});
    routes.setDeepLink({{"status", "FOUND"}});
    routes.setConversionDataError("");
    const json body = post("/attribution/v1/start", Sdk({{"attributionId", "a-1"}})).body;
    EXPECT_EQ(body["conversionData"], (json{{"game_id", "carrom2"}}));
    EXPECT_EQ(body["deepLink"], (json{{"status", "FOUND"}}));
    // What was not set is left out of the reply altogether, not sent as null.
    EXPECT_FALSE(body.contains("appOpenAttribution"));
    EXPECT_EQ(body["attributionId"], "a-1");
}

TEST_F(AttributionRoutesTest, InviteLinksAreBuiltFromTheTemplateAndItsParametersOrNeverAnswered) {
    Answer made =
        post("/attribution/v1/inviteLink",
             Sdk({{"templateId", "invite"}, {"parameters", {{"c", "a b&c"}, {"deep_link_value", "123456"}}}}));
    ASSERT_EQ(made.status, 200);
    // The values are percent-encoded: "a b&c" becomes a%20b%26c. A bare "&" would end the
    // parameter c early. The parameters follow in key order, since nlohmann's default object is
    // sorted.
    EXPECT_EQ(made.body["link"], "https://brinzel.link/invite?c=a%20b%26c&deep_link_value=123456");
    // A template id with path characters, a parameter that is not a string, and a request without
    // parameters.
    for (const json& bad : {json{{"templateId", "../x"}, {"parameters", json::object()}},
                            json{{"templateId", "invite"}, {"parameters", {{"n", 1}}}}, json{{"templateId", "invite"}}})
        EXPECT_EQ(post("/attribution/v1/inviteLink", Sdk(bad)).status, 400) << bad.dump();

    routes.setInviteLinksAnswered(false);
    Answer silent = post("/attribution/v1/inviteLink", Sdk({{"templateId", "invite"}, {"parameters", json::object()}}));
    // There is no status to check here, because the server closes the connection without a reply.
    // Only the failure kind shows it.
    EXPECT_EQ(silent.failure, platform::HttpFailure::ConnectionDropped);
}

TEST_F(AttributionRoutesTest, TheCrossPromotionPathChecksTheTokenStoresTheDataAndCanFail) {
    // A real login is needed, as the path compares the token with the one issued to this player.
    Answer login = post("/userLoadOrCreate", {{"duid", "device-1"}, {"snid", ""}, {"snidType", "0"}});
    ASSERT_EQ(login.status, 200);
    const std::string pid = login.body["pid"];
    const std::string token = login.body["accessToken"];
    const std::string path = "/crosspromo/v1/registerAttributionData";

    EXPECT_EQ(post(path, {{"pid", pid}, {"accessToken", "forged"}, {"attributionData", "{}"}}).status, 401);
    EXPECT_EQ(post(path, {{"pid", pid}, {"accessToken", token}, {"attributionData", ""}}).status, 400);
    // With the switch on, a request that is otherwise correct gets 500, and its data must not be
    // stored.
    routes.setCrossPromoFailing(true);
    EXPECT_EQ(post(path, {{"pid", pid}, {"accessToken", token}, {"attributionData", "{\"game_id\":\"g\"}"}}).status,
              500);
    EXPECT_TRUE(routes.crossPromoData(pid).empty());
    routes.setCrossPromoFailing(false);
    Answer taken = post(path, {{"pid", pid}, {"accessToken", token}, {"attributionData", "{\"game_id\":\"g\"}"}});
    EXPECT_EQ(taken.status, 200);
    EXPECT_EQ(taken.body, json::object());
    // Exactly one entry: the same data sent during the failure left nothing behind. The text is
    // kept as it was sent.
    EXPECT_EQ(routes.crossPromoData(pid), (std::vector<std::string>{"{\"game_id\":\"g\"}"}));
}

}  // namespace
