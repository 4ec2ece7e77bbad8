// The stand-in backend over loopback: players found again by device or social id, the tokens it
// issues and checks (wrong and expired ones get Not_allowed), the player-load data with the
// server's own address, the game methods' effects, the friend store, forms and doubled slashes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/http/HttpClient.h"
#include "platform/http/MultipartForm.h"
#include "tools/devserver/BackendRoutes.h"
#include "tools/devserver/DevServer.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The time at which the tests' clock starts, in milliseconds.
constexpr std::int64_t kStart = 1704067200000;

// Status and parsed body of one reply. ExpectError reads error fields from the body, so refusals
// must arrive as JSON objects too.
struct Answer {
    int status = 0;
    json body;
};

class BackendRoutesTest : public ::testing::Test {
  protected:
    // Options is called on a partly built object. That works because the clock it captures reads
    // now, which is declared first and so is already set.
    BackendRoutesTest() : backend(server, Options()) { server.start(); }
    ~BackendRoutesTest() override { server.stop(); }

    devserver::BackendOptions Options() {
        devserver::BackendOptions options;
        // Reads the member on each call and not a copied value, so a test that adds to now moves
        // the server's time as well.
        options.nowMilliseconds = [this] { return now.load(); };
        // Long enough that no token expires by itself: the clock moves only when a test moves it.
        options.tokenLifetime = 1h;
        return options;
    }

    Answer post(const std::string& path, const json& body) {
        auto reply = client.send(platform::HttpRequest::postJson(server.baseUrl() + path, body.dump()));
        // Notes a missing reply with its error text but lets the test continue.
        EXPECT_TRUE(reply.replied()) << reply.error;
        return {reply.status, json::parse(reply.body, nullptr, false)};
    }

    // A guest login: the reply.
    json guest(const std::string& duid) {
        // Logging in again with the same duid returns the same player with a new token, and the
        // earlier token stops working. Tests must go on with the latest reply.
        Answer answer = post("/userLoadOrCreate", {{"duid", duid}, {"snid", ""}, {"snidType", "0"}});
        EXPECT_EQ(answer.status, 200) << answer.body.dump();
        return answer.body;
    }

    // Takes the login reply as an argument, so a test can act for several players or with a token
    // that is no longer valid.
    Answer method(const json& login, const std::string& name, const json& payload = nullptr) {
        return post("/methodCall", {{"pid", login["pid"]},
                                    {"accessToken", login["accessToken"]},
                                    {"duid", "d"},
                                    {"snid", ""},
                                    {"method", name},
                                    {"payload", payload}});
    }

    // The status is checked twice, as the HTTP status and as httpCode in the body. The defaults of
    // -1 turn a missing field into a failed comparison, not an exception. In these tests code 1
    // goes with 400, 2 with 401 and 3 with 409.
    static void ExpectError(const Answer& answer, int code, int status, const std::string& message = "") {
        EXPECT_EQ(answer.status, status) << answer.body.dump();
        EXPECT_EQ(answer.body.value("errorCode", -1), code) << answer.body.dump();
        EXPECT_EQ(answer.body.value("httpCode", -1), status) << answer.body.dump();
        if (!message.empty()) {
            EXPECT_EQ(answer.body.value("errorMessage", ""), message);
        }
    }

    // Atomic because the server reads it while handling a request and the test thread, which
    // blocks in send meanwhile, writes it. It has to stay above the backend, whose options refer
    // to it.
    std::atomic<std::int64_t> now{kStart};
    devserver::DevServer server;
    devserver::BackendRoutes backend;
    platform::HttpClient client{[] {
        platform::HttpSettings settings;
        settings.timeoutBound = 5s;
        return settings;
    }()};
};

