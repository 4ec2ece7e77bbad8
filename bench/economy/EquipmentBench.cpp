// Benchmarks of the equipment facade over the packaged catalogue, with the equipment experiment on
// so lookups reach the item's own level:
//   - BM_CopyCachedStrikerMeta: copying the decoded StrikerMeta the catalogue keeps (the floor of
//     any lookup that returns a meta by value).
//   - BM_WarmGetStrikerMeta: EquipmentConfig::GetStrikerMeta of a striker whose level was decoded.
//   - BM_WarmLookupVsCopy: both in the same run and their ratio (goal: within 3x).
// Depends on the packaged assets, the configuration manager, Globals and Google Benchmark.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "economy/EquipmentConfig.h"
#include "economy/EquipmentStore.h"
#include "economy/StrikerMeta.h"
#include "engine/testing/TestEngine.h"
#include "frame/ConfigManager.h"
#include "frame/Globals.h"
#include "sdk/JsonConvert.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kStriker = "Comet";
constexpr int kLevel = 2;

// The packaged configuration and a load reply with the equipment experiment at 2.
class Catalogue {
  public:
    Catalogue() : engine_(Options()) {
        ConfigManager::Init();
        Globals::setCarromPlayerLoadResponse(std::make_shared<CarromPlayerLoadResponse>(
            TW::Utils::JsonConvert::DeserializeObject<CarromPlayerLoadResponse>(
                R"({"bz_experiment": {"bz_equipment_varient_v0": 2}})")));
        (void)EquipmentConfig::GetInstance().GetStrikerMeta(kStriker, kLevel);
    }
    const StrikerMeta& cached() const {
        return ConfigManager::GetInstance()->equipmentStoreConfig->equipment.at(kStriker).getEquipmentData<StrikerMeta>(
            kLevel);
    }

  private:
    static engine::testing::TestEngineOptions Options() {
        engine::testing::TestEngineOptions options;
        options.logToStderr = false;
        return options;
    }
    engine::testing::TestEngine engine_;
};

Catalogue& Shared() {
    static Catalogue catalogue;
    return catalogue;
}

void BM_CopyCachedStrikerMeta(benchmark::State& state) {
    const StrikerMeta& cached = Shared().cached();
    for (auto _ : state) {
        StrikerMeta copy = cached;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyCachedStrikerMeta);

void BM_WarmGetStrikerMeta(benchmark::State& state) {
    Shared();
    const EquipmentConfig& config = EquipmentConfig::GetInstance();
    for (auto _ : state) {
        StrikerMeta meta = config.GetStrikerMeta(kStriker, kLevel);
        benchmark::DoNotOptimize(meta);
    }
}
BENCHMARK(BM_WarmGetStrikerMeta);

void BM_WarmLookupVsCopy(benchmark::State& state) {
    const StrikerMeta& cached = Shared().cached();
    const EquipmentConfig& config = EquipmentConfig::GetInstance();
    constexpr int kRounds = 200000;
    double ratio = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            StrikerMeta copy = cached;
            benchmark::DoNotOptimize(copy);
        }
        auto t1 = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            StrikerMeta meta = config.GetStrikerMeta(kStriker, kLevel);
            benchmark::DoNotOptimize(meta);
        }
        auto t2 = Clock::now();
        ratio = std::chrono::duration<double>(t2 - t1).count() / std::chrono::duration<double>(t1 - t0).count();
    }
    state.counters["lookup_over_copy"] = ratio;
}
BENCHMARK(BM_WarmLookupVsCopy)->Iterations(5);

}  // namespace
