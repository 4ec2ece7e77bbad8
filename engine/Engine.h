// The frame loop and the owner of everything the engine runs: the world of game objects, the
// routine scheduler, the main-thread continuation queue, task timers and the worker pool.
// One frame (Step):
//   1. time values from the clock; frame-start hooks (the scripted input driver); input state
//      (back key, touches)
//   2. drain: expired task delays, then actions posted to the main thread (task continuations,
//      engine messages), each in a catch
//   3. asynchronous scene loads advance
//   4. Start of components that have not started, in creation order
//   4b. user-interface events: the frame's touches become pointer events (engine/ui/EventSystem.h)
//   5. FixedUpdate, once per fixed step of elapsed time (at most maxFixedStepsPerFrame)
//   6. Update, in execution order then creation order
//   6b. tweens advance (engine/Tween.h)
//   7. routines (next-frame, timed and predicate waits)
//   8. LateUpdate
//   9. end-of-frame routines
//  10. deferred destroys; then scene loads asked for during the frame; then preference save
// Only one Engine exists at a time; it is "current" from construction to destruction.
// Depends on every other engine header.
//
// Thread safety: main thread only, except Clock and the functions documented as any-thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "engine/SystemInfo.h"
#include "engine/Time.h"

namespace engine {

struct EngineOptions {
    // Null: a RealClock.
    std::shared_ptr<Clock> clock;
    // Persistent data folder; empty: $XDG_DATA_HOME/brinzel (or ~/.local/share/brinzel).
    std::filesystem::path dataDir;
    // Temporary cache folder; empty: "<dataDir>/cache".
    std::filesystem::path cacheDir;
    // Packaged assets; empty: the source tree's assets/ folder.
    std::filesystem::path assetsDir;
    DeviceSettings device;
    // Real clock only: frames per second the loop paces itself to (0: as fast as it can). With a
    // manual clock, Run advances it by one frame of this rate before each frame instead.
    int targetFrameRate = 60;
    // Manual clock only: before each frame of Run, wait up to one frame time of wall time while a
    // worker job is queued or running. Frames then run back to back while nothing waits on the
    // outside world, and engine time never runs ahead of wall time while a worker does (an HTTP
    // reply that takes 80 ms costs about 80 ms of engine time, not thousands of frames).
    bool paceWithWorkers = false;
    // 0: hardware threads, between 2 and 8.
    int workerThreads = 0;
    float fixedDeltaTime = 0.02f;
    int maxFixedStepsPerFrame = 8;
    // Seed of engine::Random; none: from the machine.
    std::optional<std::uint64_t> randomSeed;
};

struct RunLimits {
    std::optional<std::int64_t> frames;
    std::optional<double> seconds;
};

class World;

class Engine {
  public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Null when no engine exists.
    static Engine* Current();

    // Runs one frame.
    void Step();
    // Runs frames until a limit is reached or Application::Quit/RaiseQuit is called (or SIGINT /
    // SIGTERM arrive, when InstallSignalHandlers was called). With the real clock it paces frames
    // to targetFrameRate. Raises OnApplicationQuit (once) on stopping. Returns the frames run.
    std::int64_t Run(const RunLimits& limits);
    static void InstallSignalHandlers();

    Clock& clock() { return *clock_; }
    const EngineOptions& options() const { return options_; }
    World& world() { return *world_; }
    bool insideFrame() const { return insideFrame_; }
    std::int64_t framesRun() const { return frames_; }

    // Waits (bounded) until the worker pool is idle: no job queued or running. For tests; false on
    // timeout.
    bool WaitForWorkersIdle(std::chrono::milliseconds timeout);

    // Ends everything: cancels pending delays and queued worker jobs, waits for running jobs,
    // drains continuations, destroys all objects (OnDisable/OnDestroy), saves preferences. Called
    // by the destructor; idempotent.
    void Shutdown();

    // Runs at the start of every frame, before input is read, with the number of the frame about to
    // run (1 for the first): where scripted input is injected. Returns an id for RemoveFrameStartHook.
    using FrameStartHook = std::function<void(std::int64_t frame)>;
    std::uint64_t AddFrameStartHook(FrameStartHook hook);
    void RemoveFrameStartHook(std::uint64_t id);

    // For the task machinery (engine/Task.h): a worker job, a main-thread timer. False once stopping.
    bool SubmitJob(std::function<void(bool cancelled)> job);
    bool AddTimer(std::int64_t deadlineNs, CancellationToken token, std::function<void(bool cancelled)> fire);

  private:
    struct Impl;
    EngineOptions options_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<World> world_;
    std::unique_ptr<Impl> impl_;
    std::int64_t frames_ = 0;
    std::int64_t lastFrameNs_ = 0;
    std::int64_t fixedAccumulatorNs_ = 0;
    bool insideFrame_ = false;
    // Written by Shutdown on the main thread, read by SubmitJob on any thread.
    std::atomic<bool> shutDown_{false};
};

}  // namespace engine
