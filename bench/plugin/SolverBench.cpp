// Benchmarks of the carrom solver: full-power break shots run to rest (19 and 37 coins, and a board crowded with
// obstacle coins and line obstacles), a bot-sized batch of ray queries, the same breaks side by side in two peer
// engines with CPU time per simulated second of each and the ratios of theirs to ours, and the cost of one update
// as the board fills (19 to 150 coins). Times are thread CPU time.
//
// Depends on plugin/CarromPlugin.h, BreakScene.h and Google Benchmark.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>

#include "bench/plugin/BreakScene.h"
#include "plugin/CarromPlugin.h"

namespace {

using breakbench::Clock;
constexpr int32_t U = 4096;

int gFinished = 0;
void onFinishTurn(int32_t) { ++gFinished; }
// A listener with something behind every callback, as the board has.
int gEvents = 0;
void on1S(const char*) { ++gEvents; }
void on1S2I(const char*, int32_t, int32_t) { ++gEvents; }
void on1S4I(const char*, int32_t, int32_t, int32_t, int32_t) { ++gEvents; }
void on1S5I(const char*, int32_t, int32_t, int32_t, int32_t, int32_t) { ++gEvents; }
void onCollide(const char*, int32_t, int32_t, const char*, int32_t) { ++gEvents; }

void registerListener() {
    PluginCarrom_setListener();
    PluginCarrom_setObserverFunction_1B("OnFinishTurn", onFinishTurn);
    for (const char* n : {"OnCoin_Destroy", "OnCoin_StartMoving", "OnCoin_CameToHalt", "OnStricker_StartedMoving",
                          "OnStricker_CameToHalt"}) {
        PluginCarrom_setObserverFunction_1S(n, on1S);
    }
    PluginCarrom_setObserverFunction_1S2I("OnPocketed", on1S2I);
    PluginCarrom_setObserverFunction_1S2I("OnWallCollision", on1S2I);
    PluginCarrom_setObserverFunction_1S4I("OnCoin_Move", on1S4I);
    PluginCarrom_setObserverFunction_1S5I("OnStricker_Move", on1S5I);
    PluginCarrom_setObserverFunction_1S2I1S1I("OnCoin_Collide", onCollide);
    PluginCarrom_setObserverFunction_1S2I1S1I("OnStricker_Collide", onCollide);
}

void applyPhysics() {
    PluginCarrom_setStrickerPenitrationDepth(2 * U);
    PluginCarrom_setCoinPenitrationDepth(U);
    PluginCarrom_setAccelerationFactor(U);
    for (int32_t s = 0; s < 2; ++s) {
        PluginCarrom_setStrickerMassx(s, 8 * U);
        PluginCarrom_setStrickerFrictionThresholdx(s, 5 * U);
        PluginCarrom_setStrickerBounceFactorx(s, 3277);
        PluginCarrom_setStrickerSaticFrictionVelocityThreshold(s, 60 * U);
        PluginCarrom_setStrickerStaticFrictionCoefficient(s, 6144);
        PluginCarrom_setStrickerKineticFrictionCoefficient(s, 4096);
        PluginCarrom_setFireMethod(s, 1, 200 * U, 1500 * U);
    }
    PluginCarrom_setCoinSaticFrictionVelocityThreshold(60 * U);
    PluginCarrom_setCoinStaticFrictionCoefficient(6144);
    PluginCarrom_setCoinKineticFrictionCoefficient(4915);
    PluginCarrom_setCoinMassx(3 * U);
    PluginCarrom_setCoinFrictionThresholdx(5 * U);
    PluginCarrom_setCoinBounceFactorx(3482);
    PluginCarrom_setSolverFlag(CARROM_FLAG_FIRE_VELOCITY_CHANGE_METHOD | CARROM_FLAG_SWITCH_FRICTION_COEFF_IMMEDIATE);
}

enum class Board { Break19, Break37, Obstacles, Lattice };

// Coins on a square lattice 29 units apart (1 unit of gap), above the bottom bar: a board of any size up to 156.
void layLattice(int coins) {
    PluginCarrom_clearAllCoins();
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(coins))));
    for (int k = 0; k < coins; ++k) {
        const double x = (k % side - (side - 1) / 2.0) * 29.0;
        const double y = -130.0 + (k / side) * 29.0;
        PluginCarrom_addCoinToBoardWithPosx(k, static_cast<int32_t>(x * U), static_cast<int32_t>(y * U));
    }
}

