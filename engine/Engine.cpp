// The frame loop, start-up (folders, device identity, preferences) and an orderly stop, plus the
// engine services the task machinery needs: the worker pool and main-thread timers.
#include "engine/Engine.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/Application.h"
#include "engine/AudioOutput.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Screen.h"
#include "engine/Task.h"
#include "engine/ThreadPool.h"
#include "engine/TouchScreenKeyboard.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/ui/EventSystem.h"

#ifndef BRINZEL_DEFAULT_ASSETS_DIR
#define BRINZEL_DEFAULT_ASSETS_DIR "assets"
#endif

namespace engine {

namespace {

std::atomic<Engine*> g_engine{nullptr};
volatile std::sig_atomic_t g_signalled = 0;

void OnSignal(int) { g_signalled = 1; }

std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "brinzel";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "brinzel";
    return std::filesystem::temp_directory_path() / "brinzel";
}

int WorkerCount(int requested) {
    if (requested > 0) return requested;
    int hw = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(hw, 2, 8);
}

struct Timer {
    std::uint64_t id = 0;
    std::int64_t deadlineNs = 0;
    CancellationToken token;
    std::function<void(bool)> fire;
};

}  // namespace

struct Engine::Impl {
    std::unique_ptr<ThreadPool> pool;
    std::mutex timerMutex;
    std::vector<Timer> timers;
    std::uint64_t nextTimerId = 1;
    bool stopping = false;  // under timerMutex
    std::vector<std::pair<std::uint64_t, FrameStartHook>> frameStartHooks;
    std::uint64_t nextHookId = 1;

    // Fires timers that are due (or cancelled, or all when stopping), in deadline order.
    void FireTimers(std::int64_t now, bool all) {
        std::vector<Timer> due;
        {
            std::lock_guard lock(timerMutex);
            auto split = std::stable_partition(timers.begin(), timers.end(), [&](const Timer& t) {
                return !(all || t.deadlineNs <= now || t.token.IsCancellationRequested());
            });
            due.assign(std::make_move_iterator(split), std::make_move_iterator(timers.end()));
            timers.erase(split, timers.end());
        }
        std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
            return a.deadlineNs != b.deadlineNs ? a.deadlineNs < b.deadlineNs : a.id < b.id;
        });
        for (auto& t : due) {
            bool cancelled = all || t.token.IsCancellationRequested();
            try {
                t.fire(cancelled);
            } catch (const std::exception& e) {
                Log::Exception(e, "Delay continuation");
            } catch (...) {
                Log::UnknownException("Delay continuation");
            }
        }
    }

    bool HasTimers() {
        std::lock_guard lock(timerMutex);
        return !timers.empty();
    }
};

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
    // The slot is claimed before anything else, so a second engine is refused before it resets the
    // first one's state. Any later step may throw (folders, worker threads): the slot is then given
    // back, or Current() would name a dead engine and no engine could be made again.
    Engine* expected = nullptr;
    if (!g_engine.compare_exchange_strong(expected, this))
        throw std::logic_error("Only one engine::Engine may exist at a time");
    struct SlotClaim {
        Engine* self;
        bool kept = false;
        ~SlotClaim() {
            if (kept) return;
            MainThreadQueue::ClearMainThread();
            Engine* claimed = self;
            g_engine.compare_exchange_strong(claimed, nullptr);
        }
    } claim{this};
    clock_ = options_.clock ? options_.clock : std::make_shared<RealClock>();
    Time::Reset();
    Time::SetClock(clock_);
    Time::SetFixedDeltaTime(options_.fixedDeltaTime);
    Time::SetStartNanoseconds(clock_->NowNanoseconds());
    lastFrameNs_ = clock_->NowNanoseconds();
    MainThreadQueue::SetMainThread(std::this_thread::get_id());
    Input::Reset();
    Screen::Reset();
    ui::EventSystem::Reset();
    TouchScreenKeyboard::Reset();
    Tween::Reset();
    AudioOutput::Clear();
    Random::InitState(options_.randomSeed ? *options_.randomSeed : std::random_device{}());
    Application::ClearQuit();

    std::filesystem::path data = options_.dataDir.empty() ? DefaultDataDir() : options_.dataDir;
    std::filesystem::path cache = options_.cacheDir.empty() ? data / "cache" : options_.cacheDir;
    std::filesystem::path assets =
        options_.assetsDir.empty() ? std::filesystem::path(BRINZEL_DEFAULT_ASSETS_DIR) : options_.assetsDir;
    std::error_code ec;
    std::filesystem::create_directories(data, ec);
    if (ec) Log::Error("Cannot create the data folder " + data.string() + ": " + ec.message());
    std::filesystem::create_directories(cache, ec);
    if (ec) Log::Error("Cannot create the cache folder " + cache.string() + ": " + ec.message());
    if (!std::filesystem::is_directory(assets, ec))
        Log::Warning("The assets folder " + assets.string() + " is missing");
    Application::SetPaths(data, cache, assets);
    SystemInfo::Configure(options_.device, data);
    PlayerPrefs::Load(data);

    world_ = std::make_unique<World>();
    impl_ = std::make_unique<Impl>();
    impl_->pool = std::make_unique<ThreadPool>(WorkerCount(options_.workerThreads));
    claim.kept = true;
}

