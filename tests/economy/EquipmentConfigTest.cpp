// The equipment facade over a small catalogue and physics document: metas behind the equipment
// experiment with the default item for every miss, physics by id with "default" for ids the
// physics document lacks, the board-wide values, and the player's equipment map falling back to
// the default map.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "economy/CarromPlayerEquipment.h"
#include "economy/EquipmentConfig.h"
#include "economy/EquipmentStore.h"
#include "frame/ConfigManager.h"
#include "match/StrickerPuckPhysics.h"
#include "sdk/BremSerializationUtil.h"
#include "sdk/JsonConvert.h"
#include "sdk/UserManager.h"
#include "tests/frame/GlobalsTestSupport.h"

namespace {

// Each item covers one path: Vored has two levels with different physics and resources, Spare has
// neither physics nor a variant list, and blue_puck names a physics id that kPhysics lacks.
// Resource names differ between the levels of an item, so a test can tell which level was read.
const char* const kCatalogue = R"({
  "version": 3,
  "gameMeta": {"defaults": {"strikerIdentifier": {"strikerId": "default_striker", "strikerLevel": 0},
                            "puckIdentifier": {"puckId": "default_puck", "puckLevel": 0}}},
  "equipment": {
    "default_striker": {"id": "default_striker", "type": "striker", "levels": [
      {"data": {"physics": {"id": "default"}, "resourceName": "default", "size": 77824}}]},
    "default_puck": {"id": "default_puck", "type": "puck", "levels": [
      {"data": {"physics": {"id": "default"}, "resourceName": "default", "puckFlag": 0}}]},
    "Vored": {"id": "Vored", "type": "striker", "levelAgnosticData": {"rarity": 4, "varientList": [2, 3]}, "levels": [
      {"data": {"physics": {"id": "vored_light"}, "resourceName": "vored0", "size": 81920}},
      {"data": {"physics": {"id": "vored_heavy"}, "resourceName": "vored1", "size": 86016}}]},
    "Spare": {"id": "Spare", "type": "striker", "levelAgnosticData": {"rarity": 1}, "levels": [
      {"data": {"resourceName": "spare0"}}, {"data": {"resourceName": "spare1"}}]},
    "blue_puck": {"id": "blue_puck", "type": "puck", "levelAgnosticData": {"rarity": 2}, "levels": [
      {"data": {"physics": {"id": "not_in_the_physics"}, "resourceName": "blue", "puckFlag": 1}}]}
  }
})";

// Every striker entry has its own smass (100, 200, 300), so the number alone shows which entry a
// lookup reached. The puck map holds only the default, which forces the fallback for blue_puck.
const char* const kPhysics = R"({
  "version": 1, "spenitrationdepth": 8192, "cpenitrationdepth": 4096, "simaccelerationfactor": 36864,
  "strickerPhysicsMap": {"default": {"smass": 100}, "vored_light": {"smass": 200}, "vored_heavy": {"smass": 300}},
  "puckPhysicsMap": {"default": {"cmass": 50}}
})";

