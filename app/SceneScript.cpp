// The await-scene and print-text script actions.
#include "app/SceneScript.h"

#include <memory>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/ui/Text.h"

namespace app {

namespace {
struct Watch {
    std::string scene;
    bool reached = false;
};
std::shared_ptr<Watch>& Current() {
    static std::shared_ptr<Watch> watch;
    return watch;
}
}  // namespace

void RegisterSceneAction(engine::ScriptDriver& driver) {
    driver.RegisterAction("await-scene", [](const engine::ScriptAction& action) -> std::string {
        if (action.args.size() != 1) return "await-scene needs one scene name";
        auto watch = std::make_shared<Watch>();
        watch->scene = action.args[0];
        Current() = watch;
        engine::SceneManager::AddSceneLoadedListener([watch](const std::string& name) {
            if (watch->reached || name != watch->scene) return;
            watch->reached = true;
            engine::Log::Info("Script: reached " + name);
            engine::Application::Quit();
        });
        return {};
    });
    driver.RegisterAction("print-text", [](const engine::ScriptAction& action) -> std::string {
        if (action.rest.empty()) return "print-text needs an object path";
        auto* object = engine::GameObject::Find(action.rest);
        auto* text = object ? object->GetComponent<engine::ui::Text>() : nullptr;
        if (!text) return "no text at " + action.rest;
        engine::Log::Info("Script: " + action.rest + " shows \"" + text->text + "\"");
        return {};
    });
}

std::string MissedScene() {
    auto watch = Current();
    return watch && !watch->reached ? watch->scene : std::string();
}

}  // namespace app
