// The equipment catalogue and the chest reward table: a catalogue shaped as the backend sends it,
// its free values decoded into the game's records (once, and only as one type), a written
// catalogue read back equal, the level and fragment limits, and wrong shapes refused.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "economy/CarromEquipmentMeta.h"
#include "economy/ClientChestRewardConfigs.h"
#include "economy/EquipmentStore.h"
#include "economy/PuckMeta.h"
#include "economy/StrikerMeta.h"
#include "platform/json/JsonRecord.h"
#include "sdk/JsonConvert.h"

namespace {

using platform::json::Json;
using TW::Utils::JsonConvert;

// One striker and one puck, each with a single level. Some values are picked for their edges: the
// cost 3000000000 is above 2147483647, the largest signed 32-bit number; only the puck has a
// varientList; and its last level has an empty nextLevel.
constexpr const char* kCatalogue = R"({
  "version": 12,
  "gameMeta": {"defaults": {"strikerIdentifier": {"strikerId": "default_striker", "strikerLevel": 0},
                            "puckIdentifier": {"puckId": "default_puck", "puckLevel": 0}}},
  "equipment": {
    "default_striker": {"id": "default_striker", "type": "striker",
      "levelAgnosticData": {"rarity": 0},
      "levels": [{"fragmentsForUpgrade": 0, "nextLevel": "1",
                  "data": {"physics": {"id": "s_default", "version": 1},
                           "displayParameters": {"saim": 5, "spower": 6, "stime": 7, "srebound": 4, "ssize": 3},
                           "resourceName": "classic", "turnTimeAllowed": 15, "size": 4915, "aimLength": 300,
                           "upgradeCost": {"costType": "coin", "costAmount": 3000000000}}}]},
    "default_puck": {"id": "default_puck", "type": "puck",
      "levelAgnosticData": {"rarity": 2, "varientList": [2, 3]},
      "levels": [{"fragmentsForUpgrade": 10, "nextLevel": "",
                  "data": {"physics": {"id": "p_default"}, "resourceName": "wood", "puckFlag": 1}}]}
  }
})";

// Turns one free JSON value into a typed record with the same read options as the game's own
// converter. ASSERT cannot be used in a function that returns a value, so a failure is recorded
// with EXPECT and an empty T comes back; the caller's later checks then run against defaults.
template <class T>
T Decode(const Json& value) {
    auto decoded = platform::json::fromJson<T>(value, JsonConvert::kReadOptions);
    EXPECT_TRUE(decoded) << decoded.error();
    return decoded ? *decoded : T{};
}

TEST(EquipmentStoreTest, CatalogueAndItsGameRecordsAreRead) {
    auto store = JsonConvert::TryDeserializeObject<TW::EquipmentStore>(kCatalogue);
    ASSERT_TRUE(store) << store.error();
    EXPECT_EQ(store->version, 12);
    ASSERT_EQ(store->equipment.size(), 2u);

    // Reading the catalogue leaves gameMeta, levelAgnosticData and each level's data as plain
    // JSON. They become records only when a type is asked for, which is why each needs a Decode of
    // its own.
    auto meta = Decode<CarromEquipmentMeta>(store->gameMeta);
    // These are optional members and the next lines dereference them, so the test has to stop here
    // if one is absent.
    ASSERT_TRUE(meta.defaults && meta.defaults->strikerIdentifier && meta.defaults->puckIdentifier);
    EXPECT_EQ(meta.defaults->strikerIdentifier->strikerId, "default_striker");
    EXPECT_EQ(meta.defaults->puckIdentifier->puckId, "default_puck");
    EXPECT_EQ(meta.defaults->puckIdentifier->puckLevel, 0);

    const TW::Equipment& striker = store->equipment.at("default_striker");
    EXPECT_EQ(striker.type, "striker");
    ASSERT_EQ(striker.levels.size(), 1u);
    EXPECT_EQ(striker.levels[0].nextLevel, "1");
    auto strikerMeta = Decode<StrikerMeta>(striker.levels[0].data);
    ASSERT_TRUE(strikerMeta.physics && strikerMeta.displayParameters && strikerMeta.upgradeCost);
    EXPECT_EQ(strikerMeta.physics->id, "s_default");
    EXPECT_EQ(strikerMeta.displayParameters->stime, 7);
    EXPECT_EQ(strikerMeta.size, 4915);
    EXPECT_EQ(strikerMeta.turnTimeAllowed, 15);
    EXPECT_EQ(strikerMeta.upgradeCost->costAmount, 3000000000LL);
    // A missing list reads as nullopt and not as an empty list, so "no variants named" stays
    // distinct from "named, but none".
    EXPECT_EQ(Decode<CarromEquipmentLevelAgnosticData>(striker.levelAgnosticData).varientList, std::nullopt);

    const TW::Equipment& puck = store->equipment.at("default_puck");
    EXPECT_EQ(puck.levels[0].fragmentsForUpgrade, 10);
    auto puckMeta = Decode<PuckMeta>(puck.levels[0].data);
    ASSERT_TRUE(puckMeta.physics);
    EXPECT_EQ(puckMeta.physics->id, "p_default");
    EXPECT_EQ(puckMeta.resourceName, "wood");
    // puckFlag is a set of bits, so it is tested with a mask; the catalogue's 1 has this bit set.
    EXPECT_TRUE(puckMeta.puckFlag & PuckMeta::kShownOnEverySeat);
    auto agnostic = Decode<CarromEquipmentLevelAgnosticData>(puck.levelAgnosticData);
    EXPECT_EQ(agnostic.rarity, Rarity::EPIC);
    EXPECT_EQ(agnostic.varientList, (std::vector<std::int32_t>{2, 3}));
}