TEST_F(BackendRoutesTest, PlayersAreFoundAgainByDeviceForGuestsAndBySocialIdOtherwise) {
    json first = guest("device-1");
    EXPECT_TRUE(first["isNewUser"].get<bool>());
    json again = guest("device-1");
    EXPECT_EQ(again["pid"], first["pid"]);
    EXPECT_FALSE(again["isNewUser"].get<bool>());
    EXPECT_NE(guest("device-2")["pid"], first["pid"]);

    const std::string profile = R"({"first_name":"Zoë","last_name":"Ångström","id":"fb-9"})";
    // The profile travels as a JSON text inside the JSON body. The username is the first and last
    // name joined by a space, with letters outside ASCII kept.
    Answer social =
        post("/userLoadOrCreate", {{"duid", "device-3"}, {"snid", "fb-9"}, {"snidType", "1"}, {"fbData", profile}});
    ASSERT_EQ(social.status, 200);
    EXPECT_EQ(social.body["playerData"]["username"], "Zoë Ångström");
    // Another device but the same social id, so the player must be found by the id and not by the
    // duid.
    Answer otherDevice = post("/userLoadOrCreate", {{"duid", "device-4"}, {"snid", "fb-9"}, {"snidType", "1"}});
    EXPECT_EQ(otherDevice.body["pid"], social.body["pid"]);
    // Five logins made three players: two guests and the social one.
    EXPECT_EQ(backend.players().size(), 3u);
}

TEST_F(BackendRoutesTest, ADeeplyNestedProfileTextIsIgnoredAndTheServerGoesOn) {
    std::string deep;
    // Opens 100000 objects and closes as many, so the text is valid JSON and only its depth is
    // unusual. Handling such nesting by recursion could exhaust the stack.
    for (int i = 0; i < 100000; ++i) deep += R"({"a":)";
    deep += "1" + std::string(100000, '}');
    Answer social =
        post("/userLoadOrCreate", {{"duid", "device-5"}, {"snid", "fb-5"}, {"snidType", "1"}, {"fbData", deep}});
    ASSERT_EQ(social.status, 200);
    // The login succeeds without the profile: it is an optional extra and no reason to turn the
    // player away.
    EXPECT_TRUE(social.body["playerData"]["fbData"].is_null());
    // A further login shows that the server survived the request.
    EXPECT_EQ(guest("device-6")["isNewUser"], true);
}

TEST_F(BackendRoutesTest, BadLoginRequestsAreBadParams) {
    // In order: no device id, an unknown snidType, a social login without a social id, and a body
    // that is not an object.
    for (const json& body : {json{{"snidType", "0"}}, json{{"duid", "d"}, {"snidType", "7"}},
                             json{{"duid", "d"}, {"snidType", "1"}}, json::array()})
        ExpectError(post("/userLoadOrCreate", body), 1, 400);
}

TEST_F(BackendRoutesTest, IdsLongerThanTheLimitAreRefusedAndNotKept) {
    const std::size_t limit = devserver::BackendPlayerStore::kDefaultIdLengthLimit;
    // An id of 16 million characters must still get a proper 400 reply and not a dropped
    // connection.
    const std::string huge(16000000, 'd');
    // The limit holds for the device id, the social id and the type. The last two are one
    // character too long, the nearest size to be refused.
    for (const json& body : {json{{"duid", huge}, {"snidType", "0"}},
                             json{{"duid", "d"}, {"snid", std::string(limit + 1, 's')}, {"snidType", "1"}},
                             json{{"duid", "d"}, {"snidType", std::string(limit + 1, '0')}}})
        ExpectError(post("/userLoadOrCreate", body), 1, 400, "An id is longer than 128 characters");
    EXPECT_EQ(backend.players().size(), 0u);
    // Exactly 128 characters are still accepted, so the limit itself is allowed.
    EXPECT_EQ(guest(std::string(limit, 'd'))["isNewUser"], true);

    // The store keeps nothing for a caller that did not check.
    EXPECT_THROW(backend.players().loadOrCreate(huge, "", "0", json::object()), std::length_error);
    EXPECT_EQ(backend.players().size(), 1u);
}

