// mg::MiniGameManager: the process-wide owner of the realtime clients, one per game id, and of
// the app's container bridge. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "realtime/IContainerBridge.h"
#include "realtime/IGameHandler.h"
#include "realtime/MiniGame.h"

namespace mg {

class MiniGameManager {
  public:
    explicit MiniGameManager(std::shared_ptr<IContainerBridge> bridge) : containerBridge(std::move(bridge)) {}

    std::shared_ptr<IContainerBridge> containerBridge;
    std::map<std::string, std::shared_ptr<MiniGame>> minigameObjects;

    // Makes a new manager around the bridge the static instance (replacing any earlier one).
    static std::shared_ptr<MiniGameManager> InitManager(std::shared_ptr<IContainerBridge> bridge);
    // A new client for the game id, stored under it (replacing). Throws std::logic_error before
    // InitManager.
    static std::shared_ptr<MiniGame> CreateNewMiniGame(const std::string& gameId, std::shared_ptr<IGameHandler> handler);
    // The stored client, or null without a manager or such a game id.
    static std::shared_ptr<MiniGame> GetMiniGame(const std::string& gameId);
    static std::shared_ptr<MiniGameManager> Instance();
    // Drops the manager and its clients (tests: a fresh process).
    static void Reset();
};

}  // namespace mg
