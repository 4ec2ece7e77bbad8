// The stand-in backend's chest rules on plain player records: grants into free slots, the
// remaining bake time a reply carries, one unlock at a time, the gem and rewarded-ad unlocks, and
// an opening adding the packaged table's contents to the player's coins, gems and fragments.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tools/devserver/BackendChests.h"
#include "tools/devserver/BackendEquipment.h"

namespace {

using devserver::BackendChests;
using nlohmann::json;

// Times are in milliseconds throughout, so 15 * kMinute is 900000.
constexpr std::int64_t kMinute = 60 * 1000;
// The rules take the current time as an argument, so a fixed instant stands in for a clock.
constexpr std::int64_t kNow = 1'000'000'000;

// No server is involved. The rules change the JSON profile in place, and the tests read the same
// object afterwards.
class BackendChestsTest : public ::testing::Test {
  protected:
    // Comet is present with 10 fragments and default_puck is missing, so an opening can be checked
    // both for adding to an entry and for making one.
    json profile = {{"economy", {{"coins", 1000}, {"gems", 50}}},
                    {"equipment", {{"Comet", {{"level", -1}, {"fragments", 10}}}}},
                    {"chests", json::object()}};
    BackendChests chests{BackendChests::PackagedRewardTable(), devserver::BackendEquipment::DefaultCatalogue()};