TEST_F(BackendRoutesTest, TokensAreCheckedForTheirPlayerAndTheirLifetime) {
    json alice = guest("device-a");
    json bob = guest("device-b");
    // Takes the player and the token apart, so that one player's id can be sent with another's
    // token.
    auto login = [&](const json& who, const json& token) {
        return post("/login", {{"pid", who["pid"]}, {"accessToken", token}, {"duid", "d"}, {"appLoadEvent", true}});
    };
    EXPECT_EQ(login(alice, alice["accessToken"]).status, 200);
    // Bob's token is valid, but not for Alice: a token counts only together with its own player.
    ExpectError(login(alice, bob["accessToken"]), 2, 401, "Access token not accepted");
    ExpectError(login(alice, ""), 2, 401, "Access token not accepted");
    // An unknown player shares the code and status of a bad token and differs in the message
    // alone.
    ExpectError(post("/login", {{"pid", "nobody"}, {"accessToken", "t"}}), 2, 401, "Unknown player");

    // A new login replaces the token; the old one stops working.
    json renewed = guest("device-a");
    EXPECT_NE(renewed["accessToken"], alice["accessToken"]);
    ExpectError(login(alice, alice["accessToken"]), 2, 401);
    EXPECT_EQ(login(renewed, renewed["accessToken"]).status, 200);

    // The renewed token was issued at the unmoved clock time, so the clock now stands exactly on
    // its expiry. That moment already counts as expired.
    now += std::chrono::duration_cast<std::chrono::milliseconds>(1h).count();
    ExpectError(login(renewed, renewed["accessToken"]), 2, 401, "Access token expired");
    // Game methods make the same check as /login, with the same answer.
    ExpectError(method(renewed, "checkAndGrantFBEquipment"), 2, 401, "Access token expired");

    // Issued after the clock moved, so this token has a full hour left, and only expireToken can
    // be the cause of the refusal below.
    json fresh = guest("device-b");
    EXPECT_TRUE(backend.players().expireToken(fresh["pid"]));
    ExpectError(method(fresh, "checkAndGrantFBEquipment"), 2, 401, "Access token expired");
}

TEST_F(BackendRoutesTest, PlayerLoadNamesTheServersOwnAddressAndTheTokenBothWays) {
    json reply = guest("device-1");
    // The port is known only once the server runs, so the data has to be filled in with the real
    // one.
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(reply["data"]["gsRoot"], "ws://" + address + "/gs");
    EXPECT_EQ(reply["data"]["whEndpoint"], address);
    std::vector<std::string> modes;
    for (const auto& mode : reply["data"]["gameModes"]) modes.push_back(mode["modeId"]);
    // Compared as a list, so the order of the modes counts as well.
    EXPECT_EQ(modes, (std::vector<std::string>{"1", "2", "4"}));
    // The time of issue plus the lifetime: 1704067200000 + 3600000 = 1704070800000.
    EXPECT_EQ(reply["expiryTime"], kStart + std::chrono::duration_cast<std::chrono::milliseconds>(1h).count());
    // Expiry and token appear both at the top level and inside playerData, and the two places must
    // agree.
    EXPECT_EQ(reply["playerData"]["expiryTime"], reply["expiryTime"]);
    EXPECT_EQ(reply["playerData"]["accessToken"], reply["accessToken"]);
    EXPECT_EQ(reply["playerData"]["audit"]["firstLoadTime"], kStart);
}

