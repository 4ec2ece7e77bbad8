// The packaged configuration: the six documents loaded in order with their breadcrumbs, five
// registered with the configuration cache under their keys and versions, the server's copies
// taken after a login, and every way a document can be missing or unreadable leaving no instance
// and nothing thrown, so the next start tries again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sdk/TWServerConfigMgr.h"
#include "tests/frame/GlobalsTestSupport.h"

namespace {

namespace fs = std::filesystem;

const char* const kAssets[] = {
    "baseconfigs/gameconfig/gameconfig",
    "baseconfigs/equipmentStore/equipmentStore",
    "baseconfigs/physicsConfigs/physicsConfigs",
    "baseconfigs/deepeningBoardConfigs/deepeningBoardConfigsV2",
    "baseconfigs/clientChestRewardConfigs/clientChestRewardConfigs",
    "baseconfigs/LeaderboardConfig/leaderboardConfig",
};

fs::path PackagedAssets() { return fs::path(BRINZEL_SOURCE_DIR) / "assets"; }

// An engine over a copy of the packaged assets, so a test can remove or damage one document.
class ConfigManagerTest : public frametest::GlobalsFixture<sdktest::SdkTest> {
  protected:
    using Base = frametest::GlobalsFixture<sdktest::SdkTest>;
    ConfigManagerTest() : Base(OwnAssets()) {}

    static engine::testing::TestEngineOptions OwnAssets() {
        auto options = QuietOptions();
        static int counter = 0;
        folder_ = fs::temp_directory_path() / ("brinzel-configs-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(++counter));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::copy(PackagedAssets(), folder_, fs::copy_options::recursive);
        options.assetsDir = folder_;
        return options;
    }
    ~ConfigManagerTest() override { fs::remove_all(folder_); }

    static void Write(const std::string& asset, const std::string& text) { sdktest::WriteBytes(folder_ / asset, text); }

    static std::vector<std::string> RegisteredKeys() {
        std::vector<std::string> keys;
        for (const auto& entry : TW::TWServerConfigMgr::getInstance().configRegistry()) keys.push_back(entry.key);
        return keys;
    }

    // The configuration's own breadcrumbs (the SDK writes its own too).
    std::vector<std::string> OwnBreadcrumbs() const {
        std::vector<std::string> own;
        for (const auto& text : Breadcrumbs())
            if (text.rfind("login_screen_String_", 0) == 0) own.push_back(text);
        return own;
    }

    static inline fs::path folder_;
};

TEST_F(ConfigManagerTest, LoadsTheSixDocumentsAndRegistersFiveInOrder) {
    ConfigManager::Init();
    auto config = ConfigManager::GetInstance();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->gameConfig->version, 1);
    EXPECT_FLOAT_EQ(config->gameConfig->GetMoveAimFlushInterval(false), 1.2f);
    EXPECT_FLOAT_EQ(config->gameConfig->GetMoveAimFlushInterval(true), 0.5f);
    EXPECT_TRUE(config->equipmentStoreConfig->equipment.contains("default_striker"));
    EXPECT_EQ(config->physicsConfigs->strickerPhysicsMap.at("default").smass, 32768);
    EXPECT_EQ(config->deepeningBoardConfigs->version, 1);
    EXPECT_EQ(config->clientChestRewardConfigs->version, 1);
    EXPECT_EQ(config->leaderboardConfig->version, 1);

    EXPECT_EQ(RegisteredKeys(), (std::vector<std::string>{"equipmentStoreV2", "physicsConfigs.10041",
                                                          "clientChestRewardConfigs", "deepeningBoardConfigsV2",
                                                          "leaderboardConfig"}));
    auto versions = TW::TWServerConfigMgr::getInstance().getCurrentConfigVersions();
    EXPECT_EQ(versions.at("equipmentStoreV2"), 1);
    EXPECT_EQ(versions.at("physicsConfigs.10041"), 1);

    EXPECT_EQ(OwnBreadcrumbs(), (std::vector<std::string>{"login_screen_String_GENERIC_ConfigManager_init_1",
                                                       "login_screen_String_GENERIC_ConfigManager_init_2",
                                                       "login_screen_String_GENERIC_ConfigManager_init_3"}));
    EXPECT_TRUE(log().Contains("Game config loaded. - v1"));
    EXPECT_TRUE(log().Contains("physicsConfigsAsset: {"));

