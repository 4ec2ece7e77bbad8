// The equipment facade over a small catalogue and physics document: metas behind the equipment
// experiment with the default item for every miss, physics by id with "default" for ids the
// physics document lacks, the board-wide values, and the player's equipment map falling back to
// the default map.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "economy/CarromPlayerEquipment.h"
#include "economy/EquipmentConfig.h"
#include "economy/EquipmentStore.h"
#include "frame/ConfigManager.h"
#include "match/StrickerPuckPhysics.h"
#include "sdk/BremSerializationUtil.h"
#include "sdk/UserManager.h"
#include "sdk/JsonConvert.h"
#include "tests/frame/GlobalsTestSupport.h"

namespace {

const char* const kCatalogue = R"({
  "version": 3,
  "gameMeta": {"defaults": {"strikerIdentifier": {"strikerId": "default_striker", "strikerLevel": 0},
                            "puckIdentifier": {"puckId": "default_puck", "puckLevel": 0}}},
  "equipment": {
    "default_striker": {"id": "default_striker", "type": "striker", "levels": [
      {"data": {"physics": {"id": "default"}, "resourceName": "default", "size": 77824}}]},
    "default_puck": {"id": "default_puck", "type": "puck", "levels": [
      {"data": {"physics": {"id": "default"}, "resourceName": "default", "puckFlag": 0}}]},
    "Vored": {"id": "Vored", "type": "striker", "levels": [
      {"data": {"physics": {"id": "vored_light"}, "resourceName": "vored0", "size": 81920}},
      {"data": {"physics": {"id": "vored_heavy"}, "resourceName": "vored1", "size": 86016}}]},
    "blue_puck": {"id": "blue_puck", "type": "puck", "levels": [
      {"data": {"physics": {"id": "not_in_the_physics"}, "resourceName": "blue", "puckFlag": 1}}]}
  }
})";

const char* const kPhysics = R"({
  "version": 1, "spenitrationdepth": 8192, "cpenitrationdepth": 4096, "simaccelerationfactor": 36864,
  "strickerPhysicsMap": {"default": {"smass": 100}, "vored_light": {"smass": 200}, "vored_heavy": {"smass": 300}},
  "puckPhysicsMap": {"default": {"cmass": 50}}
})";

class EquipmentConfigTest : public frametest::GlobalsFixture<sdktest::SdkTest> {
  protected:
    EquipmentConfigTest() {
        ConfigManager::Init();
        auto config = ConfigManager::GetInstance();
        EXPECT_NE(config, nullptr);
        if (!config) return;
        config->equipmentStoreConfig = std::make_shared<TW::EquipmentStore>(
            TW::Utils::JsonConvert::DeserializeObject<TW::EquipmentStore>(kCatalogue));
        config->physicsConfigs = std::make_shared<StrickerPuckPhysics>(
            TW::Utils::JsonConvert::DeserializeObject<StrickerPuckPhysics>(kPhysics));
    }
    static void SetVariant(int variant) {
        if (variant < 0)
            CacheReply(R"({"bz_experiment": {}})");
        else
            CacheReply(R"({"bz_experiment": {"bz_equipment_varient_v0": )" + std::to_string(variant) + "}}");
    }
    const EquipmentConfig& config = EquipmentConfig::GetInstance();
};

TEST_F(EquipmentConfigTest, StrikerMetasAreGatedByTheExperimentAndFallBackToTheDefault) {
    struct Case {
        const char* id;
        int level;
        int variant;  // -1: the experiment is absent
        const char* resource;
    };
    const Case cases[] = {
        {"Vored", 0, 2, "vored0"},
        {"Vored", 1, 3, "vored1"},
        {"Vored", -1, 2, "vored0"},    // not owned reads the first level
        {"Vored", 2, 2, "default"},    // beyond the levels
        {"Unknown", 0, 2, "default"},  // not in the catalogue
        {"Vored", 1, 1, "default"},
        {"Vored", 1, 0, "default"},
        {"Vored", 1, -1, "default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " level " + std::to_string(c.level) + " variant " + std::to_string(c.variant));
        SetVariant(c.variant);
        EXPECT_EQ(config.GetStrikerMeta(c.id, c.level).resourceName.value_or(""), c.resource);
    }
}

TEST_F(EquipmentConfigTest, PuckMetasFollowTheSameGate) {
    SetVariant(2);
    EXPECT_EQ(config.GetPuckMeta("blue_puck", 0).puckFlag, 1);
    EXPECT_EQ(config.GetPuckMeta("blue_puck", 4).resourceName.value_or(""), "default");
    SetVariant(1);
    EXPECT_EQ(config.GetPuckMeta("blue_puck", 0).resourceName.value_or(""), "default");
}

TEST_F(EquipmentConfigTest, PhysicsFollowTheMetaAndFallBackToTheDefaultEntry) {
    SetVariant(2);
    EXPECT_EQ(config.GetStrickerPhysicsConfig("Vored", 0).smass, 200);
    EXPECT_EQ(config.GetStrickerPhysicsConfig("Vored", 1).smass, 300);
    EXPECT_EQ(config.GetStrickerPhysicsConfig("Unknown", 0).smass, 100);
    // The puck's physics id is not in the physics document.
    EXPECT_EQ(config.GetPuckPhysicsConfig("blue_puck", 0).cmass, 50);
    SetVariant(1);
    EXPECT_EQ(config.GetStrickerPhysicsConfig("Vored", 1).smass, 100);
}

TEST_F(EquipmentConfigTest, BoardWideValuesAndDefaults) {
    EXPECT_EQ(config.GetStrickerPenitrationDepth(), 8192);
    EXPECT_EQ(config.GetCoinPenitrationDepth(), 4096);
    EXPECT_EQ(config.GetSimAccelerationFactor(), 36864);
    EXPECT_EQ(config.GetDefaultStrickerID().strikerId, "default_striker");
    EXPECT_EQ(config.GetDefaultPuckID().puckId, "default_puck");
    EXPECT_TRUE(config.IsDefaultPuckID("default_puck"));
    EXPECT_FALSE(config.IsDefaultPuckID("blue_puck"));
}

TEST_F(EquipmentConfigTest, ACatalogueWithoutDefaultsIsAnErrorForTheCaller) {
    ConfigManager::GetInstance()->equipmentStoreConfig = std::make_shared<TW::EquipmentStore>(
        TW::Utils::JsonConvert::DeserializeObject<TW::EquipmentStore>(R"({"gameMeta": {}, "equipment": {}})"));
    EXPECT_THROW(config.GetStrikerMeta("Vored", 0), std::runtime_error);
    ConfigManager::Reset();
    EXPECT_THROW(config.GetPuckMeta("blue_puck", 0), std::runtime_error);
}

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
    ASSERT_EQ(equipment.size(), 2u);
    EXPECT_EQ(equipment.at("Vored").level, 1);
    EXPECT_EQ(equipment.at("Vored").fragments, 3);
    EXPECT_EQ(equipment.at("blue_puck").level, -1);
    EXPECT_EQ(Lines("Reading the player's equipment failed"), 0u);
}

TEST_F(EquipmentConfigTest, ThePackagedCatalogueNamesItsDefaults) {
    ConfigManager::Reset();
    ConfigManager::Init();
    EXPECT_EQ(config.GetStrikerMeta("anything", 3).resourceName.value_or(""), "default");
    EXPECT_EQ(config.GetPuckMeta("anything", 0).resourceName.value_or(""), "default");
}

}  // namespace
