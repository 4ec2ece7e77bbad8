// A test's engine: a manual clock, a fresh data folder of its own (removed afterwards), the
// source tree's assets, a log capture, and the device's values (engine::Application) of a fresh
// process. Step frames, advance time, find objects, raise the device's events. Depends on
// engine/Engine.h and the other engine headers.
//
//     engine::testing::TestEngine t;
//     engine::SceneManager::LoadScene("splash");
//     t.StepSeconds(1.5);
//     EXPECT_NE(t.Find("Canvas/Logo"), nullptr);
//
// Its destructor stops the engine, which runs OnDisable/OnDestroy of every object left: declare
// whatever those hooks touch (journals, counters) before the TestEngine.
//
// Thread safety: main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/testing/LogCapture.h"
#include "engine/ui/EventSystem.h"

namespace engine::testing {

struct TestEngineOptions {
    // Empty: a new folder under the system temp folder, removed by the destructor.
    std::filesystem::path dataDir;
    std::filesystem::path assetsDir;
    DeviceSettings device;
    // Frame length used by Step and StepSeconds.
    double frameSeconds = 1.0 / 60.0;
    // Worker threads for RunOnWorker (2 by default).
    int workerThreads = 2;
    // Show log lines on stderr as well as capturing them.
    bool logToStderr = true;
    // Seed of engine::Random, so runs repeat.
    std::uint64_t randomSeed = 1;
};

class TestEngine {
  public:
    explicit TestEngine(TestEngineOptions options = {});
    ~TestEngine();
    TestEngine(const TestEngine&) = delete;
    TestEngine& operator=(const TestEngine&) = delete;

    Engine& engine() { return *engine_; }
    ManualClock& clock() { return *clock_; }
    LogCapture& log() { return *log_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    // Advances the clock by one frame length (or dt), then runs a frame; repeated frames times.
    void Step(int frames = 1);
    void StepWith(double dtSeconds, int frames = 1);
    // Runs frames of the frame length until at least seconds have passed.
    void StepSeconds(double seconds);
    // Moves the clock without running a frame.
    void AdvanceTime(double seconds);
    // Steps frames until pred holds, up to maxFrames; between frames waits (bounded) for the worker
    // pool to finish, so worker results arrive deterministically. False when it never held.
    bool StepUntil(const std::function<bool()>& pred, int maxFrames = 600);
    // Waits until no worker job is queued or running, at most timeout; false on timeout.
    bool WaitForWorkers(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // By path from a root ("Canvas/Popup/Title"), active or not. Null when absent.
    GameObject* Find(std::string_view path) const;
    template <class T>
    T* FindComponent(std::string_view path) const {
        GameObject* object = Find(path);
        return object ? object->GetComponent<T>() : nullptr;
    }

    void RaisePause(bool paused);
    void RaiseFocus(bool focused);
    void RaiseQuit();
    // The device back key, seen by the next frame's Update.
    void PressBack();

    // Presses the object at path like a player: a tap at its centre through the event system, now
    // (outside a frame). True when the object's click handlers ran (a button's onClick, a toggle's
    // flip); false, with a warning saying why, when it is missing, inactive, or covered by something
    // on top (a popup). Active objects are looked up first ("Popup/Ok" style paths).
    bool Press(std::string_view path);
    // A tap at a screen point (pixels from the bottom-left), now.
    ui::TapResult TapAt(Vector2 screenPoint);
    // A finger from one point to another: began, moveFrames moves along the line, ended, one per
    // frame (so moveFrames + 2 frames are stepped).
    void Drag(Vector2 from, Vector2 to, int moveFrames = 5, int fingerId = 0);
    // The same from the centre of the object at path (false when it has no centre on screen).
    bool DragObject(std::string_view path, Vector2 by, int moveFrames = 5, int fingerId = 0);
    // Types into the input field at path: presses it (it opens the on-screen keyboard), types the
    // text, submits, and steps a frame so the field takes the text. False when it cannot be pressed
    // or opens no keyboard.
    bool Type(std::string_view path, std::string_view text);

    // Drops the engine (its Shutdown runs) and starts a new one on the same data folder: a restart.
    void Restart();

  private:
    void Start();
    TestEngineOptions options_;
    std::filesystem::path dataDir_;
    bool ownsDataDir_ = false;
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<LogCapture> log_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace engine::testing