    // Again: nothing more is loaded or registered.
    ConfigManager::Init();
    EXPECT_EQ(ConfigManager::GetInstance(), config);
    EXPECT_EQ(RegisteredKeys().size(), 5u);
    EXPECT_TRUE(log().Contains("Game config already loaded. Ignoring read !!!"));
    EXPECT_EQ(OwnBreadcrumbs().size(), 4u);
}

TEST_F(ConfigManagerTest, ADocumentWithoutTimingsGetsTheDefaults) {
    Write(kAssets[0], R"({"version": 3})");
    ConfigManager::Init();
    ASSERT_NE(ConfigManager::GetInstance(), nullptr);
    const GameConfig& game = *ConfigManager::GetInstance()->gameConfig;
    EXPECT_EQ(game.version, 3);
    EXPECT_FLOAT_EQ(game.GetMoveAimFlushInterval(false), 1.2f);
    EXPECT_FLOAT_EQ(game.GetMoveAimFlushInterval(true), 0.5f);
    EXPECT_FLOAT_EQ(game.GetStrikerInterpolateInterval(false), 0.5f);
    EXPECT_FLOAT_EQ(game.GetStrikerInterpolateInterval(true), 0.5f);
}

TEST_F(ConfigManagerTest, AMissingOrUnreadableDocumentLeavesNoInstanceAndTheNextInitRetries) {
    struct Case {
        const char* text;  // null: the document is removed
        const char* line;
    };
    const Case cases[] = {
        {nullptr, "ERROR : Game config read failed !!!"},
        {"null", "ERROR : Game config parse failed !!!"},
        {"", "ERROR : Game config parse failed !!!"},
        {"{\"version\": ", "ERROR : Game config parse failed !!!"},
        {"[1, 2]", "ERROR : Game config parse failed !!!"},
    };
    for (const char* asset : kAssets) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(asset) + " <- " + (c.text ? c.text : "(removed)"));
            const std::string original = sdktest::ReadBytes(folder_ / asset);
            if (c.text) {
                Write(asset, c.text);
            } else {
                fs::remove(folder_ / asset);
            }
            log().Clear();
            EXPECT_NO_THROW(ConfigManager::Init());
            EXPECT_EQ(ConfigManager::GetInstance(), nullptr);
            EXPECT_TRUE(log().Contains(c.line));
            EXPECT_TRUE(TW::TWServerConfigMgr::getInstance().configRegistry().empty());
            Write(asset, original);
        }
    }
    ConfigManager::Init();
    EXPECT_NE(ConfigManager::GetInstance(), nullptr);
}

TEST_F(ConfigManagerTest, ServerCopiesReplaceTheRecordsAndMissingOnesKeepThem) {
    ConfigManager::Init();
    auto config = ConfigManager::GetInstance();
    ASSERT_NE(config, nullptr);
    // The server sends a newer catalogue, physics for another solver, and an unreadable board set.
    TW::TWServerConfigMgr::getInstance().updateConfigs(platform::json::Json::parse(R"({
        "equipmentStoreV2": {"version": 7, "gameMeta": {}, "equipment": {}},
        "physicsConfigs.10040": {"version": 9},
        "clientChestRewardConfigs": {"version": 5, "chestRewards": "not a map"},
        "leaderboardConfig": null
    })"));
    config->UpdateConfgs();
    EXPECT_EQ(config->equipmentStoreConfig->version, 7);
    EXPECT_TRUE(config->equipmentStoreConfig->equipment.empty());
    // Physics comes from the copy held under this solver's key: the packaged document.
    EXPECT_EQ(config->physicsConfigs->version, 1);
    EXPECT_EQ(config->physicsConfigs->strickerPhysicsMap.at("default").smass, 32768);
    EXPECT_EQ(config->clientChestRewardConfigs->version, 1);
    EXPECT_EQ(config->leaderboardConfig->version, 1);
    EXPECT_EQ(config->deepeningBoardConfigs->version, 1);

    // Each copy is a fresh record: changing the held one does not reach the cache.
    config->equipmentStoreConfig->version = 70;
    config->UpdateConfgs();
    EXPECT_EQ(config->equipmentStoreConfig->version, 7);
}

}  // namespace