TEST_F(BackendRoutesTest, GemsBuyTheCoinsARoomNeeds) {
    json login = guest("device-1");  // 5000 coins, 50 gems, 100 coins a gem
    struct Case {
        const char* room;
        int status;
        std::int64_t coins;
        std::int64_t gems;
    };
    // The rows build on one another, as they share a player. Room 4 lacks 5000 coins, which at 100
    // coins a gem is 50 gems. The third row then finds 10000 coins and must charge nothing.
    for (const Case& c : {Case{"1", 200, 5000, 50},     // 100 coins: enough already
                          Case{"4", 200, 10000, 0},     // 10000 coins: 50 gems buy the 5000 missing
                          Case{"4", 200, 10000, 0}}) {  // now enough
        Answer answer =
            method(login, "convertGemToCoin", {{"useCase", "roomJoin"}, {"modeId", "2"}, {"roomId", c.room}});
        ASSERT_EQ(answer.status, c.status) << answer.body.dump();
        EXPECT_EQ(answer.body["playerData"]["economy"]["coins"], c.coins) << c.room;
        EXPECT_EQ(answer.body["playerData"]["economy"]["gems"], c.gems) << c.room;
        EXPECT_EQ(answer.body["data"], json::object());
    }
    json poor = guest("device-2");
    // One gem less than the 50 needed. The conversion is refused as a whole and does not buy part
    // of the coins.
    backend.players().update(poor["pid"], [](devserver::BackendPlayer& p) { p.profile["economy"]["gems"] = 49; });
    ExpectError(method(poor, "convertGemToCoin", {{"modeId", "2"}, {"roomId", "4"}}), 3, 409, "Not enough gems");
    // A mode that does not exist is a bad request (400), unlike a lack of gems (409).
    ExpectError(method(poor, "convertGemToCoin", {{"modeId", "9"}, {"roomId", "1"}}), 1, 400);
}

TEST_F(BackendRoutesTest, VoicePacksAreUsedUpOneRoomAtATime) {
    json login = guest("device-1");
    // A new player has 3 packs, so the count left runs down to 0. The fourth call is refused and
    // does not take it to -1.
    for (int left : {2, 1, 0}) {
        Answer answer = method(login, "handleVoicePackConsumption", {{"roomId", "r"}, {"modeId", "2"}});
        ASSERT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body["data"]["numberOfActiveVoicePack"], left);
    }
    ExpectError(method(login, "handleVoicePackConsumption", {{"roomId", "r"}}), 3, 409, "No voice pack left");
}

TEST_F(BackendRoutesTest, LevelModeStorageKeepsWhatWasSaved) {
    json login = guest("device-1");
    Answer empty = method(login, "getDeepeningPlayerProgress", {{"updateData", false}});
    ASSERT_EQ(empty.status, 200);
    EXPECT_EQ(empty.body["data"]["featureName"], "deepening");
    // Before the first save the reply is still a success, with null where the progress would be.
    EXPECT_EQ(empty.body["data"]["data"], nullptr);
    // The cas value is sent as a string and is "1" after the first save.
    EXPECT_EQ(method(login, "saveDeepeningPlayerProgress", {{"data", {{"world", 2}}}}).body["data"]["cas"], "1");
    Answer saved = method(login, "getDeepeningPlayerProgress", {{"updateData", false}});
    EXPECT_EQ(saved.body["data"]["data"], (json{{"world", 2}}));
    // A payload without a "data" key is refused and is not stored as empty progress.
    ExpectError(method(login, "saveDeepeningPlayerProgress", {{"nothing", 1}}), 1, 400);
}

