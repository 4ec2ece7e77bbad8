// Statistics controller benchmarks, each reporting a ratio measured in the same run:
// - BM_CountVsLockedPush: StatsController::Count of a row against pushing the same row values into
//   a std::vector under a std::mutex (goal: within 3x).
// - BM_CountDuringSpoolPass: Count while another thread runs the spool pass over a finished batch
//   of 5,000 rows (serialising it and appending it to its file), against Count with nothing beside
//   it (goal: within 1.5x).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/testing/TestEngine.h"
#include "platform/Singleton.h"
#include "sdk/StatsSink.h"
#include "services/StatsController.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Setup {
    Setup() {
        platform::ResetAllSingletons();
        engine::testing::TestEngineOptions options;
        options.logToStderr = false;
        engine = std::make_unique<engine::testing::TestEngine>(options);
        stats = TW::StatsController::GetSharedController("p-1", "d-1", "brinzel", 15, 60);
        stats->SetOs("gplay");
        stats->SetClientVersion("2.5");
    }
    ~Setup() {
        stats.reset();
        engine.reset();
        platform::ResetAllSingletons();
    }
    // Drops the rows counted so far, outside any measurement.
    void Drain() { TW::StatsController::RetriveAndDequeAllQueueEntries(*stats->Batch(stats->highestKeyofCQ())); }

    std::unique_ptr<engine::testing::TestEngine> engine;
    std::shared_ptr<TW::StatsController> stats;
};

void CountRows(TW::StatsController& stats, int rows) {
    for (int i = 0; i < rows; ++i) stats.Count("button", i, "lobby", "play", "classic", "tap", "lobby_screen", false);
}

void BM_CountVsLockedPush(benchmark::State& state) {
    Setup setup;
    constexpr int kRows = 20000;
    std::mutex mutex;
    std::vector<TW::StatsRow> plain;
    double ratio = 0;
    for (auto _ : state) {
        plain.clear();
        plain.shrink_to_fit();
        setup.Drain();
        auto t0 = Clock::now();
        for (int i = 0; i < kRows; ++i) {
            std::lock_guard lock(mutex);
            plain.push_back(
                TW::StatsRow{"button", i, "lobby", "play", "classic", "tap", "lobby_screen", false, "India"});
        }
        auto t1 = Clock::now();
        CountRows(*setup.stats, kRows);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(plain.data());
        ratio = std::chrono::duration<double>(t2 - t1).count() / std::chrono::duration<double>(t1 - t0).count();
    }
    state.counters["count_over_locked_push"] = ratio;
}
BENCHMARK(BM_CountVsLockedPush)->Iterations(5);

void BM_CountDuringSpoolPass(benchmark::State& state) {
    Setup setup;
    constexpr int kBatchRows = 5000;
    constexpr int kChunk = 100;
    double ratio = 0;
    for (auto _ : state) {
        double idleSeconds = 0, busySeconds = 0;
        long idleRows = 0, busyRows = 0;
        for (int cycle = 0; cycle < 20; ++cycle) {
            setup.Drain();
            auto t0 = Clock::now();
            CountRows(*setup.stats, kChunk * 10);
            idleSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
            idleRows += kChunk * 10;

            // A finished batch of 5,000 rows for the pass to write.
            setup.Drain();
            CountRows(*setup.stats, kBatchRows);
            setup.stats->AddNewQueueToListOfCounterQueues();
            std::atomic<bool> running{true};
            std::thread pass([&] {
                setup.stats->TrySaveQueuesToDisk(std::nullopt);
                running = false;
            });
            // Only chunks that began and ended while the pass still ran count.
            while (running.load()) {
                auto c0 = Clock::now();
                CountRows(*setup.stats, kChunk);
                auto c1 = Clock::now();
                if (running.load()) {
                    busySeconds += std::chrono::duration<double>(c1 - c0).count();
                    busyRows += kChunk;
                }
            }
            pass.join();
        }
        if (busyRows > 0 && idleRows > 0) ratio = (busySeconds / busyRows) / (idleSeconds / idleRows);
        state.counters["busy_rows"] = static_cast<double>(busyRows);
    }
    state.counters["count_during_pass_over_idle"] = ratio;
}
BENCHMARK(BM_CountDuringSpoolPass)->Iterations(3);

}  // namespace