// Runs the facade over the two small documents above. Tests choose the experiment with SetVariant
// and, where they need a player, log one in.
class EquipmentConfigTest : public frametest::GlobalsFixture<sdktest::SdkTest> {
  protected:
    EquipmentConfigTest() {
        // Init comes first because it provides the manager whose two documents are then replaced
        // by the small ones.
        ConfigManager::Init();
        auto config = ConfigManager::GetInstance();
        EXPECT_NE(config, nullptr);
        // EXPECT_NE does not stop the constructor, so this return prevents the dereference of a
        // null manager below.
        if (!config) return;
        config->equipmentStoreConfig = std::make_shared<TW::EquipmentStore>(
            TW::Utils::JsonConvert::DeserializeObject<TW::EquipmentStore>(kCatalogue));
        config->physicsConfigs = std::make_shared<StrickerPuckPhysics>(
            TW::Utils::JsonConvert::DeserializeObject<StrickerPuckPhysics>(kPhysics));
    }
    static void SetVariant(int variant) {
        // A negative variant leaves the key out altogether, which differs from sending 0.
        // SetVariant(2) caches {"bz_experiment": {"bz_equipment_varient_v0": 2}}.
        if (variant < 0)
            CacheReply(R"({"bz_experiment": {}})");
        else
            CacheReply(R"({"bz_experiment": {"bz_equipment_varient_v0": )" + std::to_string(variant) + "}}");
    }
    // Logs a player in whose record holds that equipment map.
    static void LogIn(const platform::json::Json& equipment) {
        // The equipment sits inside playerData, keyed by item id, with a level and fragments for
        // each entry.
        platform::json::Json text = {
            {"pid", "42"},
            {"accessToken", "t"},
            {"expiryTime", 1},
            {"playerData", {{"pid", "42"}, {"accessToken", "t"}, {"expiryTime", 5}, {"equipment", equipment}}},
            {"data", platform::json::Json::object()}};
        auto manager = TW::UserManager::SharedController();
        manager->initializeLoginFlow(TW::LoginModes::LOGIN_ANONYMOUS, nullptr);
        ASSERT_NE(manager->handleBremServerResponse(TW::BremSerializationUtil::CreateBremResponseFromJSONValue(text)),
                  nullptr);
    }
    static std::shared_ptr<TW::EquipmentStore> Catalogue() {
        // Fetched on each call, so after a test swaps the document this returns the new one.
        return ConfigManager::GetInstance()->equipmentStoreConfig;
    }
    // The reference stays the same while tests replace the documents beneath it, so the lookups
    // must follow the current ConfigManager contents.
    const EquipmentConfig& config = EquipmentConfig::GetInstance();
};