Engine::~Engine() { Shutdown(); }

Engine* Engine::Current() { return g_engine.load(); }

void Engine::Step() {
    // A frame runs the component hooks: Start, Update, routines, destroys, scene loads.
    BRINZEL_MAIN_THREAD_ONLY("Engine::Step (component hooks)");
    if (shutDown_) return;
    insideFrame_ = true;
    SceneManager::SetInsideFrame(true);

    std::int64_t now = clock_->NowNanoseconds();
    std::int64_t unscaledDelta = std::max<std::int64_t>(0, now - lastFrameNs_);
    lastFrameNs_ = now;
    std::int64_t scaledDelta = static_cast<std::int64_t>(static_cast<double>(unscaledDelta) * Time::timeScale());
    Time::FrameValues frame = Time::frame();
    frame.frameCount = static_cast<int>(++frames_);
    frame.deltaNs = scaledDelta;
    frame.timeNs += scaledDelta;
    frame.unscaledDeltaNs = unscaledDelta;
    frame.unscaledTimeNs = now - Time::startNanoseconds();
    frame.inFixedUpdate = false;
    Time::SetFrame(frame);
    world_->frameNumber = frame.frameCount;
    world_->endOfFramePassed = false;
    auto hooks = impl_->frameStartHooks;
    for (auto& entry : hooks) {
        try {
            entry.second(frames_);
        } catch (const std::exception& e) {
            Log::Exception(e, "Frame start hook");
        } catch (...) {
            Log::UnknownException("Frame start hook");
        }
    }
    Input::BeginFrame();

    impl_->FireTimers(now, false);
    MainThreadQueue::Drain();
    SceneManager::AdvanceAsyncLoads();
    world_->RunStarts();
    ui::EventSystem::Process();

    fixedAccumulatorNs_ += scaledDelta;
    std::int64_t fixedNs = static_cast<std::int64_t>(static_cast<double>(Time::fixedDeltaTime()) * 1e9);
    if (fixedNs > 0) {
        int steps = 0;
        while (fixedAccumulatorNs_ >= fixedNs && steps < options_.maxFixedStepsPerFrame) {
            frame.inFixedUpdate = true;
            Time::SetFrame(frame);
            world_->RunFixedUpdate();
            fixedAccumulatorNs_ -= fixedNs;
            ++steps;
        }
        // A long stall does not replay seconds of fixed steps later.
        if (fixedAccumulatorNs_ >= fixedNs) fixedAccumulatorNs_ %= fixedNs;
        frame.inFixedUpdate = false;
        Time::SetFrame(frame);
    }

    world_->RunUpdate();
    Tween::UpdateAll();
    world_->RunRoutines();
    world_->RunLateUpdate();
    world_->RunEndOfFrameRoutines();
    world_->endOfFramePassed = true;
    world_->RunDeferredDestroys();
    SceneManager::RunPendingLoads();
    SceneManager::SetInsideFrame(false);
    if (PlayerPrefs::dirty()) PlayerPrefs::Save();
    insideFrame_ = false;
}

