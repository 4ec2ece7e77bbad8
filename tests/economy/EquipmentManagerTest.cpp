// The equipment manager against the stand-in backend on loopback: ownership read from the player
// record, an upgrade through "/upgradeEquipment" replacing the record, and the error row and
// breadcrumb (without a callback) for a refused upgrade and for an item the player has no entry for.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "economy/EquipmentManager.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"
#include "tests/frame/GlobalsTestSupport.h"
#include "tools/devserver/BackendRoutes.h"

namespace {

devserver::BackendOptions ServingTheCatalogue() {
    devserver::BackendOptions options;
    options.serverConfigs = devserver::BackendRoutes::DefaultServerConfigs();
    return options;
}

// Runs the real client code against the backend over loopback. Most tests call GuestLogin first;
// those that skip it check the behaviour without a player record.
class EquipmentManagerTest : public frametest::GlobalsFixture<sdktest::BackendTest> {
  protected:
    EquipmentManagerTest() : backend(server, ServingTheCatalogue()) {
        // The base URL is known only once the server exists, so the settings text is assembled
        // around it.
        UseSettings(R"({"TWSDK": {"game_id": "brinzel", "AppVersion": "1.0"},
                        "TW_Brem": {"CurrentServerDetails": ")" +
                    server.baseUrl() + R"(", "RequestTimeoutMs": "3000"}})");
        sdktest::ResetBackendClient();
    }

    void Await(engine::Task<void> task) {
        // StepUntil drives the engine until the task is done; a task that never completes fails
        // this expectation.
        EXPECT_TRUE(engine().StepUntil([&] { return task.IsCompleted(); }));
        task.Result();
    }
    void GuestLogin() {
        auto login = TW::TWSDK::GetUserMgr()->Login(TW::LoginModes::LOGIN_ANONYMOUS, true, nullptr);
        EXPECT_TRUE(engine().StepUntil([&] { return login.IsCompleted(); }));
        ASSERT_NE(login.Result(), nullptr);
    }
    std::size_t UpgradeRequests() {
        std::size_t count = 0;
        // Counts every upgrade request that reached the server, including refused ones, which lets
        // a test tell a backend refusal from a check made on the client.
        for (const auto& request : server.requests()) count += request.path == "/upgradeEquipment";
        return count;
    }
    std::size_t ErrorRows() {
        std::size_t count = 0;
        // The country is taken from the row itself, so it never decides the match; all other
        // fields must be exactly these.
        for (const auto& row : Rows())
            count += row == TW::StatsRow{"TWSDK.error", 1,          "EquipmentManager.UpgradeEquipment", "", "", "", "",
                                         false,         row.country};
        return count;
    }
    std::size_t Crumbs(const std::string& text) {
        std::size_t count = 0;
        // Adds one for each breadcrumb containing the text, however often the text occurs in it.
        for (const auto& crumb : Breadcrumbs()) count += crumb.find(text) != std::string::npos;
        return count;
    }
    // The stand-in's stored entry.
    nlohmann::json StoredEntry(const std::string& id) {
        // The pid comes from the client's current profile, so a login must have happened before
        // this is called.
        auto player = backend.players().find(*Globals::getCarromPlayerProfile()->pid);
        // An id without an entry gives JSON null, so a comparison with an expected entry fails
        // instead of throwing.
        return player->profile["equipment"].value(id, nlohmann::json());
    }

    TW::EquipmentManager& manager = TW::EquipmentManager::Get();
    devserver::BackendRoutes backend;
};

