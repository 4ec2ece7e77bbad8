// The stand-in backend's equipment over loopback: the served catalogue and the equipment of new
// players, "/upgradeEquipment" spending fragments, and "upgradeStriker" spending fragments and the
// price in coins or gems, each refusal leaving the player record as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "economy/EquipmentStore.h"
#include "platform/http/HttpClient.h"
#include "sdk/JsonConvert.h"
#include "tools/devserver/BackendRoutes.h"
#include "tools/devserver/DevServer.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Status and parsed body of one reply; text that is not JSON becomes a discarded value instead of
// an exception.
struct Answer {
    int status = 0;
    json body;
};

class BackendEquipmentTest : public ::testing::Test {
  protected:
    // The routes are added before the server starts. The destructor stops it again before the
    // members go, the backend being the first of the two to be destroyed.
    BackendEquipmentTest() : backend(server, Options()) { server.start(); }
    ~BackendEquipmentTest() override { server.stop(); }

    static devserver::BackendOptions Options() {
        devserver::BackendOptions options;
        // These configs include the equipment catalogue. The default options do not, which the
        // last test in this file relies on.
        options.serverConfigs = devserver::BackendRoutes::DefaultServerConfigs();
        return options;
    }

    Answer post(const std::string& path, const json& body) {
        auto reply = client.send(platform::HttpRequest::postJson(server.baseUrl() + path, body.dump()));
        // Records a missing reply with its error text and carries on, so the caller's own status
        // check fails as well.
        EXPECT_TRUE(reply.replied()) << reply.error;
        return {reply.status, json::parse(reply.body, nullptr, false)};
    }

    // A device id not seen before makes a new player, so tests that need a fresh record pass
    // another duid.
    json guest(const std::string& duid = "device-1") {
        Answer answer = post("/userLoadOrCreate", {{"duid", duid}, {"snid", ""}, {"snidType", "0"}});
        EXPECT_EQ(answer.status, 200) << answer.body.dump();
        return answer.body;
    }

    // Goes through the general /methodCall route with the id inside the payload, whereas
    // upgradeEquipment has a route of its own and sends the id at the top level.
    Answer upgradeStriker(const json& login, const std::string& id) {
        return post("/methodCall", {{"pid", login["pid"]},
                                    {"accessToken", login["accessToken"]},
                                    {"duid", "d"},
                                    {"snid", ""},
                                    {"method", "upgradeStriker"},
                                    {"payload", {{"strikerId", id}}}});
    }
    Answer upgradeEquipment(const json& login, const std::string& id) {
        return post("/upgradeEquipment",
                    {{"pid", login["pid"]}, {"accessToken", login["accessToken"]}, {"equipmentId", id}});
    }

    // The stored player record, changed in place.
    void change(const json& login, const std::function<void(json&)>& edit) {
        // update reports whether the player was found. A fatal assertion in a helper ends only the
        // helper, so the calling test goes on after a failure here.
        ASSERT_TRUE(backend.players().update(login["pid"].get<std::string>(),
                                             [&](devserver::BackendPlayer& p) { edit(p.profile); }));
    }
    // A copy taken from the store at the time of the call, so one taken before a request can be
    // compared with one taken after it. The player must exist.
    json stored(const json& login) { return backend.players().find(login["pid"].get<std::string>())->profile; }

    // The catalogue price of leaving that striker level.
    json price(const std::string& id, int level) {
        // The index is the level being left, so level 0 holds the price of going to 1. It must be
        // a level in the list: the catalogue is const, and indexing a const JSON value does not
        // create what is missing.
        return catalogue["equipment"][id]["levels"][level]["data"]["upgradeCost"];
    }

    // Expected prices are read from here and not written into the tests, so a changed price does
    // not break them.
    const json catalogue = devserver::BackendEquipment::DefaultCatalogue();

