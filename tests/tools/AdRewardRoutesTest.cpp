// The stand-in backend's rewarded ads over loopback: the verification route's grants by placement,
// its "adReward" push (or none when withheld), its refusals, and the lobby-ad reset and gem voice
// pack game methods.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/http/HttpClient.h"
#include "tools/devserver/AdRewardRoutes.h"
#include "tools/devserver/BackendRoutes.h"
#include "tools/devserver/DevServer.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Status and parsed body of one reply. A body that is not JSON ends up as nlohmann's discarded
// value, because post parses with exceptions switched off.
struct Answer {
    int status = 0;
    json body;
};

class AdRewardRoutesTest : public ::testing::Test {
  protected:
    // The backend is built on the server before start(), and the login goes out only afterwards,
    // since post needs the address of a running server. The client already exists at that point,
    // as members are constructed before this body runs.
    AdRewardRoutesTest() : backend(server, Options()) {
        server.start();
        login = post("/userLoadOrCreate", {{"duid", "device-1"}, {"snid", ""}, {"snidType", "0"}}).body;
        // get throws when the login reply has no string pid, so a failed login stops the test here
        // instead of running it with an empty player id.
        pid = login["pid"].get<std::string>();
    }
    // Members are destroyed in reverse order, so the backend would go before the server. Stopping
    // in the destructor body comes ahead of both.
    ~AdRewardRoutesTest() override { server.stop(); }

    static devserver::BackendOptions Options() {
        devserver::BackendOptions options;
        // The clock stands still, which lets the tests compare stored times for equality, such as
        // 1704067200000 plus a period.
        options.nowMilliseconds = [] { return std::int64_t{1704067200000}; };
        return options;
    }

    // A missing reply is recorded as a failure but does not end the test; the caller still gets an
    // Answer to check.
    Answer post(const std::string& path, const json& body) {
        auto reply = client.send(platform::HttpRequest::postJson(server.baseUrl() + path, body.dump()));
        EXPECT_TRUE(reply.replied()) << reply.error;
        return {reply.status, json::parse(reply.body, nullptr, false)};
    }
    // Calls a game method as the player logged in by the constructor. Without a payload argument,
    // a JSON null is sent.
    Answer method(const std::string& name, const json& payload = nullptr) {
        return post("/methodCall",
                    {{"pid", pid}, {"accessToken", login["accessToken"]}, {"method", name}, {"payload", payload}});
    }
    // The ad network's server confirming a finished view.
    Answer verify(const std::string& customData, const std::string& unit, std::string user = "") {
        // An empty user stands for the fixture's own player. The request carries no access token,
        // unlike the one method sends.
        return post("/adRewardVerify",
                    {{"user_id", user.empty() ? pid : user}, {"custom_data", customData}, {"ad_unit", unit}});
    }
    Answer verifyPlacement(const std::string& params, const std::string& unit) {
        // The pairs are percent-encoded, %26 for "&" and %3D for "=". Lobby with unit u reads
        // true&PlacementId=Lobby&TWSDK_ADID=u. The unit goes out a second time as ad_unit, so both
        // agree, and params may hold further encoded pairs, as the chest views do.
        return verify("true%26PlacementId%3D" + params + "%26TWSDK_ADID%3D" + unit, unit);
    }

    // Returns a copy of the record as it is now, so a test must call it again after a request. The
    // player has to exist, because the result of find is dereferenced unchecked.
    json profile() { return backend.players().find(pid)->profile; }
    json features() { return backend.players().find(pid)->features; }

    // Must stay declared before the backend, whose constructor takes it.
    devserver::DevServer server;
    devserver::BackendRoutes backend;
    platform::HttpClient client{[] {
        platform::HttpSettings settings;
        settings.timeoutBound = 5s;
        return settings;
    }()};
    json login;
    std::string pid;
};