    // Grants at kNow for mode 2. A refusal comes back as an empty id, so tests that expect one
    // call BackendChests::Grant directly.
    std::string Grant(const std::string& type, std::int32_t bucket = 0) {
        return BackendChests::Grant(profile, type, "2", bucket, 1, kNow).value_or("");
    }
    // What a client would be told at that time. The bake time is worked out for the reply, and the
    // stored chests stay as they are.
    json Reply(std::int64_t at) { return BackendChests::ForReply(profile["chests"], at); }
};

TEST_F(BackendChestsTest, GrantsTakeTheFirstFreeSlotOfFour) {
    // An unknown chest type is refused and uses up no slot: the WOOD chest granted next still gets
    // slot 1.
    EXPECT_EQ(BackendChests::Grant(profile, "PLASTIC", "2", 0, 1, kNow), std::nullopt);
    std::vector<std::string> ids;
    for (const char* type : {"WOOD", "BRONZE", "SILVER", "GOLD"}) ids.push_back(Grant(type));
    // Slots are numbered from 1, so index 0 holds slot 1.
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(profile["chests"][ids[i]]["slotId"], i + 1);
    EXPECT_EQ(BackendChests::Grant(profile, "WOOD", "2", 0, 1, kNow + 1), std::nullopt);  // all taken
    // Frees slot 2 in the middle. The next grant has to fill that gap, so a slot number cannot be
    // derived from the count of chests.
    profile["chests"].erase(ids[1]);
    const std::string again = BackendChests::Grant(profile, "WOOD", "2", 0, 1, kNow + 2).value_or("");
    EXPECT_EQ(profile["chests"][again]["slotId"], 2);
    EXPECT_EQ(profile["chests"][again]["grantContext"]["payload"]["modeId"], "2");
}

TEST_F(BackendChestsTest, RepliesCarryTheTimeStillNeeded) {
    const std::string id = Grant("WOOD");
    EXPECT_EQ(Reply(kNow + 5 * kMinute)[id]["bakeTime"], 15 * kMinute);  // not started: the full time
    // unlocksAt appears only once an unlock has started, which is how a waiting chest differs from
    // a running one.
    EXPECT_FALSE(Reply(kNow)[id].contains("unlocksAt"));
    ASSERT_EQ(chests.unlock(profile, id, kNow), std::nullopt);
    EXPECT_EQ(Reply(kNow + 5 * kMinute)[id]["bakeTime"], 10 * kMinute);
    // Five minutes past the end the time is held at 0 and does not go negative.
    EXPECT_EQ(Reply(kNow + 20 * kMinute)[id]["bakeTime"], 0);
    EXPECT_EQ(profile["chests"][id]["bakeTime"], 15 * kMinute);  // the stored record is unchanged
}

TEST_F(BackendChestsTest, OneChestUnlocksAtATime) {
    const std::string first = Grant("WOOD");
    const std::string second = Grant("BRONZE");
    // The unknownChest flag separates a missing chest from one that exists but may not be unlocked
    // now.
    EXPECT_TRUE(chests.unlock(profile, "nope", kNow)->unknownChest);
    ASSERT_EQ(chests.unlock(profile, first, kNow), std::nullopt);
    EXPECT_FALSE(chests.unlock(profile, first, kNow)->unknownChest);  // started already
    EXPECT_NE(chests.unlock(profile, second, kNow + kMinute), std::nullopt);
    // At exactly 15 minutes the WOOD chest counts as done. It has not been opened, so a finished
    // chest does not block the next unlock.
    EXPECT_EQ(chests.unlock(profile, second, kNow + 15 * kMinute), std::nullopt);  // the first is done
}

TEST_F(BackendChestsTest, GemsUnlockAtOnceForOneGemPerStartedTimeUnit) {
    const std::string id = Grant("BRONZE");  // 60 min
    ASSERT_EQ(chests.unlock(profile, id, kNow), std::nullopt);
    // One millisecond before half time, 30 minutes and 1 ms are left. Rounded up to units of 10
    // minutes that is 4, so 4 gems and not 3.
    ASSERT_EQ(chests.unlockWithGem(profile, id, kNow + 30 * kMinute - 1, 10 * kMinute), std::nullopt);
    EXPECT_EQ(profile["economy"]["gems"], 50 - 4);
    EXPECT_EQ(Reply(kNow + 30 * kMinute)[id]["bakeTime"], 0);
    EXPECT_NE(chests.unlockWithGem(profile, id, kNow + 31 * kMinute, 10 * kMinute), std::nullopt);  // done
    EXPECT_EQ(profile["economy"]["gems"], 50 - 4);

    const std::string gold = Grant("GOLD");  // 8 h: 48 gems
    // 480 minutes in units of 10 cost 48 gems, so 47 is one short, and the refusal must not take
    // any.
    profile["economy"]["gems"] = 47;
    EXPECT_NE(chests.unlockWithGem(profile, gold, kNow, 10 * kMinute), std::nullopt);
    EXPECT_EQ(profile["economy"]["gems"], 47);
    EXPECT_NE(chests.unlockWithGem(profile, gold, kNow, 0), std::nullopt);  // no price
    struct Case {
        std::int64_t remaining, gems;
    };
    // The edges of the rounding: 1 ms already costs a gem, a full unit costs the same one, and one
    // millisecond more costs a second.
    for (const Case c : {Case{1, 1}, Case{10 * kMinute, 1}, Case{10 * kMinute + 1, 2}})
        EXPECT_EQ(BackendChests::GemCost(c.remaining, 10 * kMinute), c.gems) << c.remaining;
}

TEST_F(BackendChestsTest, ARewardedAdTakesTheSkipTimeOff) {
    const std::string closed = Grant("BRONZE");
    // The chest was never started. The ad starts it and takes 30 of its 60 minutes off in one
    // step.
    ASSERT_EQ(chests.unlockWithRewardAd(profile, closed, kNow, 30 * kMinute), std::nullopt);
    EXPECT_EQ(Reply(kNow)[closed]["bakeTime"], 30 * kMinute);  // started with the skip taken off
    ASSERT_EQ(chests.unlockWithRewardAd(profile, closed, kNow + kMinute, 30 * kMinute), std::nullopt);
    // After one more minute 29 are left, less than the skip of 30, so the result is held at 0.
    EXPECT_EQ(Reply(kNow + kMinute)[closed]["bakeTime"], 0);
    // The profile began without an "ads" section, so the counter is created on first use.
    EXPECT_EQ(profile["ads"]["numberOfChestRewardAdWatched"], 2);
}

TEST_F(BackendChestsTest, OpeningAddsTheContentsAndTakesTheChestAway) {
    const std::string id = Grant("SILVER");
    // Filled by open when it succeeds; the returned value carries only a refusal.
    json opened;
    EXPECT_NE(chests.open(profile, id, kNow, opened), std::nullopt);  // not started
    ASSERT_EQ(chests.unlock(profile, id, kNow), std::nullopt);
    EXPECT_NE(chests.open(profile, id, kNow + kMinute, opened), std::nullopt);  // still unlocking
    ASSERT_EQ(chests.open(profile, id, kNow + 3 * 60 * kMinute, opened), std::nullopt);

    // Mode 2's first room, silver: the lower ends: 250 coins, no gems, one common and one rare card.
    EXPECT_EQ(opened["id"], id);
    EXPECT_EQ(opened["rewards"]["economy"], (json{{"coins", 250}, {"gems", 0}}));
    ASSERT_EQ(opened["rewards"]["equipment"].size(), 2u);
    EXPECT_EQ(opened["rewards"]["equipment"][1], (json{{"equipmentId", "Comet"}, {"fragments", 5}}));
    EXPECT_EQ(profile["economy"]["coins"], 1000 + 250);
    // The 10 fragments held before plus the 5 from the chest.
    EXPECT_EQ(profile["equipment"]["Comet"]["fragments"], 15);
    EXPECT_EQ(opened["rewards"]["equipment"][0], (json{{"equipmentId", "default_puck"}, {"fragments", 10}}));
    EXPECT_EQ(profile["equipment"]["default_puck"], (json{{"level", -1}, {"fragments", 10}}));  // a new entry
    EXPECT_FALSE(profile["chests"].contains(id));
    // The chest was erased with its opening, so a repeated call finds nothing and cannot grant the
    // contents twice.
    EXPECT_TRUE(chests.open(profile, id, kNow + 3 * 60 * kMinute, opened)->unknownChest);
}

}  // namespace