    // Declared ahead of the backend, which takes it in its constructor.
    devserver::DevServer server;
    devserver::BackendRoutes backend;
    platform::HttpClient client{[] {
        platform::HttpSettings settings;
        settings.timeoutBound = 5s;
        return settings;
    }()};
};

TEST_F(BackendEquipmentTest, TheLoginServesTheCatalogueAndNewPlayersHoldEquipment) {
    json login = guest();
    ASSERT_TRUE(login["configs"].contains("equipmentStoreV2"));
    // The other documents the stand-in serves stay served.
    const devserver::BackendOptions defaults;
    // Serving the catalogue must add to the default configs and not replace them, so their keys
    // are looked up one by one.
    for (const auto& [key, document] : defaults.serverConfigs.items())
        EXPECT_TRUE(login["configs"].contains(key)) << key;
    // Read back through the game's own EquipmentStore type, so a document in a shape the game
    // cannot read fails here and not first in the client.
    auto store =
        TW::Utils::JsonConvert::TryDeserializeObject<TW::EquipmentStore>(login["configs"]["equipmentStoreV2"].dump());
    ASSERT_TRUE(store) << store.error();
    std::set<std::string> types;
    std::set<int> rarities;
    for (const auto& [id, item] : store->equipment) {
        // An item without a type adds an empty string to the set, which makes the comparison below
        // fail.
        types.insert(item.type.value_or(""));
        rarities.insert(item.levelAgnosticData["rarity"].get<int>());
    }
    EXPECT_EQ(types, (std::set<std::string>{"puck", "striker"}));
    EXPECT_GE(rarities.size(), 4u);

    const json equipment = login["playerData"]["equipment"];
    // Level 0 means owned at the first level, while -1 marks an item that is not owned yet. The
    // two items selected in the preferences below are therefore ones the player has.
    EXPECT_EQ(equipment["default_striker"]["level"], 0);
    EXPECT_EQ(equipment["default_puck"]["level"], 0);
    EXPECT_EQ(login["playerData"]["preference"]["strikerID"], "default_striker");
    EXPECT_EQ(login["playerData"]["preference"]["puckID"], "default_puck");
}

TEST_F(BackendEquipmentTest, ThePackagedCatalogueHoldsTheItemsTheStandInServes) {
    // Resolved from the source directory, so the test does not depend on where it is started.
    std::ifstream in(std::filesystem::path(BRINZEL_SOURCE_DIR) / "assets/baseconfigs/equipmentStore/equipmentStore");
    json packaged = json::parse(in, nullptr, false);
    // A missing or unreadable file also ends up here, because parsing without exceptions gives a
    // discarded value and not an object.
    ASSERT_TRUE(packaged.is_object());
    const json& served = catalogue;
    // The item and gameMeta sections are compared as a whole, so a change to one catalogue has to
    // be made in the other too. The version is the part that must differ.
    EXPECT_EQ(packaged["equipment"], served["equipment"]);
    EXPECT_EQ(packaged["gameMeta"], served["gameMeta"]);
    // Newer, so a login replaces the packaged copy.
    EXPECT_GT(served["version"].get<int>(), packaged["version"].get<int>());
}

TEST_F(BackendEquipmentTest, UpgradeEquipmentSpendsTheFragmentsOfTheNextLevel) {
    json login = guest();
    // The new player's ember puck: not owned, with the 10 fragments its first level needs.
    Answer unlocked = upgradeEquipment(login, "ember_puck");
    ASSERT_EQ(unlocked.status, 200) << unlocked.body.dump();
    // The unlock takes the level from -1 to 0 and uses up all 10 fragments.
    EXPECT_EQ(unlocked.body["playerData"]["equipment"]["ember_puck"], (json{{"level", 0}, {"fragments", 0}}));

    Answer refused = upgradeEquipment(login, "ember_puck");
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.body["errorMessage"], "Not enough fragments");
    // The refusal must leave level and fragments alone, since a half-done upgrade would show here.
    EXPECT_EQ(stored(login)["equipment"]["ember_puck"], (json{{"level", 0}, {"fragments", 0}}));

    change(login, [](json& p) { p["equipment"]["ember_puck"]["fragments"] = 25; });
    Answer raised = upgradeEquipment(login, "ember_puck");
    ASSERT_EQ(raised.status, 200);
    // The step from level 0 to 1 costs 20 fragments: of 25, 5 are left over. The surplus stays
    // with the item.
    EXPECT_EQ(raised.body["playerData"]["equipment"]["ember_puck"], (json{{"level", 1}, {"fragments", 5}}));
}

