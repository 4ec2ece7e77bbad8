// The Brinzel client: parse options, point the SDK at the settings file when given one, start the
// engine headless with one crash reporter for the SDK and the game frame, run the first scene until
// a limit or a quit, playing a script of input actions when given one. Exit status 0 on a clean
// stop, 2 on bad options, a settings file that cannot be read or a script that does not read, 1 on
// a failure to start or a script action that failed or never ran.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/NativeDialogs.h"
#include "app/Scenes.h"
#include "app/Startup.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/ScriptDriver.h"

int main(int argc, char** argv) {
    app::AppOptions options;
    try {
        options = app::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
        // Before anything can read the settings.
        if (!options.help && !options.config.empty()) app::UseSettingsFile(options.config);
    } catch (const app::UsageError& e) {
        std::fprintf(stderr, "brinzel: %s\n%s", e.what(), app::UsageText().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(app::UsageText().c_str(), stdout);
        return 0;
    }
    engine::ScriptDriver script;
    app::RegisterDialogAction(script, app::NativeAlert());
    if (!options.script.empty() && !script.LoadFile(options.script)) {
        std::fprintf(stderr, "brinzel: script %s\n", script.error().c_str());
        return 2;
    }
    try {
        engine::EngineOptions engineOptions;
        engineOptions.dataDir = options.dataDir;
        engineOptions.assetsDir = options.assetsDir;
        engineOptions.targetFrameRate = options.fps;
        engine::Engine engine(engineOptions);
        auto crashReporter = app::ConnectCrashReporter(engine::Application::persistentDataPath());
        app::ConnectSdkServices();
        engine::Engine::InstallSignalHandlers();
        app::RegisterScenes();
        if (!options.script.empty()) script.Attach(engine);
        engine::SceneManager::LoadScene(app::FirstScene());
        std::int64_t frames = engine.Run({options.frames, options.seconds});
        engine::Log::Info("Brinzel stopped after " + std::to_string(frames) + " frames");
        if (!options.script.empty()) {
            script.Detach();
            if (script.pending() > 0)
                engine::Log::Error("Script: " + std::to_string(script.pending()) +
                                   " actions never ran (the run stopped after frame " + std::to_string(frames) + ")");
            engine::Log::Info("Script: " + std::to_string(script.performed()) + " actions performed, " +
                              std::to_string(script.failures()) + " failed");
            if (script.pending() > 0 || script.failures() > 0) return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brinzel: %s\n", e.what());
        return 1;
    }
    return 0;
}
