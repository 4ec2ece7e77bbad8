// The scene, keyboard and launch-link script actions.
#include "app/SceneScript.h"

#include <memory>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/TouchScreenKeyboard.h"
#include "engine/ui/Text.h"
#include "platform/device/LaunchIntent.h"
#include "sdk/TWSDK.h"

namespace app {

namespace {
// Registers script actions that wait for a scene, log a text, work the on-screen keyboard and
// deliver a launch link. await-scene does not block: it stores a Watch and returns, and a
// scene-loaded listener later marks the Watch reached and quits the application. Current shares
// the latest Watch with MissedScene, which names the scene while it is still outstanding.
struct Watch {
    std::string scene;
    bool reached = false;
};
// Returns a reference so that await-scene can replace the pointer; it is null until the first
// await-scene runs.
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
        // A later await-scene replaces the Watch that MissedScene sees. The earlier one lives on
        // in its listener's capture and still quits the application when its scene loads.
        Current() = watch;
        engine::SceneManager::AddSceneLoadedListener([watch](const std::string& name) {
            // The listener stays registered after its scene has loaded, so the reached flag keeps
            // a reload from logging and quitting again.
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
    driver.RegisterAction("type", [](const engine::ScriptAction& action) -> std::string {
        if (action.rest.empty()) return "type needs the text to type";
        return engine::TouchScreenKeyboard::Type(action.rest) ? std::string() : "no keyboard is open";
    });
    driver.RegisterAction(
        "keyboard",
        [](const engine::ScriptAction& action) -> std::string {
            // Reading args[0] relies on the check below having accepted the line. Any word but
            // "done" means cancel here.
            const bool done = action.args[0] == "done";
            const bool pressed = done ? engine::TouchScreenKeyboard::Submit() : engine::TouchScreenKeyboard::Cancel();
            return pressed ? std::string() : "no keyboard is open";
        },
        [](const engine::ScriptAction& action) -> std::string {
            if (action.args.size() == 1 && (action.args[0] == "done" || action.args[0] == "cancel")) return {};
            return "keyboard needs done or cancel";
        });
    driver.RegisterAction("link", [](const engine::ScriptAction& action) -> std::string {
        if (action.args.size() != 1) return "link needs one link";
        // The cast gives null both when no intent is set and when it is of another kind; either
        // way a new local intent starts out with the link.
        auto intent = std::dynamic_pointer_cast<platform::LocalLaunchIntent>(TW::TWSDK::LaunchIntentInstance());
        if (intent)
            intent->deliver(action.args[0]);
        else
            TW::TWSDK::SetLaunchIntent(std::make_shared<platform::LocalLaunchIntent>(
                platform::LocalLaunchIntentSettings{.link = action.args[0], .extras = {}}));
        engine::Log::Info("Script: the app is opened by " + action.args[0]);
        // A link from another app sends this one to the back first; it comes to the front with it.
        if (engine::Application::isFocused()) engine::Application::RaiseFocus(false);
        engine::Application::RaiseFocus(true);
        return {};
    });
}

std::string MissedScene() {
    auto watch = Current();
    // An empty result means either that no scene was awaited or that the latest one was reached.
    return watch && !watch->reached ? watch->scene : std::string();
}

}  // namespace app