TEST_F(EquipmentConfigTest, StrikerMetasAreGatedByTheExperimentAndFallBackToTheDefault) {
    struct Case {
        const char* id;
        int level;
        int variant;  // -1: the experiment is absent
        const char* resource;
    };
    // Variants 2 and 3 open the gate, while 0, 1 and an absent experiment give the default item.
    // Vored at level 1 therefore reads "vored1" under variant 3 but "default" under variant 1.
    // Levels run from 0, so level 2 is already past Vored's two levels.
    const Case cases[] = {
        {"Vored", 0, 2, "vored0"},    {"Vored", 1, 3, "vored1"},
        {"Vored", -1, 2, "vored0"},    // not owned reads the first level
        {"Vored", 2, 2, "default"},    // beyond the levels
        {"Unknown", 0, 2, "default"},  // not in the catalogue
        {"Vored", 1, 1, "default"},   {"Vored", 1, 0, "default"},
        {"Vored", 1, -1, "default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " level " + std::to_string(c.level) + " variant " + std::to_string(c.variant));
        SetVariant(c.variant);
        // A missing resource name becomes an empty string, which equals none of the expected names
        // and so fails the row.
        EXPECT_EQ(config.GetStrikerMeta(c.id, c.level).resourceName.value_or(""), c.resource);
    }
}

TEST_F(EquipmentConfigTest, PuckMetasFollowTheSameGate) {
    SetVariant(2);
    EXPECT_EQ(config.GetPuckMeta("blue_puck", 0).puckFlag, 1);
    // blue_puck has a single level, so level 4 is out of range and gives the default puck even
    // with the gate open.
    EXPECT_EQ(config.GetPuckMeta("blue_puck", 4).resourceName.value_or(""), "default");
    SetVariant(1);
    EXPECT_EQ(config.GetPuckMeta("blue_puck", 0).resourceName.value_or(""), "default");
}

TEST_F(EquipmentConfigTest, PhysicsFollowTheMetaAndFallBackToTheDefaultEntry) {
    SetVariant(2);
    // The level picks the physics id and the id picks the entry: level 0 names vored_light, hence
    // 200, and level 1 names vored_heavy, hence 300. An unknown item goes through the default
    // striker's meta to the "default" entry, hence 100.
    EXPECT_EQ(config.GetStrickerPhysicsConfig("Vored", 0).smass, 200);
    EXPECT_EQ(config.GetStrickerPhysicsConfig("Vored", 1).smass, 300);
    EXPECT_EQ(config.GetStrickerPhysicsConfig("Unknown", 0).smass, 100);
    // The puck's physics id is not in the physics document.
    EXPECT_EQ(config.GetPuckPhysicsConfig("blue_puck", 0).cmass, 50);
    // Closing the gate changes the physics too, because the id is taken from the gated meta: the
    // same item and level that gave 300 now gives 100.
    SetVariant(1);
    EXPECT_EQ(config.GetStrickerPhysicsConfig("Vored", 1).smass, 100);
}

TEST_F(EquipmentConfigTest, BoardWideValuesAndDefaults) {
    EXPECT_EQ(config.GetStrickerPenitrationDepth(), 8192);
    EXPECT_EQ(config.GetCoinPenitrationDepth(), 4096);
    EXPECT_EQ(config.GetSimAccelerationFactor(), 36864);
    // The default ids come from gameMeta.defaults in the catalogue, not from the item types or
    // their order.
    EXPECT_EQ(config.GetDefaultStrickerID().strikerId, "default_striker");
    EXPECT_EQ(config.GetDefaultPuckID().puckId, "default_puck");
    EXPECT_TRUE(config.IsDefaultPuckID("default_puck"));
    EXPECT_FALSE(config.IsDefaultPuckID("blue_puck"));
}

TEST_F(EquipmentConfigTest, ACatalogueWithoutDefaultsIsAnErrorForTheCaller) {
    // With no defaults and no items, the fallback itself has nothing to return, so the lookup
    // throws instead of handing back an empty meta.
    ConfigManager::GetInstance()->equipmentStoreConfig = std::make_shared<TW::EquipmentStore>(
        TW::Utils::JsonConvert::DeserializeObject<TW::EquipmentStore>(R"({"gameMeta": {}, "equipment": {}})"));
    EXPECT_THROW(config.GetStrikerMeta("Vored", 0), std::runtime_error);
    // No Init follows the reset, so this second lookup covers the loss of the whole configuration,
    // which must raise the same exception type.
    ConfigManager::Reset();
    EXPECT_THROW(config.GetPuckMeta("blue_puck", 0), std::runtime_error);
}

// Nobody logs in here, so the map is built from the catalogue's two default identifiers, both at
// level 0. The fallback also leaves at least one log line, which tells it apart from a player who
// really owns just the defaults.
TEST_F(EquipmentConfigTest, WithoutAPlayerTheEquipmentMapIsTheDefaultOne) {
    const auto equipment = CarromPlayerEquipment::GetPlayerEquipment();
    ASSERT_EQ(equipment.size(), 2u);
    EXPECT_EQ(equipment.at("default_striker").level, 0);
    EXPECT_EQ(equipment.at("default_puck").level, 0);
    EXPECT_EQ(equipment.at("default_puck").fragments, 0);
    EXPECT_GE(Lines("Reading the player's equipment failed"), 1u);
}

TEST_F(EquipmentConfigTest, ALoggedInPlayersEquipmentMapIsTheirs) {
    platform::json::Json text = {
        {"pid", "42"},
        {"accessToken", "t"},
        {"expiryTime", 1},
        {"playerData",
         {{"pid", "42"},
          {"accessToken", "t"},
          {"expiryTime", 5},
          {"equipment", {{"Vored", {{"level", 1}, {"fragments", 3}}}, {"blue_puck", {{"level", -1}}}}}}},
        {"data", platform::json::Json::object()}};
    auto manager = TW::UserManager::SharedController();
    manager->initializeLoginFlow(TW::LoginModes::LOGIN_ANONYMOUS, nullptr);
    ASSERT_NE(manager->handleBremServerResponse(TW::BremSerializationUtil::CreateBremResponseFromJSONValue(text)),
              nullptr);

    const auto equipment = CarromPlayerEquipment::GetPlayerEquipment();
    // Exactly two entries: the defaults are not merged into a real player's map.
    ASSERT_EQ(equipment.size(), 2u);
    EXPECT_EQ(equipment.at("Vored").level, 1);
    EXPECT_EQ(equipment.at("Vored").fragments, 3);
    // An entry at level -1 stays in the map, so callers have to check the level themselves. This
    // one also has no fragments field in the reply and is still accepted.
    EXPECT_EQ(equipment.at("blue_puck").level, -1);
    EXPECT_EQ(Lines("Reading the player's equipment failed"), 0u);
}

TEST_F(EquipmentConfigTest, ExistenceChecksTheTypeAndTheLevelCount) {
    struct Case {
        const char* id;
        int level;
        bool striker;
        bool puck;
    };
    // Level -1 passes as long as the item is in the catalogue under the right type. Above that the
    // level must be below the level count: Vored has two levels, so 1 exists and 2 does not, and
    // blue_puck with one level already fails at 1.
    const Case cases[] = {
        {"Vored", -1, true, false},    {"Vored", 1, true, false},      {"Vored", 2, false, false},
        {"blue_puck", 0, false, true}, {"blue_puck", 1, false, false}, {"Unknown", 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " level " + std::to_string(c.level));
        EXPECT_EQ(config.StrikerExists(c.id, c.level), c.striker);
        EXPECT_EQ(config.PuckExists(c.id, c.level), c.puck);
    }
}

TEST_F(EquipmentConfigTest, RarityAndVariantListsWithTheErrorsOfUnknownIds) {
    EXPECT_EQ(config.GetEquipmentRarity("Vored"), Rarity::MYTHIC);
    EXPECT_EQ(config.GetEquipmentRarity("blue_puck"), Rarity::EPIC);
    EXPECT_EQ(config.GetEquipmentVarientList("Vored"), (std::vector<std::int32_t>{2, 3}));
    // Spare is in the catalogue but has no variant list, so the result is empty without a log
    // line. Ghost below gives the same empty result, and only its log line tells the two apart.
    EXPECT_EQ(config.GetEquipmentVarientList("Spare"), std::nullopt);
    // Has to run before the Ghost lookups, which add "not found" lines of their own.
    EXPECT_EQ(Lines("not found"), 0u);

    // An unknown id gets a usable value, COMMON, so the log line is the only sign that the lookup
    // missed.
    EXPECT_EQ(config.GetEquipmentRarity("Ghost"), Rarity::COMMON);
    EXPECT_EQ(Lines("Rarity not found : Ghost"), 1u);
    EXPECT_EQ(config.GetEquipmentVarientList("Ghost"), std::nullopt);
    EXPECT_EQ(Lines("Equipment not found : Ghost"), 1u);
}

TEST_F(EquipmentConfigTest, TheCatalogueListsEveryItemAndThePlayerListsOnlyOwnedOnes) {
    SetVariant(2);
    // The entries cover an owned level, a level of -1, a level past the item's single one, and an
    // id the catalogue lacks.
    LogIn({{"Vored", {{"level", 1}, {"fragments", 3}}},
           {"blue_puck", {{"level", -1}, {"fragments", 2}}},
           {"default_puck", {{"level", 4}, {"fragments", 0}}},  // beyond the catalogue's levels
           {"Ghost", {{"level", 0}, {"fragments", 0}}}});

    // Reduces each meta to its resource name in a sorted map, so the comparison ignores the
    // container's order. The lambda is generic because striker and puck metas are different types.
    auto resources = [](const auto& metas) {
        std::map<std::string, std::string> names;
        for (const auto& [id, meta] : metas) names[id] = meta.resourceName.value_or("");
        return names;
    };
    using Names = std::map<std::string, std::string>;
    // The full lists show the player's level where there is an entry: Vored is at level 1 and
    // reads "vored1", while Spare has no entry and reads its first level, "spare0".
    EXPECT_EQ(resources(config.GetStrikers()),
              (Names{{"Spare", "spare0"}, {"Vored", "vored1"}, {"default_striker", "default"}}));
    EXPECT_EQ(resources(config.GetPucks()), (Names{{"blue_puck", "blue"}, {"default_puck", "default"}}));
    // The player lists drop Ghost and the default_puck entry at level 4, but keep blue_puck at
    // level -1, read at its first level. Being listed therefore means having a valid entry, not
    // being able to equip the item.
    EXPECT_EQ(resources(CarromPlayerEquipment::GetPlayerStrickers()), (Names{{"Vored", "vored1"}}));
    EXPECT_EQ(resources(CarromPlayerEquipment::GetPlayerPucks()), (Names{{"blue_puck", "blue"}}));
}

TEST_F(EquipmentConfigTest, AServerCopyOfTheCatalogueBringsFreshViews) {
    SetVariant(2);
    EXPECT_EQ(config.GetStrikerMeta("Vored", 1).resourceName, "vored1");
    // Holding the old document keeps level and decoded valid, since both point into it.
    const auto packaged = Catalogue();
    const TW::EquipmentLevel& level = packaged->equipment.at("Vored").levels[1];
    const StrikerMeta* decoded = &level.getEquipmentData<StrikerMeta>();
    EXPECT_EQ(config.GetStrikerMeta("Vored", 1).resourceName, "vored1");
    // Comparing addresses, not contents, proves that the second read reused the stored object.
    EXPECT_EQ(&level.getEquipmentData<StrikerMeta>(), decoded);  // decoded once for the document

    std::string text = kCatalogue;
    // Only the level 1 resource name contains "vored1", so replacing its first occurrence changes
    // that single value. The new name is distinct, so a stale decoded view would show up as
    // "vored1".
    text.replace(text.find("vored1"), 6, "vored9");
    ConfigManager::GetInstance()->equipmentStoreConfig =
        std::make_shared<TW::EquipmentStore>(TW::Utils::JsonConvert::DeserializeObject<TW::EquipmentStore>(text));
    // These two checks must precede the next lookup, because reading a level is what fills its
    // decoded data.
    EXPECT_TRUE(Catalogue()->equipment.at("Vored").levels[1]._data.empty());
    EXPECT_TRUE(Catalogue()->_gameMeta.empty());
    EXPECT_EQ(config.GetStrikerMeta("Vored", 1).resourceName, "vored9");
    EXPECT_FALSE(Catalogue()->equipment.at("Vored").levels[1]._data.empty());
    // Decoding is done level by level: reading level 1 leaves level 0 untouched.
    EXPECT_TRUE(Catalogue()->equipment.at("Vored").levels[0]._data.empty());
}

TEST_F(EquipmentConfigTest, AnItemOfTheOtherTypeReadsAsTheDefaultAndStaysReadable) {
    SetVariant(2);
    // A striker preference naming a puck must not leave the puck's data decoded as a striker's.
    EXPECT_EQ(config.GetStrikerMeta("blue_puck", 0).resourceName, "default");
    EXPECT_EQ(config.GetStrickerPhysicsConfig("blue_puck", 0).smass, 100);
    EXPECT_EQ(config.GetPuckMeta("blue_puck", 0).resourceName, "blue");
    EXPECT_EQ(config.GetPuckMeta("Vored", 0).resourceName, "default");
    EXPECT_EQ(config.GetStrikerMeta("Vored", 0).resourceName, "vored0");
}

TEST_F(EquipmentConfigTest, ThePackagedCatalogueNamesItsDefaults) {
    // Drops the small documents set by the constructor; Init then loads the packaged ones, so this
    // test checks the shipped data.
    ConfigManager::Reset();
    ConfigManager::Init();
    // The id and level are arbitrary, since any miss must end at the default item.
    EXPECT_EQ(config.GetStrikerMeta("anything", 3).resourceName.value_or(""), "default");
    EXPECT_EQ(config.GetPuckMeta("anything", 0).resourceName.value_or(""), "default");
}

}  // namespace
