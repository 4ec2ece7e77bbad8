// The chest records and the chest service against the stand-in backend on loopback: the local
// deadline fixed once per record object, the states it gives, the two backend calls with their
// local refusals and error rows, the converted contents, and the reward table lookups.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "economy/CarromChestReward.h"
#include "tests/economy/ChestTestSupport.h"

namespace {

using chesttest::ChestFixture;

class ChestManagerTest : public ChestFixture {};

TEST_F(ChestManagerTest, TheLocalDeadlineIsFixedAtTheFirstReadOfEachRecord) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> unlocksAt;
        std::int64_t bakeTime;
        std::optional<std::int64_t> offset;  // deadline - now at the first read
    };
    const Case cases[] = {
        {"not started", std::nullopt, 5000, std::nullopt},
        {"started", 1, 5000, 5000},
        {"started, nothing left", 1, 0, 0},
        {"started, negative bake time", 1, -7000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TW::PlayerChest chest;
        chest.unlocksAt = c.unlocksAt;
        chest.bakeTime = c.bakeTime;
        const std::int64_t now = engine::Time::UtcNowMilliseconds();
        auto first = chest.getLocalChestUnlockTimeUTCMS();
        EXPECT_EQ(first, c.offset ? std::optional<std::int64_t>(now + *c.offset) : std::nullopt);
        AdvanceMs(1234);
        EXPECT_EQ(chest.getLocalChestUnlockTimeUTCMS(), first);
    }
}

TEST_F(ChestManagerTest, ContentsAreConvertedOnceAndOnlyToOneType) {
    TW::PlayerChest chest;
    EXPECT_EQ(chest.getRewards<CarromChestReward>(), nullptr);  // no contents yet

    chest.rewards = platform::json::Json::parse(
        R"({"equipment": [{"equipmentId": "Comet", "fragments": 5}], "economy": {"coins": 300, "gems": 2}})");
    auto rewards = chest.getRewards<CarromChestReward>();
    ASSERT_NE(rewards, nullptr);
    ASSERT_EQ(rewards->equipment.size(), 1u);
    EXPECT_EQ(rewards->equipment[0].equipmentId, "Comet");
    EXPECT_EQ(rewards->economy->coins, 300);
    EXPECT_EQ(chest.getRewards<CarromChestReward>(), rewards);
    EXPECT_THROW(chest.getRewards<EconomyRewardMeta>(), std::bad_cast);

    TW::PlayerChest unreadable;
    unreadable.rewards = platform::json::Json::parse(R"({"economy": {"coins": "many"}})");
    EXPECT_THROW(unreadable.getRewards<CarromChestReward>(), TW::TWException);
}

