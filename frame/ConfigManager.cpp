/*
 * Reads the packaged JSON documents into typed records and publishes them together as one shared
 * instance, or not at all. Init loads them one after another through LoadDocument, and the
 * constructor then registers all but the game config with the server-configuration cache.
 * UpdateConfgs later swaps single records for the cache's copies, using the same keys, so it needs
 * an Init that succeeded.
 */
#include "frame/ConfigManager.h"

#include <optional>

#include "frame/Globals.h"
#include "frame/clog.h"
#include "sdk/JsonConvert.h"
#include "sdk/TWException.h"
#include "sdk/TWSDK.h"
#include "sdk/TWServerConfigMgr.h"

namespace {

const std::string kSender = "ConfigManager";

// The numbered param shows how far Init got: _1 is sent even on a repeated call, _2 once every
// document has been read, _3 after registration.
void Breadcrumb(const char* param) {
    Globals::SendCrashLog(SceneName::login_screen, kSender, Globals::CRASH_ACTION::GENERIC, param);
}

// Why a document did not load; the error line is written by the caller.
enum class LoadFailure { None, Missing, Unreadable };

// One packaged document as its record. A document that is empty, JSON null, not JSON at all or
// not of the record's shape counts as unreadable: thrown out of the login scene's start, it would
// stop the start-up before the login.
template <class T>
std::shared_ptr<T> LoadDocument(const std::string& path, LoadFailure& failure, bool logText = false) {
    // failure is written only on the failing paths and never set back to None, so the caller must
    // start it at None.
    auto asset = TW::TWSDK::LoadAsset(path);
    if (!asset) {
        failure = LoadFailure::Missing;
        return nullptr;
    }
    if (logText) clog::debug("physicsConfigsAsset: " + asset->text);
    auto parsed = platform::json::parse(asset->text, TW::Utils::JsonConvert::kReadOptions);
    // The text "null" parses successfully, hence the second test; only a failed parse has an error
    // to describe.
    if (!parsed || parsed->is_null()) {
        if (!parsed) clog::error(path + " is not JSON: " + TW::Utils::JsonConvert::DescribeError(parsed));
        failure = LoadFailure::Unreadable;
        return nullptr;
    }
    auto record = platform::json::fromJson<T>(*parsed, TW::Utils::JsonConvert::kReadOptions);
    if (!record) {
        clog::error(path + " does not read: " + TW::Utils::JsonConvert::DescribeError(record));
        failure = LoadFailure::Unreadable;
        return nullptr;
    }
    return std::make_shared<T>(std::move(record).value());
}

// The cache's copy under key, or the held record when there is none or it does not read.
template <class T>
void TakeServerCopy(const std::string& key, std::shared_ptr<T>& field) {
    try {
        // This replaces the pointer, not the record's contents: code that already holds the old
        // shared_ptr keeps reading the old record.
        if (auto copy = TW::TWServerConfigMgr::getInstance().getConfig<T>(key)) field = std::move(copy);
    } catch (const TW::TWException& e) {
        clog::warn("Keeping the packaged " + key + ": " + e.what());
    }
}

}  // namespace

ConfigManager::ConfigManager(std::shared_ptr<GameConfig> game, std::shared_ptr<TW::EquipmentStore> equipment,
                             std::shared_ptr<StrickerPuckPhysics> physics,
                             std::shared_ptr<DeepeningBoardConfigs> deepening,
                             std::shared_ptr<ClientChestRewardConfigs> chests,
                             std::shared_ptr<LeaderboardConfig> leaderboard)
    : gameConfig(std::move(game)),
      equipmentStoreConfig(std::move(equipment)),
      physicsConfigs(std::move(physics)),
      deepeningBoardConfigs(std::move(deepening)),
      clientChestRewardConfigs(std::move(chests)),
      leaderboardConfig(std::move(leaderboard)) {
    // The parameters have been moved from by now, so registration reads the members. They are
    // dereferenced unchecked: every record registered here must be non-null.
    auto& cache = TW::TWServerConfigMgr::getInstance();
    cache.registerConfigForVersionUpdateCheck(kEquipmentStoreKey, equipmentStoreConfig->version,
                                              equipmentStoreConfig.get());
    // The key carries the solver version, here "physicsConfigs.10041", so a new
    // physicsSolverVersion changes it here and in UpdateConfgs alike.
    cache.registerConfigForVersionUpdateCheck(PhysicsKey(), physicsConfigs->version, physicsConfigs.get());
    cache.registerConfigForVersionUpdateCheck(kChestRewardKey, clientChestRewardConfigs->version,
                                              clientChestRewardConfigs.get());
    cache.registerConfigForVersionUpdateCheck(kDeepeningKey, deepeningBoardConfigs->version,
                                              deepeningBoardConfigs.get());
    cache.registerConfigForVersionUpdateCheck(kLeaderboardKey, leaderboardConfig->version, leaderboardConfig.get());
}