TEST_F(BackendRoutesTest, PreferencesRewardsAndOtherMethods) {
    json login = guest("device-1");
    // Settings may come as loose keys. The username is sent among them but lands beside the
    // preferences in playerData, not inside them.
    Answer updated = method(login, "preferenceUpdate", {{"isSFX", false}, {"avatarID", 4}, {"username", "Łucja"}});
    ASSERT_EQ(updated.status, 200);
    EXPECT_EQ(updated.body["playerData"]["preference"]["isSFX"], false);
    EXPECT_EQ(updated.body["playerData"]["preference"]["avatarID"], 4);
    EXPECT_EQ(updated.body["playerData"]["username"], "Łucja");
    EXPECT_TRUE(updated.body["data"].contains("gameModes"));
    // A known key with the wrong type, and then an unknown key. Both are refused.
    ExpectError(method(login, "preferenceUpdate", {{"isSFX", "off"}}), 1, 400);
    ExpectError(method(login, "preferenceUpdate", {{"volume", 3}}), 1, 400);
    // The settings views' form: the whole record under "preference"; a refused key keeps nothing.
    json record = updated.body["playerData"]["preference"];
    record["bgMusic"] = false;
    Answer whole = method(login, "preferenceUpdate", {{"preference", record}});
    ASSERT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body["playerData"]["preference"], record);
    json wrong = record;
    wrong["isVibration"] = false;
    // The record now has one acceptable change and one value of the wrong type. The update must
    // take both or neither, so isVibration may not change either.
    wrong["strikerID"] = 7;
    ExpectError(method(login, "preferenceUpdate", {{"preference", wrong}}), 1, 400);
    // An empty update changes nothing and returns the stored preferences, which makes it a way to
    // read them back.
    EXPECT_EQ(method(login, "preferenceUpdate", json::object()).body["playerData"]["preference"], record);

    Answer collected = method(login, "collectRewards");
    // The 5000 coins of a new player plus 500 waiting rewards. The waiting amount then falls to 0,
    // so it cannot be collected twice.
    EXPECT_EQ(collected.body["playerData"]["economy"]["coins"], 5500);
    EXPECT_EQ(collected.body["playerData"]["rewards"]["uncollectedRewardsCoins"], 0);

    EXPECT_EQ(method(login, "processLuckyShotLogin").body["data"]["boardConfig"]["id"], "101");
    Answer plain = method(login, "checkAndGrantFBEquipment");
    EXPECT_EQ(plain.status, 200);
    // A method with nothing to report still answers with an empty object, not with null.
    EXPECT_EQ(plain.body["data"], json::object());
    ExpectError(method(login, "noSuchMethod"), 1, 400, "Unknown method noSuchMethod");
}

TEST_F(BackendRoutesTest, FriendRequestsNeedTheActingPlayersToken) {
    json a = guest("device-a");
    json b = guest("device-b");
    // The token is passed apart from both ids, so a test decides which of the two players is
    // acting.
    auto request = [&](const std::string& path, const json& token, const json& sender, const json& receiver) {
        return post(path, {{"pidSender", sender}, {"pidReceiver", receiver}, {"accessToken", token}});
    };
    // The receiver's token is right, but no request was sent yet, so there is nothing to accept
    // (409).
    ExpectError(request("/acceptFriendRequest", b["accessToken"], a["pid"], b["pid"]), 3, 409);
    // The receiver may not send a request in the sender's name: sending needs the sender's token.
    ExpectError(request("/sendFriendRequest", b["accessToken"], a["pid"], b["pid"]), 2, 401);
    ExpectError(request("/sendFriendRequest", a["accessToken"], a["pid"], "nobody"), 1, 400);

    Answer sent = request("/sendFriendRequest", a["accessToken"], a["pid"], b["pid"]);
    ASSERT_EQ(sent.status, 200);
    // Requests are keyed by the other player's id, so the sender's list holds the receiver.
    EXPECT_TRUE(sent.body["friends"]["friendRequests"]["sent"].contains(b["pid"].get<std::string>()));
    // The receiver declines: the request is gone on both sides.
    Answer declined = request("/cancelFriendRequest", b["accessToken"], a["pid"], b["pid"]);
    ASSERT_EQ(declined.status, 200);
    // The reply describes the player who acted, here the receiver, although the sender's id comes
    // first in the request.
    EXPECT_EQ(declined.body["pid"], b["pid"]);
    EXPECT_TRUE(declined.body["friends"]["friendRequests"]["received"].empty());
    Answer fetched = post("/fetchFriends", {{"pid", a["pid"]}, {"accessToken", a["accessToken"]}});
    // The sender's side is fetched with the sender's own token, as the decline reply showed just
    // one of the two.
    EXPECT_TRUE(fetched.body["friends"]["friendRequests"]["sent"].empty());
}

