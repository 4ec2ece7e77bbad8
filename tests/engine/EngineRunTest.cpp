// The frame loop on a manual clock with frames back to back: engine time moves one frame per
// frame, and while a worker job is out it does not run ahead of wall time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>

#include "engine/Engine.h"
#include "engine/Time.h"

namespace {

struct FixedStepRun : ::testing::Test {
    std::filesystem::path dataDir =
        std::filesystem::temp_directory_path() / ("brinzel-engine-run-" + std::to_string(::getpid()));
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }
    engine::EngineOptions Options(bool pace) {
        engine::EngineOptions options;
        options.clock = clock;
        options.dataDir = dataDir;
        options.assetsDir = BRINZEL_SOURCE_DIR "/assets";
        options.targetFrameRate = 50;
        options.workerThreads = 2;
        options.paceWithWorkers = pace;
        return options;
    }
};

TEST_F(FixedStepRun, EachFrameIsOneFrameTimeOfEngineTime) {
    engine::Engine engine(Options(true));
    // A limit in seconds counts engine seconds.
    EXPECT_EQ(engine.Run({.seconds = 3.0}), 150);
    EXPECT_EQ(clock->NowNanoseconds(), 150 * 20'000'000LL);
    EXPECT_FLOAT_EQ(engine::Time::deltaTime(), 0.02f);
}

TEST_F(FixedStepRun, WhileAWorkerJobIsOutEveryFrameWaitsItsFrameTime) {
    engine::Engine engine(Options(true));
    // The job stands for a reply from outside: it ends when the main thread lets it, in frame 6.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> done{false};
    engine.SubmitJob([released, &done](bool cancelled) {
        if (!cancelled) released.wait();
        done = true;
    });
    std::chrono::steady_clock::time_point firstFrame;
    engine.AddFrameStartHook([&](std::int64_t frame) {
        if (frame == 1) firstFrame = std::chrono::steady_clock::now();
        if (frame == 6) release.set_value();
    });
    engine.Run({.frames = 6});
    const auto waited = std::chrono::steady_clock::now() - firstFrame;
    // Frames 2 to 6 each began only after a frame time (20 ms) of waiting for the busy pool.
    EXPECT_GE(waited, std::chrono::milliseconds(5 * 20 - 1));
    ASSERT_TRUE(engine.WaitForWorkersIdle(std::chrono::seconds(10)));
    EXPECT_TRUE(done);
}

}  // namespace