// A board ready for the bottom seat's shot: formation (or a lattice of `coins`), physics, the striker on its bar.
void prepare(Board board, int coins = 0) {
    PluginCarrom_forceReset();
    registerListener();
    const int64_t formation = board == Board::Break37 ? (int64_t{1} << 37) - 1 : 0x7FFFF;
    PluginCarrom_init(0, 2, 540, 540, formation);
    applyPhysics();
    if (board == Board::Lattice) layLattice(coins);
    if (board == Board::Obstacles) {
        // Thirty obstacle coins on two rings around the formation and ten walls across the corners and sides.
        for (int k = 0; k < 30; ++k) {
            const double a = (k * 12.0 + (k % 2) * 6.0) * M_PI / 180.0;
            const double r = k % 2 ? 205.0 : 150.0;
            PluginCarrom_addObstacleCoinToBoardWithPosx(100 + k, 4096 + 800, static_cast<int32_t>(std::cos(a) * r * U),
                                                        static_cast<int32_t>(std::sin(a) * r * U), 9 * U);
        }
        for (int k = 0; k < 10; ++k) {
            const double a = (k * 36.0 + 18.0) * M_PI / 180.0;
            const double r0 = 110.0, r1 = 125.0;
            const double t = a + M_PI / 2;
            PluginCarrom_reInitLineObstacleWithIndexx(200 + k, -1,
                                                      static_cast<int32_t>((std::cos(a) * r0 + std::cos(t) * 12) * U),
                                                      static_cast<int32_t>((std::sin(a) * r0 + std::sin(t) * 12) * U),
                                                      static_cast<int32_t>((std::cos(a) * r1 - std::cos(t) * 12) * U),
                                                      static_cast<int32_t>((std::sin(a) * r1 - std::sin(t) * 12) * U));
        }
    }
    PluginCarrom_tryTurnForPlayer(0, 1);
    while (PluginCarrom_getBoardState() == 2) PluginCarrom_update();
}

struct ShotResult {
    double micros = 0;
    int updates = 0;
    int64_t checksum = 0;
};

ShotResult shoot(int64_t shot) {
    double vx, vy;
    breakbench::shotVelocity(shot, vx, vy);
    gFinished = 0;
    ShotResult r;
    const auto t0 = Clock::now();
    PluginCarrom_remoteFirex(0, 0, -178 * U, static_cast<int32_t>(vx * U), static_cast<int32_t>(vy * U));
    while (gFinished == 0 && r.updates < 5000) {
        PluginCarrom_update();
        ++r.updates;
    }
    r.micros = breakbench::microsSince(t0);
    r.checksum = PluginCarrom_getCurrentCheckSum();
    return r;
}

void runOurs(benchmark::State& state, Board board) {
    double updates = 0;
    int64_t shots = 0;
    std::map<int64_t, int64_t> checksums;  // every shot of the fan must land on the same board each time
    for (auto _ : state) {
        prepare(board);
        const ShotResult r = shoot(shots);
        state.SetIterationTime(r.micros * 1e-6);
        auto [it, fresh] = checksums.emplace(shots % breakbench::kFan, r.checksum);
        if (!fresh && it->second != r.checksum) state.SkipWithError("a repeated shot gave another board");
        updates += r.updates;
        ++shots;
    }
    state.counters["updates_per_shot"] = updates / static_cast<double>(shots);
}

void BM_Ours_Break19(benchmark::State& state) { runOurs(state, Board::Break19); }
void BM_Ours_Break37(benchmark::State& state) { runOurs(state, Board::Break37); }
void BM_Ours_Obstacles30Walls10(benchmark::State& state) { runOurs(state, Board::Obstacles); }
BENCHMARK(BM_Ours_Break19)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ours_Break37)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ours_Obstacles30Walls10)->UseManualTime()->Unit(benchmark::kMicrosecond);

std::vector<breakbench::Disc> gDiscs;

}  // namespace

namespace breakbench {

std::vector<Disc> breakDiscs(int64_t formation) {
    PluginCarrom_forceReset();
    PluginCarrom_setListener();
    PluginCarrom_init(0, 2, 540, 540, formation);
    return boardDiscs();
}

std::vector<Disc> boardDiscs() {
    int32_t* info = PluginCarrom_getCoinInfoArray();
    std::vector<Disc> discs;
    for (int32_t k = 0; k < info[0]; ++k) {
        discs.push_back({info[2 + 3 * k] / 4096.0, info[3 + 3 * k] / 4096.0, 14.0, 3.0, 0.85, false});
    }
    PluginCarrom_releaseIntArray(info);
    discs.push_back({0.0, -178.0, 19.0, 8.0, 0.8, true});
    return discs;
}

}  // namespace breakbench