TEST(EquipmentStoreTest, WrittenCatalogueReadsBackEqual) {
    auto store = JsonConvert::TryDeserializeObject<TW::EquipmentStore>(kCatalogue);
    ASSERT_TRUE(store) << store.error();
    const Json written = platform::json::toJson(*store);
    // The free values must come out exactly as they went in, so the written data is compared with
    // the source text parsed separately and not with a decoded record.
    EXPECT_EQ(written["equipment"]["default_striker"]["levels"][0]["data"],
              Json::parse(kCatalogue)["equipment"]["default_striker"]["levels"][0]["data"]);
    auto back = platform::json::fromJson<TW::EquipmentStore>(written, JsonConvert::kReadOptions);
    ASSERT_TRUE(back) << back.error();
    // The two stores are compared through their JSON form, which covers what is written out and
    // nothing else.
    EXPECT_EQ(platform::json::toJson(*back), written);
}

TEST(EquipmentStoreTest, ViewsAreDecodedOnceAndOnlyAsOneType) {
    auto store = JsonConvert::TryDeserializeObject<TW::EquipmentStore>(kCatalogue);
    ASSERT_TRUE(store) << store.error();
    const TW::Equipment& striker = store->equipment.at("default_striker");

    const StrikerMeta& first = striker.getEquipmentData<StrikerMeta>(0);
    // Equal addresses prove that the second call returned the stored record; equal contents would
    // also fit a fresh decode.
    EXPECT_EQ(&striker.getEquipmentData<StrikerMeta>(0), &first);
    // Not owned, and beyond the last level, read level 0.
    EXPECT_EQ(&striker.getEquipmentData<StrikerMeta>(-1), &first);
    EXPECT_EQ(&striker.getEquipmentData<StrikerMeta>(7), &first);
    EXPECT_EQ(first.resourceName, "classic");
    // The level already holds a StrikerMeta. Asking for another type must throw, because handing
    // out the stored object as a PuckMeta would misread it.
    EXPECT_THROW(striker.getEquipmentData<PuckMeta>(0), std::runtime_error);

    const auto& meta = store->getGameMeta<CarromEquipmentMeta>();
    EXPECT_EQ(&store->getGameMeta<CarromEquipmentMeta>(), &meta);
    EXPECT_THROW(store->getGameMeta<StrikerMeta>(), std::runtime_error);
    const auto& agnostic = striker.getEquipmentLevelAgnosticData<CarromEquipmentLevelAgnosticData>();
    EXPECT_EQ(&striker.getEquipmentLevelAgnosticData<CarromEquipmentLevelAgnosticData>(), &agnostic);

    // The views are no part of the document.
    const Json written = platform::json::toJson(*store);
    EXPECT_EQ(written, platform::json::toJson(*JsonConvert::TryDeserializeObject<TW::EquipmentStore>(kCatalogue)));
    auto again = platform::json::fromJson<TW::EquipmentStore>(written, JsonConvert::kReadOptions);
    ASSERT_TRUE(again);
    // The decoded views live beside the JSON in _gameMeta and _data. A store that has just been
    // read has none of them, even when it was written from one whose views were filled.
    EXPECT_TRUE(again->_gameMeta.empty());
    EXPECT_TRUE(again->equipment.at("default_striker").levels[0]._data.empty());
}