TEST_F(ChestManagerTest, StatesFollowTheStartedUnlockAndTheDeadline) {
    GuestLogin();
    EXPECT_NE(chests.getChests(), nullptr);
    EXPECT_TRUE(chests.getChests()->empty());  // new players hold no chests
    const std::string id = Grant("WOOD");
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(chests.getChests()->count(id), 1u);
    EXPECT_EQ(chests.getChests()->at(id).slotId, 1);
    EXPECT_EQ(chests.GetChestState(id), ChestState::CLOSED);
    AdvanceMs(2LL * 3600 * 1000);
    EXPECT_EQ(chests.GetChestState(id), ChestState::CLOSED);  // waiting does not start it

    std::vector<std::shared_ptr<TW::PlayerLoadResponse>> replies;
    Await(chests.UnlockChest(id, [&](auto reply) { replies.push_back(reply); }));
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_NE(replies[0], nullptr);
    const auto& chest = chests.getChests()->at(id);
    EXPECT_TRUE(chest.unlocksAt.has_value());
    EXPECT_EQ(chest.bakeTime, 15 * 60 * 1000);
    EXPECT_EQ(chests.GetChestState(id), ChestState::UNLOCKING);
    const std::int64_t deadline = *chests.getChests()->at(id).getLocalChestUnlockTimeUTCMS();

    SetNow(deadline - 1);
    EXPECT_EQ(chests.GetChestState(id), ChestState::UNLOCKING);
    SetNow(deadline);
    EXPECT_EQ(chests.GetChestState(id), ChestState::UNLOCKED);
    bool opened = false;
    Await(chests.OpenChest(id, [&](auto, auto) { opened = true; }));
    EXPECT_FALSE(opened);  // refused while now equals the deadline
    EXPECT_EQ(Requests("/openChest"), 0u);
    EXPECT_EQ(ErrorRows("ChestManager.OpenChest"), 1u);
    EXPECT_EQ(Crumbs("unable to open chest with chestId : " + id), 1u);

    SetNow(deadline + 1);
    std::shared_ptr<TW::PlayerChest> openedChest;
    std::shared_ptr<TW::TWSDKPlayer> recordAtStart;
    auto before = chests.getChests();
    Await(chests.OpenChest(id, [&](auto chest, auto player) {
        openedChest = chest;
        recordAtStart = player;
    }));
    ASSERT_NE(openedChest, nullptr);
    EXPECT_EQ(openedChest->id, id);
    auto rewards = openedChest->getRewards<CarromChestReward>();
    ASSERT_NE(rewards, nullptr);
    EXPECT_EQ(rewards->economy->coins, 100);  // the lower end of mode 2's first room
    ASSERT_NE(recordAtStart, nullptr);
    EXPECT_EQ(recordAtStart->chests->count(id), 1u);  // the record of the call's start
    EXPECT_EQ(chests.getChests()->count(id), 0u);     // the reply's record no longer holds it
    EXPECT_EQ(Stored()["economy"]["coins"], 5000 + 100);
}

TEST_F(ChestManagerTest, AStartedChestWithNoTimeLeftIsUnlockedAtItsFirstRead) {
    GuestLogin();
    const std::string id = Grant("WOOD");
    backend.players().update(pid, [&](devserver::BackendPlayer& p) {
        p.profile["chests"][id]["unlocksAt"] = engine::Time::UtcNowMilliseconds() - 60000;
    });
    Reload();
    EXPECT_EQ(chests.getChests()->at(id).bakeTime, 0);
    EXPECT_EQ(chests.GetChestState(id), ChestState::UNLOCKED);
    AdvanceMs(1);
    bool opened = false;
    Await(chests.OpenChest(id, [&](auto chest, auto) { opened = chest != nullptr; }));
    EXPECT_TRUE(opened);
}