TEST_F(BackendRoutesTest, GameMethodsArriveAsFormsToo) {
    json login = guest("device-1");
    platform::MultipartForm form("---------------_8dc0a64fac52800");
    form.addField("pid", login["pid"]);
    form.addField("accessToken", login["accessToken"]);
    form.addField("method", "preferenceUpdate");
    // In a form the payload is text holding JSON, not a nested object, so the server has to parse
    // it a second time. The line breaks belong to the test.
    form.addField("payload", "{\n  \"isVibration\": false\n}");
    // A file part among the fields must not disturb the reading of the others.
    form.addFile("frames", "/tmp/frames.log", "text/plain", "frame 1");
    platform::HttpRequest request;
    request.method = "POST";
    request.url = server.baseUrl() + "/methodCall";
    // The content type carries the form's boundary, without which the server could not split the
    // body into parts.
    request.headers.push_back({"Content-Type", form.contentType()});
    request.body = form.body().value();
    // Sent in chunks, so no Content-Length tells the server the size of the body beforehand.
    request.chunked = true;
    auto reply = client.send(request);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(json::parse(reply.body)["playerData"]["preference"]["isVibration"], false);
}

TEST_F(BackendRoutesTest, PathsWithADoubledLeadingSlashAreServedToo) {
    // Also leaves out snid and snidType, and the device id alone is enough for a guest login.
    Answer answer = post("//userLoadOrCreate", {{"duid", "device-1"}});
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(post("//fetchFriends", {{"pid", answer.body["pid"]}, {"accessToken", answer.body["accessToken"]}}).status,
              200);
}

TEST(BackendRoutesDataTest, ADataFileWithoutThePlayerLoadIsRefused) {
    // The process id in the name keeps test runs at the same time from writing to one another's
    // file.
    auto file = std::filesystem::temp_directory_path() / ("backend-data-" + std::to_string(::getpid()) + ".json");
    // An empty file, a JSON array, and an object with just one of the two keys "data" and
    // "newPlayer". Both must be there, and the constructor throws otherwise.
    for (const char* content : {"", "[]", R"({"data":{}})", R"({"newPlayer":{}})"}) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the backend reads it.
        std::ofstream(file) << content;
        devserver::DevServer server;
        devserver::BackendOptions options;
        options.dataFile = file;
        EXPECT_THROW(devserver::BackendRoutes(server, options), std::runtime_error) << content;
    }
    // The file is gone from here on, and its path serves below as the case of a data file that
    // does not exist.
    std::filesystem::remove(file);
    devserver::DevServer server;
    devserver::BackendOptions options;
    options.dataFile = file;
    EXPECT_THROW(devserver::BackendRoutes(server, options), std::runtime_error);
}

}  // namespace