TEST_F(AdRewardRoutesTest, LobbyViewGrantsItsShareOfCoinsUpToTheCapAndAnswersWithThePush) {
    // Measured first, so the checks below do not depend on how many coins a new player starts
    // with.
    const std::int64_t coins = profile()["economy"]["coins"];
    Answer answer = verifyPlacement("Lobby", "development-rewarded-ad");
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body["push"], json({{"pnType", "adReward"}, {"TWSDK_ADID", "development-rewarded-ad"}}));
    EXPECT_EQ(profile()["ads"]["numberOfAdWatched"], 1);
    EXPECT_EQ(profile()["economy"]["coins"], coins + 1000 / 5);

    // Withholding drops the push from the answer and nothing else: the view is still counted and
    // answered with 200.
    backend.adRewards().SetWithholdPush(true);
    answer = verifyPlacement("Lobby", "development-rewarded-ad");
    ASSERT_EQ(answer.status, 200);
    EXPECT_FALSE(answer.body.contains("push"));
    EXPECT_EQ(profile()["ads"]["numberOfAdWatched"], 2);

    // Two views are already counted, so these three reach the cap of five. The sixth gets 409 and
    // moves neither the counter nor the coins, which stay at 5 * 200 = 1000 above the start.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(verifyPlacement("Lobby", "development-rewarded-ad").status, 200);
    answer = verifyPlacement("Lobby", "development-rewarded-ad");
    EXPECT_EQ(answer.status, 409);
    EXPECT_EQ(profile()["ads"]["numberOfAdWatched"], 5);
    EXPECT_EQ(profile()["economy"]["coins"], coins + 5 * 200);
}

TEST_F(AdRewardRoutesTest, ChestViewTakesTheSkipTimeOffItsChest) {
    // The chest is written straight into the store with two hours (7200000 ms) left, so no grant
    // or unlock call is needed first.
    backend.players().update(pid, [](devserver::BackendPlayer& p) {
        p.profile["chests"]["c1"] = {{"id", "c1"}, {"state", "UNLOCKING"}, {"unlocksAt", 1704067200000 + 7200000}};
    });
    ASSERT_EQ(verifyPlacement("Chest%26ChestId%3Dc1", "development-chest-ad").status, 200);
    // The skip is 1800000 ms, 30 minutes, which leaves 90 of the 120 minutes.
    EXPECT_EQ(profile()["chests"]["c1"]["unlocksAt"], 1704067200000 + 7200000 - 1800000);
    EXPECT_EQ(profile()["ads"]["numberOfChestRewardAdWatched"], 1);
    EXPECT_EQ(verifyPlacement("Chest%26ChestId%3Dnone", "development-chest-ad").status, 409);
}

TEST_F(AdRewardRoutesTest, EnergyAndVoiceViewsGrantTheirItems) {
    ASSERT_EQ(verifyPlacement("DeepeningEnergy", "development-energy-ad").status, 200);
    EXPECT_EQ(features()["deepening"]["data"]["energyCount"], 1);

    // Two ads per pack by the data file: the second view makes the pack.
    ASSERT_EQ(verifyPlacement("voicechat_talktime", "development-voice-ad").status, 200);
    // A new player holds 3 packs, and the first of the two views leaves that number alone.
    EXPECT_EQ(features()["voice"]["numberOfActiveVoicePack"], 3);
    ASSERT_EQ(verifyPlacement("voicechat_talktime", "development-voice-ad").status, 200);
    EXPECT_EQ(features()["voice"]["numberOfActiveVoicePack"], 4);

    // No ads needed per pack: every view is a pack, never a division by zero.
    backend.players().update(
        pid, [](devserver::BackendPlayer& p) { p.features["voice"]["numberOfAdNeededForVoicePack"] = 0; });
    ASSERT_EQ(verifyPlacement("voicechat_talktime", "development-voice-ad").status, 200);
    EXPECT_EQ(features()["voice"]["numberOfActiveVoicePack"], 5);
}