// The load itself succeeds although size and rarity hold words where numbers belong, since free
// values are not looked into at that point. The error comes when a record is asked for. "bare"
// covers the other path, with neither levels nor agnostic data to decode.
TEST(EquipmentStoreTest, MissingOrUnreadableValuesAreErrorsAndStayUndecoded) {
    auto store = JsonConvert::TryDeserializeObject<TW::EquipmentStore>(R"({"equipment": {
        "bare": {"id": "bare", "type": "striker"},
        "odd": {"id": "odd", "type": "striker", "levelAgnosticData": {"rarity": "rarest"},
                "levels": [{"data": {"size": "large"}}]}}})");
    ASSERT_TRUE(store) << store.error();
    EXPECT_THROW(store->getGameMeta<CarromEquipmentMeta>(), std::runtime_error);
    const TW::Equipment& bare = store->equipment.at("bare");
    EXPECT_THROW(bare.getEquipmentData<StrikerMeta>(0), std::runtime_error);
    EXPECT_THROW(bare.getEquipmentLevelAgnosticData<CarromEquipmentLevelAgnosticData>(), std::runtime_error);
    const TW::Equipment& odd = store->equipment.at("odd");
    EXPECT_THROW(odd.getEquipmentData<StrikerMeta>(0), std::runtime_error);
    EXPECT_THROW(odd.getEquipmentLevelAgnosticData<CarromEquipmentLevelAgnosticData>(), std::runtime_error);
    // A failed decode stores nothing, so a half-filled record cannot be returned by a later call.
    EXPECT_TRUE(odd.levels[0]._data.empty());
}

TEST(EquipmentStoreTest, LevelAndFragmentLimits) {
    TW::Equipment item;
    // Five levels, numbered 0 to 4, each with a different figure so that a wrong index shows up at
    // once.
    for (int fragments : {5, 10, 20, 40, 80}) item.levels.push_back({fragments, std::nullopt, Json::object()});
    EXPECT_EQ(item.GetMaxLevel(), 4);
    struct Case {
        int level;
        int fragments;
    };
    // The figure for a level is found one entry further on, as it is the price of the next step:
    // level 0 reads entry 1, which is 10, and level 3 reads entry 4, which is 80. From level 4
    // there is no further entry, so the answer is -1.
    const Case cases[] = {
        {-1, 5},                    // to own the item: level 0's figure
        {-7, 5},                    // below not owned reads as not owned
        {0, 10}, {3, 80}, {4, -1},  // the top level
        {9, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(item.GetMaxFragmentsForLevel(c.level), c.fragments);
    }
    // Without levels the top level is still 0, not -1. Asking what it takes to own such an item
    // finds no entry 0 and gives -1, the same answer as at the top level.
    const TW::Equipment none;
    EXPECT_EQ(none.GetMaxLevel(), 0);
    EXPECT_EQ(none.GetMaxFragmentsForLevel(-1), -1);
    EXPECT_THROW(none.getEquipmentData<StrikerMeta>(0), std::runtime_error);
}

TEST(EquipmentStoreTest, ChestRewardTableIsRead) {
    auto table = JsonConvert::TryDeserializeObject<ClientChestRewardConfigs>(R"({"version":2,
        "chestRewardAdSkipTimeThresholds":{"WOOD":600000,"GOLD":5000000000},
        "chestRewards":{"2":{"0":{"WOOD":{"coins":[100,200],"gems":[0,5],"common":[1,2],"rare":[0,1],"epic":[0,0]}}}},
        "deepeningWorldRewards":{"1":{"coins":500,"gems":5,"chestName":"WOOD"}}})");
    ASSERT_TRUE(table) << table.error();
    EXPECT_EQ(table->version, 2);
    // Thresholds need 64 bits: 5000000000 would not fit a 32-bit integer.
    EXPECT_EQ(table->chestRewardAdSkipTimeThresholds.at("GOLD"), 5000000000LL);
    // Only the outer key belongs to the typed map. The levels below it are free JSON, reached by
    // key and decoded at the innermost object.
    auto reward = Decode<ClientChestReward>(table->chestRewards.at("2")["0"]["WOOD"]);
    EXPECT_EQ(reward.coins, (std::vector<std::int64_t>{100, 200}));
    EXPECT_EQ(reward.rare, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(table->deepeningWorldRewards.at("1")["chestName"], "WOOD");
}

TEST(EquipmentStoreTest, WrongShapesAreRefused) {
    // Each text has one value of the wrong kind: a list for an object, an object for a list, or a
    // word for a number. All of them sit in typed fields, so the load is refused at once, unlike a
    // bad value inside the free data.
    for (const char* json :
         {R"({"equipment":[]})", R"({"equipment":{"a":{"levels":{}}}})",
          R"({"equipment":{"a":{"levels":[{"fragmentsForUpgrade":"ten"}]}}})", R"({"version":"twelve"})"}) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(JsonConvert::TryDeserializeObject<TW::EquipmentStore>(json));
    }
    EXPECT_FALSE(JsonConvert::TryDeserializeObject<ClientChestRewardConfigs>(
        R"({"chestRewardAdSkipTimeThresholds":{"WOOD":"soon"}})"));
}

}  // namespace