TEST_F(EquipmentManagerTest, OwnershipIsAnEntryAtALevelOtherThanMinusOne) {
    // These two checks must stay ahead of the login, which supplies the record they expect to be
    // absent.
    EXPECT_FALSE(manager.canEquip("default_striker"));  // no player record yet
    EXPECT_EQ(manager.GetPlayerEquipmentIfPresent("default_striker"), std::nullopt);
    GuestLogin();
    struct Case {
        const char* id;
        bool owned;
        std::optional<int> level;
    };
    // Comet has an entry at level -1 and royal_puck has none. Neither can be equipped, but only
    // the first returns an entry.
    const Case cases[] = {
        {"default_striker", true, 0}, {"Comet", false, -1}, {"royal_puck", false, std::nullopt},  // no entry
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(manager.canEquip(c.id), c.owned);
        auto entry = manager.GetPlayerEquipmentIfPresent(c.id);
        // Mapping a missing entry to nullopt keeps it distinct from an entry whose level is -1.
        EXPECT_EQ(entry ? std::optional<int>(entry->level) : std::nullopt, c.level);
    }
}

TEST_F(EquipmentManagerTest, AnUpgradeRaisesTheLevelSpendsTheFragmentsAndReplacesTheRecord) {
    GuestLogin();
    std::vector<std::shared_ptr<TW::PlayerLoadResponse>> replies;
    // Collecting the replies in a vector, not a flag, also catches a callback that runs twice.
    Await(manager.UpgradeEquipment("ember_puck", [&](auto reply) { replies.push_back(reply); }));

    ASSERT_EQ(replies.size(), 1u);
    ASSERT_NE(replies[0], nullptr);
    auto entry = manager.GetPlayerEquipmentIfPresent("ember_puck");
    ASSERT_TRUE(entry);
    // The entry ends at level 0 with no fragments left. Level 0 counts as owned, so canEquip now
    // accepts it.
    EXPECT_EQ(entry->level, 0);
    EXPECT_EQ(entry->fragments, 0);
    EXPECT_TRUE(manager.canEquip("ember_puck"));
    // The same values are checked in the backend's record, so a change made only in the client's
    // copy would not pass.
    EXPECT_EQ(StoredEntry("ember_puck"), (nlohmann::json{{"level", 0}, {"fragments", 0}}));
    // Relies on the upgrade being the last request sent; a later request of any kind would be
    // picked up here instead.
    const auto sent = server.requests().back();
    EXPECT_EQ(nlohmann::json::parse(sent.body)["equipmentId"], "ember_puck");
    EXPECT_EQ(ErrorRows(), 0u);
}

TEST_F(EquipmentManagerTest, ARefusedUpgradeSendsTheErrorRowAndNoCallback) {
    GuestLogin();
    bool called = false;
    // The default puck is at its top level.
    Await(manager.UpgradeEquipment("default_puck", [&](auto) { called = true; }));
    // The request does go out and the refusal comes from the backend, unlike an item without an
    // entry, which is stopped on the client.
    EXPECT_EQ(UpgradeRequests(), 1u);
    EXPECT_FALSE(called);
    EXPECT_EQ(ErrorRows(), 1u);
    EXPECT_EQ(Crumbs("Equipment_"), 1u);
    // A refused upgrade leaves the player's entry as it was, still at level 0.
    EXPECT_EQ(manager.GetPlayerEquipmentIfPresent("default_puck")->level, 0);
}

TEST_F(EquipmentManagerTest, AnItemWithoutAnEntryNeverReachesTheBackend) {
    GuestLogin();
    bool called = false;
    Await(manager.UpgradeEquipment("royal_puck", [&](auto) { called = true; }));
    EXPECT_FALSE(called);
    // The missing entry is noticed before anything is sent, yet the failure is reported with the
    // same single error row as a backend refusal.
    EXPECT_EQ(UpgradeRequests(), 0u);
    EXPECT_EQ(ErrorRows(), 1u);
    EXPECT_EQ(Crumbs("unable to upgrade equipment with equipmentId : royal_puck"), 1u);
}

TEST_F(EquipmentManagerTest, WithoutAPlayerNothingIsSent) {
    // With no login there is no record to look the item up in, even though ember_puck is
    // upgradable for a guest. The callback is left out too, so this also covers the call without
    // one.
    Await(manager.UpgradeEquipment("ember_puck"));
    EXPECT_EQ(UpgradeRequests(), 0u);
    EXPECT_EQ(ErrorRows(), 1u);
}

}  // namespace
