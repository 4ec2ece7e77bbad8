// The Brinzel client: parse options, point the SDK at the settings file when given one, start the
// engine headless with one crash reporter for the SDK and the game frame, run the first scene until
// a limit or a quit, playing a script of input actions when given one. Exit status 0 on a clean
// stop, 2 on bad options (a settings file that cannot be read or is damaged, a script that is not a
// file or does not read, a data folder that cannot be made), 1 on a failure to start (the default
// data folder cannot be made) or a script action that failed or never ran.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/HeadlessPacer.h"
#include "app/MatchScript.h"
#include "app/NativeDialogs.h"
#include "app/SceneScript.h"
#include "app/Scenes.h"
#include "app/Startup.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/ScriptDriver.h"
#include "engine/Time.h"
#include "frame/Globals.h"
#include "frame/NativeAlertDialog.h"
#include "platform/device/Billing.h"
#include "sdk/TWIAPManager.h"

namespace {

std::uint64_t DrawSeed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// The game-server client is held by statics that outlive main, while its watchdog thread sleeps on
// the engine clock: a manual clock destroyed at exit under that sleeper never returns (its condition
// cannot be destroyed while waited on). The client therefore goes while the engine still runs.
void StopRealtimeClient() { Globals::ReleaseMg(); }

}  // namespace

int main(int argc, char** argv) {
    app::AppOptions options;
    try {
        options = app::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (!options.help) {
            // Before anything can read the settings.
            if (!options.config.empty()) app::UseSettingsFile(options.config);
            if (!options.script.empty()) app::CheckScriptFile(options.script);
            if (!options.dataDir.empty()) app::MakeDataFolder(options.dataDir);
        }
    } catch (const app::UsageError& e) {
        std::fprintf(stderr, "brinzel: %s\n%s", e.what(), app::UsageText().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(app::UsageText().c_str(), stdout);
        return 0;
    }
    // Named first, seeded or not: the line is all it takes to replay the run.
    const std::uint64_t seed = options.seed ? *options.seed : DrawSeed();
    if (options.storeAnswer == "paid")
        TW::TWIAPManager::SetLocalStoreAnswer(platform::BillingOutcome::Paid());
    else if (options.storeAnswer == "cancel")
        TW::TWIAPManager::SetLocalStoreAnswer(platform::BillingOutcome::Cancelled());
    else if (options.storeAnswer == "fail")
        TW::TWIAPManager::SetLocalStoreAnswer(platform::BillingOutcome::Failed(platform::BillingFailure::Unknown));
    engine::Log::Info("Random seed " + std::to_string(seed) + " (brinzel --seed " + std::to_string(seed) +
                      " replays this run)");
    engine::ScriptDriver script;
    app::RegisterDialogAction(script, app::NativeAlert());
    app::RegisterSceneAction(script);
    app::RegisterMatchActions(script);
    TarnwickNativeAlert::NativeAlertDialog::SetPlatformAlert(&app::NativeAlert());
    if (auto read = options.script.empty() ? platform::Status::success() : script.LoadFile(options.script); !read) {
        std::fprintf(stderr, "brinzel: script %s\n", read.error().c_str());
        return 2;
    }
    try {
        engine::EngineOptions engineOptions;
        engineOptions.randomSeed = seed;
        engineOptions.dataDir = options.dataDir;
        engineOptions.assetsDir = options.assetsDir;
        engineOptions.targetFrameRate = options.fps;
        if (options.fixedStep) {
            // Game time moves one frame per frame; the calendar starts from now, so deadlines and
            // dates read as they would.
            auto clock = std::make_shared<engine::ManualClock>();
            clock->SetUtcMilliseconds(engine::RealClock().UtcMilliseconds());
            engineOptions.clock = clock;
            engineOptions.paceWithWorkers = true;
        }
        engine::Engine engine(engineOptions);
        // While an online match waits on another process, game time keeps to wall time.
        if (options.fixedStep) app::InstallHeadlessPacing(engine, std::make_shared<engine::RealClock>());
        // The default folder, when it cannot be made: nothing of the player's could be kept.
        if (std::error_code ec; !std::filesystem::is_directory(engine::Application::persistentDataPath(), ec))
            throw std::runtime_error("cannot create the data folder " +
                                     engine::Application::persistentDataPath().string());
        auto crashReporter = app::ConnectCrashReporter(engine::Application::persistentDataPath());
        app::ConnectSdkServices();
        app::ConnectAdNetwork();
        engine::Engine::InstallSignalHandlers();
        app::RegisterScenes();
        if (!options.script.empty()) script.Attach(engine);
        engine::SceneManager::LoadScene(app::FirstScene());
        std::int64_t frames = engine.Run({options.frames, options.seconds});
        StopRealtimeClient();
        app::DisconnectAdNetwork();
        engine::Log::Info("Brinzel stopped after " + std::to_string(frames) + " frames");
        if (!options.script.empty()) {
            script.Detach();
            if (script.pending() > 0)
                engine::Log::Error("Script: " + std::to_string(script.pending()) +
                                   " actions never ran (the run stopped after frame " + std::to_string(frames) + ")");
            engine::Log::Info("Script: " + std::to_string(script.performed()) + " actions performed, " +
                              std::to_string(script.failures()) + " failed");
            if (std::string missed = app::MissedScene(); !missed.empty())
                engine::Log::Error("Script: the run stopped before " + missed + " was reached");
            if (script.pending() > 0 || script.failures() > 0 || !app::MissedScene().empty()) return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brinzel: %s\n", e.what());
        return 1;
    }
    return 0;
}