namespace {

template <typename Run>
void runPeer(benchmark::State& state, Run run) {
    if (gDiscs.empty()) gDiscs = breakbench::breakDiscs(0x7FFFF);
    double steps = 0;
    int64_t shots = 0;
    for (auto _ : state) {
        const breakbench::PeerResult r = run(gDiscs, shots);
        state.SetIterationTime(r.micros * 1e-6);
        steps += r.steps;
        ++shots;
    }
    state.counters["steps_per_shot"] = steps / static_cast<double>(shots);
}

#ifdef BENCH_HAVE_BOX2D
void BM_Peer_Box2D_Break19(benchmark::State& state) { runPeer(state, breakbench::runBox2D); }
BENCHMARK(BM_Peer_Box2D_Break19)->UseManualTime()->Unit(benchmark::kMicrosecond);
#endif
#ifdef BENCH_HAVE_CHIPMUNK
void BM_Peer_Chipmunk_Break19(benchmark::State& state) { runPeer(state, breakbench::runChipmunk); }
BENCHMARK(BM_Peer_Chipmunk_Break19)->UseManualTime()->Unit(benchmark::kMicrosecond);
#endif

// The same shots of the fan in all three engines within one iteration. Counters: CPU microseconds per simulated
// second of each engine, and the peers' over ours (above 1: ours is cheaper); the discs the peers lost through
// their cushions (0: the walls held).
void compareBreak(benchmark::State& state, Board board) {
    const std::vector<breakbench::Disc> discs =
        breakbench::breakDiscs(board == Board::Break37 ? (int64_t{1} << 37) - 1 : 0x7FFFF);
    double ours = 0, box2d = 0, chipmunk = 0;
    double oursSim = 0, box2dSim = 0, chipmunkSim = 0;  // simulated seconds
    int escaped = 0;
    int64_t shots = 0;
    for (auto _ : state) {
        prepare(board);
        const ShotResult r = shoot(shots);
        ours += r.micros;
        oursSim += r.updates / 60.0;
        breakbench::PeerResult p = breakbench::runBox2D(discs, shots);
        box2d += p.micros;
        box2dSim += p.steps * breakbench::kStep;
        escaped += p.escaped;
        p = breakbench::runChipmunk(discs, shots);
        chipmunk += p.micros;
        chipmunkSim += p.steps * breakbench::kStep;
        escaped += p.escaped;
        state.SetIterationTime(r.micros * 1e-6);
        ++shots;
    }
    const double oursRate = ours / oursSim;
    state.counters["ours_us_per_sim_s"] = oursRate;
    state.counters["sim_s_per_shot"] = oursSim / static_cast<double>(shots);
#ifdef BENCH_HAVE_BOX2D
    state.counters["box2d_us_per_sim_s"] = box2d / box2dSim;
    state.counters["box2d_over_ours"] = box2d / box2dSim / oursRate;
#endif
#ifdef BENCH_HAVE_CHIPMUNK
    state.counters["chipmunk_us_per_sim_s"] = chipmunk / chipmunkSim;
    state.counters["chipmunk_over_ours"] = chipmunk / chipmunkSim / oursRate;
#endif
    state.counters["peer_discs_lost"] = escaped;
}
void BM_Compare_Break19(benchmark::State& state) { compareBreak(state, Board::Break19); }
void BM_Compare_Break37(benchmark::State& state) { compareBreak(state, Board::Break37); }
BENCHMARK(BM_Compare_Break19)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(210);
BENCHMARK(BM_Compare_Break37)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(105);

// One update's CPU cost as the board fills: a break into a lattice of N coins, timed from the fire to the turn
// end and divided by the updates it took. Counters: microseconds per update, and coins moving per update.
void BM_Ours_CostPerUpdate(benchmark::State& state) {
    const int coins = static_cast<int>(state.range(0));
    double micros = 0, updates = 0;
    int64_t shots = 0;
    for (auto _ : state) {
        if (coins == 19 || coins == 37) {
            prepare(coins == 19 ? Board::Break19 : Board::Break37);
        } else {
            prepare(Board::Lattice, coins);
        }
        const ShotResult r = shoot(shots);
        state.SetIterationTime(r.micros * 1e-6);
        micros += r.micros;
        updates += r.updates;
        ++shots;
    }
    state.counters["us_per_update"] = micros / updates;
    state.counters["updates_per_shot"] = updates / static_cast<double>(shots);
}
BENCHMARK(BM_Ours_CostPerUpdate)
    ->Arg(19)
    ->Arg(37)
    ->Arg(60)
    ->Arg(100)
    ->Arg(150)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(63);

// The bot's worst turn start: about 9 coins x 4 pockets x 42 sweeps.
void BM_Ours_BotRaySweeps(benchmark::State& state) {
    prepare(Board::Break19);
    int hits = 0;
    for (auto _ : state) {
        for (int k = 0; k < 9 * 4 * 42; ++k) {
            const int32_t x = (k % 41 - 20) * 8 * U;
            hits += PluginCarrom_checkRayCollision(22 * U, x, -178 * U, (k % 9 - 4) * 30 * U, 240 * U) >= 0;
        }
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_Ours_BotRaySweeps)->Unit(benchmark::kMicrosecond);

}  // namespace