void ConfigManager::Init() {
    Breadcrumb("ConfigManager_init_1");
    // Returning here also keeps server copies that UpdateConfgs has already taken; reloading would
    // put the packaged records back.
    if (instance) {
        clog::debug("Game config already loaded. Ignoring read !!!");
        return;
    }
    // The first failure ends the chain: if the equipment document is missing, failure becomes
    // Missing, the later loads yield nullptr unread, and the Missing branch below reports it.
    LoadFailure failure = LoadFailure::None;
    auto game = LoadDocument<GameConfig>(kGameConfigAsset, failure);
    auto equipment = failure == LoadFailure::None ? LoadDocument<TW::EquipmentStore>(kEquipmentStoreAsset, failure)
                                                  : nullptr;
    auto physics =
        failure == LoadFailure::None ? LoadDocument<StrickerPuckPhysics>(kPhysicsAsset, failure, true) : nullptr;
    auto deepening =
        failure == LoadFailure::None ? LoadDocument<DeepeningBoardConfigs>(kDeepeningAsset, failure) : nullptr;
    auto chests =
        failure == LoadFailure::None ? LoadDocument<ClientChestRewardConfigs>(kChestRewardAsset, failure) : nullptr;
    auto leaderboard =
        failure == LoadFailure::None ? LoadDocument<LeaderboardConfig>(kLeaderboardAsset, failure) : nullptr;
    if (failure == LoadFailure::Missing) {
        clog::error("ERROR : Game config read failed !!!");
        return;
    }
    if (failure == LoadFailure::Unreadable) {
        clog::error("ERROR : Game config parse failed !!!");
        return;
    }
    // failure is still None here, so all the records are non-null, as the constructor requires.
    Breadcrumb("ConfigManager_init_2");
    try {
        // If the constructor throws, the assignment never happens and instance stays null.
        instance = std::make_shared<ConfigManager>(std::move(game), std::move(equipment), std::move(physics),
                                                   std::move(deepening), std::move(chests), std::move(leaderboard));
    } catch (const TW::TWException& e) {
        // The configuration cache could not be opened; it starts afresh at the next call.
        clog::error(e, "ERROR : Game config registration failed !!!");
        return;
    }
    Breadcrumb("ConfigManager_init_3");
    clog::log("Game config loaded. - v" + std::to_string(instance->gameConfig->version));
}

// Null until Init succeeds and again after Reset. The reference follows such changes; copy the
// pointer to keep the object alive.
const std::shared_ptr<ConfigManager>& ConfigManager::GetInstance() { return instance; }

// Each document is taken separately, so one unreadable copy does not hold back the rest.
// gameConfig has no key and stays as packaged.
void ConfigManager::UpdateConfgs() {
    TakeServerCopy(kEquipmentStoreKey, equipmentStoreConfig);
    TakeServerCopy(PhysicsKey(), physicsConfigs);
    TakeServerCopy(kDeepeningKey, deepeningBoardConfigs);
    TakeServerCopy(kChestRewardKey, clientChestRewardConfigs);
    TakeServerCopy(kLeaderboardKey, leaderboardConfig);
}

// Drops only this reference; the cache registrations are not undone here.
void ConfigManager::Reset() { instance.reset(); }