TEST_F(AdRewardRoutesTest, MalformedOrForeignViewsGrantNothing) {
    struct Case {
        const char* what;
        std::string customData;
        std::string unit;
        // Empty means the fixture's own player, as in verify.
        std::string user;
        int status;
    };
    // Custom data that cannot be read, or whose unit is not the reported one, gives 400. Data that
    // reads well but names no known placement gives 409, and an unknown player 401.
    const Case cases[] = {
        {"no true prefix", "false%26PlacementId%3DLobby%26TWSDK_ADID%3Du", "u", "", 400},
        {"pair without value sign", "true%26PlacementId%26TWSDK_ADID%3Du", "u", "", 400},
        {"unit differs from the shown one", "true%26PlacementId%3DLobby%26TWSDK_ADID%3Du", "other", "", 400},
        {"no placement", "true%26TWSDK_ADID%3Du", "u", "", 409},
        {"unknown placement", "true%26PlacementId%3DShop%26TWSDK_ADID%3Du", "u", "", 409},
        {"unknown player", "true%26PlacementId%3DLobby%26TWSDK_ADID%3Du", "u", "nobody", 401},
    };
    for (const Case& c : cases) EXPECT_EQ(verify(c.customData, c.unit, c.user).status, c.status) << c.what;
    // The player is new and no view was accepted, so a count above zero would mean that a refusal
    // still granted something.
    EXPECT_EQ(profile()["ads"]["numberOfAdWatched"], 0);
}

TEST_F(AdRewardRoutesTest, CustomDataReadsBackItsParametersInOrder) {
    auto params = devserver::ParseAdCustomData("true%26PlacementId%3DChest%26ChestId%3Dc1%26TWSDK_ADID%3Du");
    // Guards the dereferences below, since the parser's result can be empty-handed.
    ASSERT_TRUE(params);
    EXPECT_EQ(params->at("PlacementId"), "Chest");
    EXPECT_EQ(params->at("ChestId"), "c1");
    EXPECT_EQ(params->at("TWSDK_ADID"), "u");
    // The leading "true" is a prefix and not a parameter, so on its own it parses to an empty set
    // rather than to a failure.
    EXPECT_TRUE(devserver::ParseAdCustomData("true")->empty());
}

TEST_F(AdRewardRoutesTest, ResetStartsANewPeriodOfLobbyAds) {
    // One counted view first, so that the zero checked below has to come from the reset.
    ASSERT_EQ(verifyPlacement("Lobby", "development-rewarded-ad").status, 200);
    Answer answer = method("resetPlayderAdsProperty");
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body["data"]["clientAdProperty"]["dailyAdsAvailableTime"], devserver::kDefaultAdsPeriodSeconds);
    EXPECT_EQ(profile()["ads"]["numberOfAdWatched"], 0);
    // The period is in seconds, as the reply gives it, while the stored reset time is in
    // milliseconds, hence the factor 1000.
    EXPECT_EQ(profile()["ads"]["adsResetTime"], 1704067200000 + devserver::kDefaultAdsPeriodSeconds * 1000);
}

TEST_F(AdRewardRoutesTest, GemsBuyOneVoicePackOrAreRefused) {
    Answer answer = method("purchaseVoicePackWithGem", {{"modeId", "6"}, {"roomTypeId", "1"}});
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body["data"]["numberOfActiveVoicePack"], 4);
    // A new player has 50 gems and a pack costs 10. The pack count goes from 3 to 4.
    EXPECT_EQ(profile()["economy"]["gems"], 50 - 10);
    // One gem below the price, the nearest balance that must be refused. Gems and packs then have
    // to stay as they were.
    backend.players().update(pid, [](devserver::BackendPlayer& p) { p.profile["economy"]["gems"] = 9; });
    EXPECT_EQ(method("purchaseVoicePackWithGem", {{"modeId", "6"}, {"roomTypeId", "1"}}).status, 409);
    EXPECT_EQ(profile()["economy"]["gems"], 9);
    EXPECT_EQ(features()["voice"]["numberOfActiveVoicePack"], 4);
}

}  // namespace