TEST_F(BackendEquipmentTest, UpgradeEquipmentRefusals) {
    json login = guest();
    // Level 1 is the top for this puck. With 500 fragments at hand, the refusal can only be about
    // the level.
    change(login, [](json& p) { p["equipment"]["royal_puck"] = {{"level", 1}, {"fragments", 500}}; });
    struct Case {
        const char* name;
        json body;
        int status;
        const char* message;
    };
    // The last case names the ember puck, which this player could upgrade, so only the forged
    // token stands in the way. An unknown item is a bad request (400), a top level a conflict
    // (409).
    const Case cases[] = {
        {"top level",
         {{"pid", login["pid"]}, {"accessToken", login["accessToken"]}, {"equipmentId", "royal_puck"}},
         409,
         "Equipment at its top level"},
        {"unknown item",
         {{"pid", login["pid"]}, {"accessToken", login["accessToken"]}, {"equipmentId", "nothing"}},
         400,
         "Unknown equipment nothing"},
        {"wrong token",
         {{"pid", login["pid"]}, {"accessToken", "forged"}, {"equipmentId", "ember_puck"}},
         401,
         "Access token not accepted"},
    };
    // Taken after the setup above. The cases run one after another on the same player, so a single
    // comparison at the end covers the three.
    const json before = stored(login);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answer answer = post("/upgradeEquipment", c.body);
        EXPECT_EQ(answer.status, c.status) << answer.body.dump();
        EXPECT_EQ(answer.body.value("errorMessage", ""), c.message);
    }
    EXPECT_EQ(stored(login), before);
}

TEST_F(BackendEquipmentTest, UpgradeStrikerPaysThePriceOfTheLevelItLeaves) {
    struct Case {
        const char* name;
        const char* striker;
        json entry;
        std::int64_t short_by;  // how far the wallet is below the price
        int status;
        const char* message;
    };
    // A case differs from a working one in one point, such as 9 fragments where 10 are needed,
    // with the price fully paid up. The Vored cases cover a price in gems, the default_striker
    // ones a price in coins.
    const Case cases[] = {
        {"exactly the coins", "default_striker", {{"level", 0}, {"fragments", 10}}, 0, 200, ""},
        {"one coin short", "default_striker", {{"level", 0}, {"fragments", 10}}, 1, 409, "Not enough coins"},
        {"exactly the gems", "Vored", {{"level", 1}, {"fragments", 45}}, 0, 200, ""},
        {"one gem short", "Vored", {{"level", 1}, {"fragments", 45}}, 1, 409, "Not enough gems"},
        {"too few fragments", "default_striker", {{"level", 0}, {"fragments", 9}}, 0, 409, "Not enough fragments"},
        {"top level", "default_striker", {{"level", 2}, {"fragments", 99}}, 0, 409, "Equipment at its top level"},
        {"a puck", "ember_puck", {{"level", -1}, {"fragments", 10}}, 0, 400, "Not a striker: ember_puck"},
    };
    // Gives each case its own device and with it a new player, so that no case sees the wallet or
    // items another one left.
    int device = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json login = guest("device-" + std::to_string(++device));
        const int level = c.entry["level"];
        // A level of -1 cannot index the price list, and a puck is refused before a price matters,
        // so such a case goes on with an empty cost.
        const json cost = level >= 0 && c.status != 400 ? price(c.striker, level) : json::object();
        // Any cost type other than "gem" is treated as coins, including a missing one.
        const std::string currency = cost.value("costType", "") == "gem" ? "gems" : "coins";
        const std::int64_t amount = cost.value("costAmount", std::int64_t{0});
        // A success case with a price of 0 would prove nothing, because the wallet would end at 0
        // without being charged.
        ASSERT_TRUE(c.status != 200 || amount > 0) << "the catalogue should price this step";
        change(login, [&](json& p) {
            p["equipment"][c.striker] = c.entry;
            // Sets the wallet to the price exactly, or to one below it when short_by is 1. The
            // fragments come from the case, so only one of the two conditions fails at a time.
            p["economy"][currency] = amount - c.short_by;
        });
        const json before = stored(login);

        Answer answer = upgradeStriker(login, c.striker);
        EXPECT_EQ(answer.status, c.status) << answer.body.dump();
        if (c.status != 200) {
            EXPECT_EQ(answer.body.value("errorMessage", ""), c.message);
            // The whole profile is compared, so fragments spent ahead of a failed payment would be
            // noticed.
            EXPECT_EQ(stored(login), before);
            continue;
        }
        const json after = answer.body["playerData"];
        EXPECT_EQ(after["equipment"][c.striker]["level"], level + 1);
        // The wallet held exactly the price, so a wrong amount or the wrong currency leaves
        // something other than 0.
        EXPECT_EQ(after["economy"][currency], 0);
        // The reply has to show what was really stored, not just a changed copy.
        EXPECT_EQ(stored(login)["equipment"][c.striker], after["equipment"][c.striker]);
    }
}

