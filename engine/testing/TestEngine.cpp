// TestEngine: an Engine on a ManualClock with a private data folder.
#include "engine/testing/TestEngine.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <string>

#include "engine/Application.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/TouchScreenKeyboard.h"
#include "engine/World.h"

namespace engine::testing {

namespace {

std::filesystem::path NewTempFolder() {
    static std::atomic<int> counter{0};
    std::random_device random;
    auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("brinzel-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                                 std::to_string(random() % 1000000));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) return candidate;
    }
    throw std::runtime_error("cannot create a temporary data folder");
}

}  // namespace

TestEngine::TestEngine(TestEngineOptions options) : options_(std::move(options)) {
    log_ = std::make_unique<LogCapture>(options_.logToStderr);
    // The device's values (focus, pause, opened links, reachability) are process-wide: a test's
    // engine starts from a fresh process's, whatever the test before it left.
    Application::Reset();
    if (options_.dataDir.empty()) {
        dataDir_ = NewTempFolder();
        ownsDataDir_ = true;
    } else {
        dataDir_ = options_.dataDir;
    }
    clock_ = std::make_shared<ManualClock>();
    Start();
}

void TestEngine::Start() {
    EngineOptions engineOptions;
    engineOptions.clock = clock_;
    engineOptions.dataDir = dataDir_;
    engineOptions.assetsDir = options_.assetsDir;
    engineOptions.device = options_.device;
    engineOptions.workerThreads = options_.workerThreads;
    engineOptions.randomSeed = options_.randomSeed;
    engine_ = std::make_unique<Engine>(engineOptions);
}

TestEngine::~TestEngine() {
    engine_.reset();
    if (ownsDataDir_) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
}

void TestEngine::Step(int frames) { StepWith(options_.frameSeconds, frames); }

void TestEngine::StepWith(double dtSeconds, int frames) {
    for (int i = 0; i < frames; ++i) {
        clock_->AdvanceSeconds(dtSeconds);
        engine_->Step();
    }
}

void TestEngine::StepSeconds(double seconds) {
    auto frames = static_cast<int>(std::ceil(seconds / options_.frameSeconds - 1e-9));
    Step(std::max(frames, 0));
}

void TestEngine::AdvanceTime(double seconds) { clock_->AdvanceSeconds(seconds); }

bool TestEngine::StepUntil(const std::function<bool()>& pred, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (pred()) return true;
        WaitForWorkers(std::chrono::seconds(10));
        Step();
    }
    return pred();
}

bool TestEngine::WaitForWorkers(std::chrono::milliseconds timeout) { return engine_->WaitForWorkersIdle(timeout); }

GameObject* TestEngine::Find(std::string_view path) const { return FindInWorld(path, false); }

void TestEngine::RaisePause(bool paused) { Application::RaisePause(paused); }
void TestEngine::RaiseFocus(bool focused) { Application::RaiseFocus(focused); }
void TestEngine::RaiseQuit() { Application::RaiseQuit(); }
void TestEngine::PressBack() { Input::PressBackKey(); }

bool TestEngine::Press(std::string_view path) {
    GameObject* object = FindInWorld(path, true);
    if (!object) object = FindInWorld(path, false);
    if (!object) {
        Log::Warning("Press: no object " + std::string(path));
        return false;
    }
    auto outcome = ui::EventSystem::Press(*object);
    if (!outcome) Log::Warning("Press: " + outcome.reason);
    return static_cast<bool>(outcome);
}

ui::TapResult TestEngine::TapAt(Vector2 screenPoint) { return ui::EventSystem::Tap(screenPoint); }

void TestEngine::Drag(Vector2 from, Vector2 to, int moveFrames, int fingerId) {
    moveFrames = std::max(moveFrames, 1);
    Input::BeginTouch(fingerId, from);
    Step();
    for (int i = 1; i <= moveFrames; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(moveFrames);
        Input::MoveTouch(fingerId, from + (to - from) * t);
        Step();
    }
    Input::EndTouch(fingerId, to);
    Step();
}

bool TestEngine::DragObject(std::string_view path, Vector2 by, int moveFrames, int fingerId) {
    GameObject* object = FindInWorld(path, true);
    auto center = object ? ui::EventSystem::ScreenCenterOf(*object) : std::nullopt;
    if (!center) {
        Log::Warning("Drag: no object on screen at " + std::string(path));
        return false;
    }
    Drag(*center, *center + by, moveFrames, fingerId);
    return true;
}

bool TestEngine::Type(std::string_view path, std::string_view text) {
    if (!Press(path)) return false;
    if (!TouchScreenKeyboard::visible()) {
        Log::Warning("Type: " + std::string(path) + " opened no keyboard");
        return false;
    }
    TouchScreenKeyboard::Type(text);
    TouchScreenKeyboard::Submit();
    Step();
    return true;
}

void TestEngine::Restart() {
    engine_.reset();
    Start();
}

}  // namespace engine::testing
