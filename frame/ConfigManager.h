// `ConfigManager`: the six packaged configuration documents, loaded once at start-up; five of them
// are registered with the server-configuration cache under their keys and versions, and after
// every login the server's newer copies take their place. The documents' contents belong to the
// subsystems that read them. Depends on frame/GameConfig.h, the record types of economy/, match/,
// levels/ and social/, sdk/TWSDK.h (assets) and sdk/TWServerConfigMgr.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "economy/ClientChestRewardConfigs.h"
#include "economy/EquipmentStore.h"
#include "frame/GameConfig.h"
#include "levels/DeepeningBoardConfigs.h"
#include "match/StrickerPuckPhysics.h"
#include "social/LeaderboardConfig.h"

class ConfigManager {
  public:
    // The native solver's version whose physics parameters the client asks the server for.
    static constexpr std::int32_t physicsSolverVersion = 10041;

    static inline const std::string kGameConfigAsset = "baseconfigs/gameconfig/gameconfig";
    static inline const std::string kEquipmentStoreAsset = "baseconfigs/equipmentStore/equipmentStore";
    static inline const std::string kPhysicsAsset = "baseconfigs/physicsConfigs/physicsConfigs";
    static inline const std::string kDeepeningAsset = "baseconfigs/deepeningBoardConfigs/deepeningBoardConfigsV2";
    static inline const std::string kChestRewardAsset = "baseconfigs/clientChestRewardConfigs/clientChestRewardConfigs";
    static inline const std::string kLeaderboardAsset = "baseconfigs/LeaderboardConfig/leaderboardConfig";

    static inline const std::string kEquipmentStoreKey = "equipmentStoreV2";
    static std::string PhysicsKey() { return "physicsConfigs." + std::to_string(physicsSolverVersion); }
    static inline const std::string kDeepeningKey = "deepeningBoardConfigsV2";
    static inline const std::string kChestRewardKey = "clientChestRewardConfigs";
    static inline const std::string kLeaderboardKey = "leaderboardConfig";

    std::shared_ptr<GameConfig> gameConfig;
    std::shared_ptr<TW::EquipmentStore> equipmentStoreConfig;
    std::shared_ptr<StrickerPuckPhysics> physicsConfigs;
    std::shared_ptr<DeepeningBoardConfigs> deepeningBoardConfigs;
    std::shared_ptr<ClientChestRewardConfigs> clientChestRewardConfigs;
    std::shared_ptr<LeaderboardConfig> leaderboardConfig;

    // Loads the six documents and registers five; once loaded, further calls only log. A missing,
    // null, malformed or unreadable document, or a cache that cannot be opened, logs an error and
    // leaves no instance (the next call tries again); nothing is thrown to the start-up sequence.
    static void Init();
    // The instance itself, not a copy: equipment lookups read it several times a frame.
    static const std::shared_ptr<ConfigManager>& GetInstance();
    // Takes the cache's copy of each registered document; a missing or unreadable copy keeps the
    // record held.
    void UpdateConfgs();

    // No instance, as in a fresh process (tests).
    static void Reset();

    // Registers the five documents with the server-configuration cache.
    ConfigManager(std::shared_ptr<GameConfig> game, std::shared_ptr<TW::EquipmentStore> equipment,
                  std::shared_ptr<StrickerPuckPhysics> physics, std::shared_ptr<DeepeningBoardConfigs> deepening,
                  std::shared_ptr<ClientChestRewardConfigs> chests, std::shared_ptr<LeaderboardConfig> leaderboard);

  private:
    static inline std::shared_ptr<ConfigManager> instance;
};