TEST_F(BackendEquipmentTest, UnlockingAStrikerCostsOnlyItsFragments) {
    json login = guest();
    // The whole wallet is kept for comparison, so neither coins nor gems may move.
    const json wallet = stored(login)["economy"];
    // The new player's Comet: not owned, with the fragments of its first level.
    Answer answer = upgradeStriker(login, "Comet");
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    // Going from -1 to 0 spends the fragments, while the steps from level 0 upwards also carry a
    // price.
    EXPECT_EQ(answer.body["playerData"]["equipment"]["Comet"], (json{{"level", 0}, {"fragments", 0}}));
    EXPECT_EQ(answer.body["playerData"]["economy"], wallet);
}

// Does not use the fixture, since its options put the catalogue into the served configs and this
// test needs a backend built with the defaults.
TEST(BackendEquipmentRulesTest, WithoutAServedCatalogueTheStandInUsesItsOwn) {
    devserver::DevServer server;
    devserver::BackendRoutes backend(server);
    server.start();
    platform::HttpSettings settings;
    settings.timeoutBound = 5s;
    platform::HttpClient client{settings};
    auto send = [&](const std::string& path, const json& body) {
        auto reply = client.send(platform::HttpRequest::postJson(server.baseUrl() + path, body.dump()));
        return json::parse(reply.body, nullptr, false);
    };
    json login = send("/userLoadOrCreate", {{"duid", "d"}, {"snid", ""}, {"snidType", "0"}});
    // Shows that the login really leaves the catalogue out; without this check the upgrade below
    // would prove nothing.
    EXPECT_FALSE(login["configs"].contains("equipmentStoreV2"));
    json upgraded = send("/upgradeEquipment",
                         {{"pid", login["pid"]}, {"accessToken", login["accessToken"]}, {"equipmentId", "ember_puck"}});
    // The ember puck still goes from -1 to 0, so the upgrade rules work from a catalogue of their
    // own and do not need the served one.
    EXPECT_EQ(upgraded["playerData"]["equipment"]["ember_puck"]["level"], 0) << upgraded.dump();
    // No fixture destructor does this here, and the backend is destroyed before the server, so the
    // server is stopped while both still exist.
    server.stop();
}

}  // namespace