namespace {

// Takes over the server, clock and helpers of BackendRoutesTest. Its tests are not run again,
// since TEST_F ties each of them to the fixture it names.
class PaymentRoutesTest : public BackendRoutesTest {
  protected:
    // The purchase token marks one purchase: sending the same one again plays a redelivery, and
    // another one makes a new purchase. The transaction id is derived from it, so the two go
    // together.
    Answer pay(const json& login, const std::string& productId, const std::string& token) {
        return post("/processPayment", {{"pid", login["pid"]},
                                        {"accessToken", login["accessToken"]},
                                        {"productId", productId},
                                        {"purchaseToken", token},
                                        {"transactionId", "tx-" + token}});
    }
    // A missing balance reads as -1, which matches no expected amount and so fails the check
    // without an exception.
    static std::int64_t Economy(const Answer& answer, const char* key) {
        return answer.body["playerData"]["economy"].value(key, std::int64_t{-1});
    }
};

TEST_F(PaymentRoutesTest, TheLoginCarriesTheCatalogueWithEveryKindOfPack) {
    json login = guest("pay-1");
    const json& gplay = login["configs"]["PaymentConfig"]["config"]["gplay"];
    std::set<std::string> kinds;
    std::set<std::int64_t> voiceSpecials, categories;
    for (const auto& [id, pack] : gplay.items()) {
        // A pack's kind is the name of its first granted item, so a pack needs at least one.
        const std::string kind = pack["grantItems"][0]["name"];
        kinds.insert(kind);
        categories.insert(pack["gameData"]["product_category"].get<std::int64_t>());
        // Collected for voice packs alone, to show that both of their special types are on offer.
        if (kind == "voicePack") voiceSpecials.insert(pack["gameData"]["special_type"].get<std::int64_t>());
    }
    // Compared for equality, so a kind missing from the catalogue and an unexpected new one both
    // fail.
    EXPECT_EQ(kinds, (std::set<std::string>{"coins", "gems", "voicePack", "shot"}));
    EXPECT_EQ(voiceSpecials, (std::set<std::int64_t>{1, 2}));
    EXPECT_TRUE(categories.contains(1)) << "a pack the shop must leave out";
}

TEST_F(PaymentRoutesTest, APurchaseGrantsThePacksItemsOncePerToken) {
    json login = guest("pay-2");
    Answer first = pay(login, "brinzel.dev.gems.100", "token-a");
    ASSERT_EQ(first.status, 200) << first.body.dump();
    // The status is the string "true", not a JSON boolean.
    EXPECT_EQ(first.body["bremData"]["status"], "true");
    EXPECT_FALSE(first.body["bremData"].contains("alreadyGranted"));
    // The starting 50 gems plus the 100 of the pack.
    EXPECT_EQ(Economy(first, "gems"), 150);

    Answer again = pay(login, "brinzel.dev.gems.100", "token-a");
    // A repeated token still reports success, with alreadyGranted added to mark that nothing was
    // handed out this time.
    EXPECT_EQ(again.body["bremData"]["status"], "true");
    EXPECT_EQ(again.body["bremData"]["alreadyGranted"], "true");
    EXPECT_EQ(Economy(again, "gems"), 150) << "a redelivered purchase is not granted twice";

    Answer coins = pay(login, "brinzel.dev.coins.1000", "token-b");
    // A new token is a new purchase: 5000 + 1000 coins, while the gems stay at 150.
    EXPECT_EQ(Economy(coins, "coins"), 6000);
    EXPECT_EQ(Economy(coins, "gems"), 150);
}

TEST_F(PaymentRoutesTest, VoicePacksAddDaysOrGamesAndUnknownProductsAreRefusedInTheReply) {
    json login = guest("pay-3");
    ASSERT_EQ(pay(login, "brinzel.dev.voice.days.7", "t1").status, 200);
    ASSERT_EQ(pay(login, "brinzel.dev.voice.games.5", "t2").status, 200);
    auto player = backend.players().find(login["pid"]);
    ASSERT_TRUE(player);
    // Refers into the player found above and is read after both purchases, so it shows their
    // combined effect.
    const json& voice = player->features["voice"];
    EXPECT_EQ(voice["hasVoicePackSubscription"], true);
    // Seven days of 86400000 ms, that is 604800000. The value is a length of time and not a date.
    EXPECT_EQ(voice["remainingTimeForSubscriptionEnd"], 7 * 86'400'000LL);
    // A pack of games adds to the 3 a new player has, and the days bought before leave that count
    // alone.
    EXPECT_EQ(voice["numberOfActiveVoicePack"], 3 + 5);

    Answer unknown = pay(login, "brinzel.dev.nothing", "t3");
    // An unknown product is answered with 200 and the refusal stands in bremData. A wrong token,
    // below, gets the usual error reply with 401.
    EXPECT_EQ(unknown.status, 200);
    EXPECT_EQ(unknown.body["bremData"]["status"], "false");
    EXPECT_EQ(unknown.body["bremData"]["error"], "Unknown product brinzel.dev.nothing");
    EXPECT_EQ(Economy(unknown, "gems"), 50);

    Answer stranger = post("/processPayment", {{"pid", login["pid"]},
                                               {"accessToken", "wrong"},
                                               {"productId", "brinzel.dev.gems.100"},
                                               {"purchaseToken", "t4"}});
    ExpectError(stranger, 2, 401);
}

}  // namespace