TEST_F(ChestManagerTest, AnUnknownChestIsClosedWithOneRowAndBreadcrumbPerCall) {
    GuestLogin();
    for (int call = 1; call <= 2; ++call) {
        EXPECT_EQ(chests.GetChestState("nope"), ChestState::CLOSED);
        EXPECT_EQ(ErrorRows("ChestManager.GetChestState"), static_cast<std::size_t>(call));
        EXPECT_EQ(Crumbs("unable to GetChestState with chestId : nope"), static_cast<std::size_t>(call));
    }
    bool called = false;
    Await(chests.UnlockChest("nope", [&](auto) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(Requests("/unlockChest"), 0u);
    EXPECT_EQ(ErrorRows("ChestManager.UnlockChest"), 1u);
    EXPECT_EQ(Crumbs("unable to unlock chest with chestId : nope"), 1u);
}

TEST_F(ChestManagerTest, LocalRefusalsAndBackendFailuresRunNoCallback) {
    GuestLogin();
    const std::string first = Grant("WOOD");
    const std::string second = Grant("BRONZE");
    EXPECT_EQ(chests.getChests()->at(second).slotId, 2);

    bool opened = false;
    Await(chests.OpenChest(first, [&](auto, auto) { opened = true; }));  // not started
    EXPECT_FALSE(opened);
    EXPECT_EQ(Requests("/openChest"), 0u);
    EXPECT_EQ(ErrorRows("ChestManager.OpenChest"), 1u);

    Await(chests.UnlockChest(first, nullptr));
    int unlocked = 0;
    // The backend unlocks one chest at a time: its refusal is a failure, not a null reply.
    Await(chests.UnlockChest(second, [&](auto) { ++unlocked; }));
    EXPECT_EQ(unlocked, 0);
    EXPECT_EQ(Requests("/unlockChest"), 2u);
    EXPECT_EQ(ErrorRows("ChestManager.UnlockChest"), 1u);
    EXPECT_EQ(chests.GetChestState(second), ChestState::CLOSED);
}

TEST_F(ChestManagerTest, RewardRangesComeFromTheDocumentGivenAndAMissingEntryIsLogged) {
    ClientChestRewardConfigs configs;
    configs.chestRewards["2"] = platform::json::Json::parse(R"({"0": {"SILVER": {"coins": [250, 500], "gems": [0, 0],
        "common": [1, 2], "rare": [1, 1], "epic": [0, 1]}}})");
    auto found = ClientChestRewardConfigs::GetClientChestReward("2", "0", "SILVER", configs.chestRewards);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->coins, (std::vector<std::int64_t>{250, 500}));
    EXPECT_EQ(found->epic, (std::vector<std::int32_t>{0, 1}));

    const char* missing[][3] = {{"9", "0", "SILVER"}, {"2", "1", "SILVER"}, {"2", "0", "GOLD"}};
    for (const auto& keys : missing) {
        EXPECT_EQ(ClientChestRewardConfigs::GetClientChestReward(keys[0], keys[1], keys[2], configs.chestRewards),
                  nullptr);
        EXPECT_EQ(Lines(std::string("ClientChestReward can't be found as data doesn't exist, modeId: ") + keys[0] +
                        " roomId: " + keys[1] + " chestType: " + keys[2]),
                  1u);
    }

    // A server copy replacing the packaged one is used, not the first conversion.
    ClientChestRewardConfigs server = configs;
    server.chestRewards["2"]["0"]["SILVER"]["coins"] = platform::json::Json::parse("[900, 950]");
    found = ClientChestRewardConfigs::GetClientChestReward("2", "0", "SILVER", server.chestRewards);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->coins, (std::vector<std::int64_t>{900, 950}));
}

TEST_F(ChestManagerTest, DeepeningWorldRewardsAreLookedUpByWorld) {
    std::map<std::string, platform::json::Json> worlds;
    worlds["w1"] = platform::json::Json::parse(
        R"({"coins": 500, "gems": 5, "chestName": "GOLD", "chestRewards": {"coins": [1, 2], "gems": [0, 1]}})");
    auto world = ClientChestRewardConfigs::GetDeepeningWorldRewards("w1", worlds);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->coins, 500);
    EXPECT_EQ(world->chestName, "GOLD");
    ASSERT_NE(world->chestRewards, nullptr);
    EXPECT_EQ(world->chestRewards->gems, (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(ClientChestRewardConfigs::GetDeepeningWorldRewards("w2", worlds), nullptr);
    EXPECT_EQ(Lines("Deepening world reward can not be found for world: w2"), 1u);
}

TEST_F(ChestManagerTest, ThePackagedTableHasRangesForEveryRoomOfTheStandIn) {
    auto packaged = platform::json::fromJson<ClientChestRewardConfigs>(devserver::BackendChests::PackagedRewardTable(),
                                                                       TW::Utils::JsonConvert::kReadOptions);
    ASSERT_TRUE(packaged);
    const auto modes = backend.loadData()["gameModes"];
    ASSERT_FALSE(modes.empty());
    for (const auto& mode : modes) {
        const std::string modeId = mode["modeId"];
        for (std::size_t bucket = 0; bucket < mode["rooms"].size(); ++bucket)
            for (const char* type : {"WOOD", "BRONZE", "SILVER", "GOLD"})
                EXPECT_NE(ClientChestRewardConfigs::GetClientChestReward(modeId, std::to_string(bucket), type,
                                                                         packaged.value().chestRewards),
                          nullptr)
                    << modeId << "/" << bucket << "/" << type;
    }
}

}  // namespace
