// Scene registration for the client: the splash, the login scene, the lobby and the game scene.
#include "app/Scenes.h"

#include "engine/SceneManager.h"
#include "frame/SceneChange.h"
#include "frame/loginScene.h"
#include "lobby/lobbyScene.h"
#include "match/gameScene.h"

namespace app {

namespace {

constexpr const char* kPlaceholderScene = "empty";

void BuildGame() { gameScene::BuildLayout(); }

}  // namespace

void RegisterScenes() {
    engine::SceneManager::RegisterScene("splash", &SceneChange::BuildLayout);
    engine::SceneManager::RegisterScene("loginScene", &loginScene::BuildLayout);
    engine::SceneManager::RegisterScene("lobbyScene", &lobbyScene::BuildLayout);
    engine::SceneManager::RegisterScene("gameScene", &BuildGame);
}

std::string FirstScene() {
    if (engine::SceneManager::HasScene("splash")) return "splash";
    if (!engine::SceneManager::HasScene(kPlaceholderScene))
        engine::SceneManager::RegisterScene(kPlaceholderScene, [] {});
    return kPlaceholderScene;
}

}  // namespace app
