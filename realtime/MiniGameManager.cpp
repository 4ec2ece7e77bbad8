// The realtime clients of the process. See MiniGameManager.h.
#include "realtime/MiniGameManager.h"

#include <stdexcept>

namespace mg {

namespace {
// Holds the process's one manager in a function-local static, and through it the clients by game
// id. InitManager has to run before CreateNewMiniGame, which takes the bridge from the manager and
// throws without one, whereas GetMiniGame just returns null.
std::shared_ptr<MiniGameManager>& instance() {
    static std::shared_ptr<MiniGameManager> manager;
    return manager;
}
}  // namespace

std::shared_ptr<MiniGameManager> MiniGameManager::InitManager(std::shared_ptr<IContainerBridge> bridge) {
    // Clients of an earlier manager that are still held elsewhere live on with the old bridge.
    instance() = std::make_shared<MiniGameManager>(std::move(bridge));
    return instance();
}

std::shared_ptr<MiniGame> MiniGameManager::CreateNewMiniGame(const std::string& gameId,
                                                             std::shared_ptr<IGameHandler> handler) {
    auto manager = instance();
    if (!manager) throw std::logic_error("MiniGameManager.CreateNewMiniGame needs InitManager first");
    auto game = std::make_shared<MiniGame>(gameId, std::move(handler), manager->containerBridge);
    // An earlier client under the same id is destroyed here unless someone else still holds it.
    manager->minigameObjects[gameId] = game;
    return game;
}

std::shared_ptr<MiniGame> MiniGameManager::GetMiniGame(const std::string& gameId) {
    auto manager = instance();
    if (!manager) return nullptr;
    auto it = manager->minigameObjects.find(gameId);
    return it == manager->minigameObjects.end() ? nullptr : it->second;
}

std::shared_ptr<MiniGameManager> MiniGameManager::Instance() { return instance(); }

void MiniGameManager::Reset() { instance().reset(); }

}  // namespace mg