std::int64_t Engine::Run(const RunLimits& limits) {
    std::int64_t ran = 0;
    const std::int64_t start = clock_->NowNanoseconds();
    const std::int64_t period = options_.targetFrameRate > 0 ? 1'000'000'000LL / options_.targetFrameRate : 0;
    std::int64_t nextFrame = start;
    auto manual = dynamic_cast<ManualClock*>(clock_.get());
    for (;;) {
        if (Application::quitRequested() || g_signalled) break;
        if (limits.frames && ran >= *limits.frames) break;
        if (limits.seconds && static_cast<double>(clock_->NowNanoseconds() - start) >= *limits.seconds * 1e9) break;
        if (manual) {
            const std::int64_t step = period > 0 ? period : 16'666'667;
            if (options_.paceWithWorkers)
                impl_->pool->WaitIdle(std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::nanoseconds(step) + std::chrono::microseconds(999)));
            manual->Advance(std::chrono::nanoseconds(step));
        }
        Step();
        ++ran;
        if (!manual && period > 0) {
            nextFrame += period;
            std::int64_t now = clock_->NowNanoseconds();
            if (nextFrame > now) {
                clock_->SleepUntil(nextFrame);
            } else if (now - nextFrame > period) {
                nextFrame = now;  // fell behind: do not rush to catch up
            }
        }
    }
    if (g_signalled) Log::Info("Stopping on a signal");
    Application::RaiseQuit();
    return ran;
}

void Engine::InstallSignalHandlers() {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
}

bool Engine::WaitForWorkersIdle(std::chrono::milliseconds timeout) {
    return impl_ && impl_->pool && impl_->pool->WaitIdle(timeout);
}

void Engine::Shutdown() {
    if (shutDown_.exchange(true)) return;
    {
        std::lock_guard lock(impl_->timerMutex);
        impl_->stopping = true;
    }
    // Everything waiting is told it was cancelled, so coroutine frames unwind instead of leaking.
    impl_->pool->Stop();
    for (int round = 0; round < 100; ++round) {
        bool timers = impl_->HasTimers();
        if (!timers && MainThreadQueue::Pending() == 0) break;
        impl_->FireTimers(clock_->NowNanoseconds(), true);
        MainThreadQueue::Drain();
    }
    Tween::Reset();
    ui::EventSystem::Reset();
    impl_->frameStartHooks.clear();
    world_->DestroyAll();
    for (int round = 0; round < 10 && (MainThreadQueue::Pending() > 0 || impl_->HasTimers()); ++round) {
        impl_->FireTimers(clock_->NowNanoseconds(), true);
        MainThreadQueue::Drain();
    }
    PlayerPrefs::Save();
    SceneManager::DropPendingLoads();
    world_.reset();
    MainThreadQueue::ClearMainThread();
    Engine* self = this;
    g_engine.compare_exchange_strong(self, nullptr);
}

namespace detail {

EngineAnswer SubmitToWorkerPool(std::function<void(bool cancelled)> job) {
    Engine* engine = Engine::Current();
    if (!engine) return EngineAnswer::NoEngine;
    return engine->SubmitJob(std::move(job)) ? EngineAnswer::Accepted : EngineAnswer::Stopping;
}

EngineAnswer AddEngineTimer(std::int64_t deadlineNanoseconds, CancellationToken token, std::function<void(bool)> fire) {
    Engine* engine = Engine::Current();
    if (!engine) return EngineAnswer::NoEngine;
    return engine->AddTimer(deadlineNanoseconds, std::move(token), std::move(fire)) ? EngineAnswer::Accepted
                                                                                    : EngineAnswer::Stopping;
}

std::int64_t EngineNowNanoseconds() {
    Engine* engine = Engine::Current();
    return engine ? engine->clock().NowNanoseconds() : Time::clock().NowNanoseconds();
}

}  // namespace detail

bool Engine::SubmitJob(std::function<void(bool)> job) {
    // Reached from workers too, while the main thread may be stopping the engine. The pool lives
    // as long as the engine, and refuses jobs under its own lock once it stops.
    if (shutDown_.load()) return false;
    return impl_->pool->Submit(std::move(job));
}

std::uint64_t Engine::AddFrameStartHook(FrameStartHook hook) {
    std::uint64_t id = impl_->nextHookId++;
    impl_->frameStartHooks.emplace_back(id, std::move(hook));
    return id;
}

void Engine::RemoveFrameStartHook(std::uint64_t id) {
    std::erase_if(impl_->frameStartHooks, [id](const auto& entry) { return entry.first == id; });
}

bool Engine::AddTimer(std::int64_t deadlineNs, CancellationToken token, std::function<void(bool)> fire) {
    std::lock_guard lock(impl_->timerMutex);
    if (impl_->stopping) return false;
    impl_->timers.push_back(Timer{impl_->nextTimerId++, deadlineNs, std::move(token), std::move(fire)});
    return true;
}

}  // namespace engine
