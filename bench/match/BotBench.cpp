// Benchmarks of the offline bot on the laid-out game scene with the real solver:
//   - BM_BotDecision/<coins>: the bot's turn-start search on a board of 9 or 19 coins, timed as the
//     thread's CPU time; beside it, in the same run, the solver's time to play the chosen shot to
//     rest (the remote fire, then updates until the turn ends, with the board's callbacks), and the
//     share of a tenth of a 60 Hz frame that one decision takes (the target is below 1).
//   - BM_BotMatch: a headless match, the play driver on the bottom seat against the bot, frames back
//     to back at 60 Hz on the manual clock: shots, simulated seconds, wall seconds and how many
//     times faster than real time it runs (the target is at least 20).
//
// Depends on the game scene's layout (match/gameScene.h), the bot, the play driver and Google
// Benchmark.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "engine/testing/TestEngine.h"
#include "frame/ConfigManager.h"
#include "match/AIScriptor.h"
#include "match/Board.h"
#include "match/CarromPlayer.h"
#include "match/LocalOfflineBotGamePlay.h"
#include "match/gameScene.h"
#include "match/solver/CarromPlugin.h"
#include "tools/playdriver/PlayDriver.h"

namespace {

using Bot = LocalOfflineBotGamePlay;

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Placed {
    std::int32_t id, x, y;  // fixed point
};

// The game scene laid out for an offline bot match, on a quiet engine with the manual clock.
class BotScene {
  public:
    BotScene() : engine_(Options()) {
        ConfigManager::Init();
        gameScene::SetGamePlayType(Gameplay::GAMEPLAY_TYPE::OFFLINE_BOT, "default");
        gameScene::BuildLayout();
        engine_.Step();
        bot_ = dynamic_cast<Bot*>(Gameplay::GetInstance());
        board_ = bot_ ? bot_->GetBoard() : nullptr;
    }
    ~BotScene() { gameScene::ResetSelection(); }

    bool ok() const { return bot_ && board_ && AIScriptor::instance; }
    Bot& bot() { return *bot_; }
    Board& board() { return *board_; }
    engine::testing::TestEngine& engine() { return engine_; }

    std::vector<Placed> CoinsNow() const {
        const auto info = CarromPlugin::CopyCoinInfoArray();
        std::vector<Placed> coins;
        for (std::size_t i = 1; i + 2 < info.size(); i += 3) coins.push_back({info[i], info[i + 1], info[i + 2]});
        return coins;
    }

    // Puts exactly these coins on the board and gives the top seat its turn, placed on the bar
    // (which runs the bot's search once); then forgets the script that search started.
    void Arrange(const std::vector<Placed>& coins) {
        CarromPlugin::PluginCarrom_clearAllCoins();
        for (const Placed& c : coins) CarromPlugin::PluginCarrom_addCoinToBoardWithPosx(c.id, c.x, c.y);
        board_->GetCarromPlayer(CarromPlugin::PLAYER_SELF)->SetMyTurn(false);
        board_->GetCarromPlayer(CarromPlugin::PLAYER_TOP)->SetMyTurn(true);
        CarromPlugin::PluginCarrom_tryTurnForPlayer(CarromPlugin::PLAYER_TOP, 1);
        for (int k = 0; k < 600 && CarromPlugin::PluginCarrom_getBoardState() != 3; ++k) {
            CarromPlugin::PluginCarrom_update();
        }
        ForgetScript();
    }

    void ForgetScript() {
        AIScriptor* runner = AIScriptor::instance;
        runner->ForceEndExecution();
        runner->aiActions.clear();
        bot_->botState = Bot::AISTATE::HOLD_BACK;
        engine_.log().Clear();
    }

  private:
    static engine::testing::TestEngineOptions Options() {
        engine::testing::TestEngineOptions options;
        options.logToStderr = false;
        return options;
    }

    engine::testing::TestEngine engine_;
    Bot* bot_ = nullptr;
    Board* board_ = nullptr;
};

// Nine coins spread over the board (the queen, four of each colour); nineteen: the opening formation.
std::vector<Placed> Layout(BotScene& scene, int coins) {
    if (coins == 19) return scene.CoinsNow();
    const std::int32_t U = 4096;
    return {{0, 0, 0},
            {2, -90 * U, 40 * U},
            {4, 120 * U, -30 * U},
            {6, 40 * U, 110 * U},
            {8, -150 * U, -140 * U},
            {1, 60 * U, -120 * U},
            {3, -40 * U, -60 * U},
            {5, 150 * U, 90 * U},
            {7, -120 * U, 120 * U}};
}

void BM_BotDecision(benchmark::State& state) {
    BotScene scene;
    if (!scene.ok()) {
        state.SkipWithError("the game scene did not build the bot match");
        return;
    }
    const auto coins = Layout(scene, static_cast<int>(state.range(0)));
    scene.Arrange(coins);
    CarromPlayer* top = scene.board().GetCarromPlayer(CarromPlugin::PLAYER_TOP);

    double decisionSeconds = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        scene.bot().OnStateChangeToPlaceStricker(top);
        const double t1 = ThreadSeconds();
        state.SetIterationTime(t1 - t0);
        decisionSeconds += t1 - t0;
        benchmark::DoNotOptimize(scene.bot().decidedForceToShoot);
        scene.ForgetScript();
    }
    const double decision = decisionSeconds / static_cast<double>(state.iterations());

    // The chosen shot, played to rest a few times from the same layout.
    scene.bot().OnStateChangeToPlaceStricker(top);
    const engine::Vector2 at = scene.bot().decidedStrickerPosToShoot;
    const engine::Vector2 force = scene.bot().decidedForceToShoot;
    scene.ForgetScript();
    const int shots = 10;
    double shotSeconds = 0;
    double updates = 0;
    for (int i = 0; i < shots; ++i) {
        scene.Arrange(coins);
        const double t0 = ThreadSeconds();
        CarromPlugin::PluginCarrom_remoteFirex(
            CarromPlugin::PLAYER_TOP, static_cast<std::int32_t>(at.x) * 4096, static_cast<std::int32_t>(at.y) * 4096,
            static_cast<std::int32_t>(force.x) * 4096, static_cast<std::int32_t>(force.y) * 4096);
        int k = 0;
        while (k < 60 * 60 && CarromPlugin::PluginCarrom_getBoardState() == 4) {
            CarromPlugin::PluginCarrom_update();
            ++k;
        }
        shotSeconds += ThreadSeconds() - t0;
        updates += k;
        scene.ForgetScript();
    }
    const double shot = shotSeconds / shots;
    state.counters["candidates"] = static_cast<double>(scene.bot().LastCandidates().size());
    state.counters["decision_us"] = decision * 1e6;
    state.counters["shot_to_rest_us"] = shot * 1e6;
    state.counters["shot_updates"] = updates / shots;
    state.counters["decision_per_shot"] = decision / shot;
    // Below 1: a decision fits in a tenth of a 60 Hz frame.
    state.counters["of_tenth_frame"] = decision / (1.0 / 600.0);
}
BENCHMARK(BM_BotDecision)->Arg(9)->Arg(19)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BotMatch(benchmark::State& state) {
    for (auto _ : state) {
        BotScene scene;
        if (!scene.ok()) {
            state.SkipWithError("the game scene did not build the bot match");
            return;
        }
        auto& driver = engine::GameObject::Create("PlayDriver").AddComponent<playdriver::PlayDriver>();
        driver.SetSeats({CarromPlugin::PLAYER_SELF});
        // To the result, or a long match's worth of shots: two deterministic players can circle.
        const int maxShots = static_cast<int>(state.range(0));
        const int maxFrames = maxShots * 60 * 60;
        int frames = 0;
        const auto wall0 = std::chrono::steady_clock::now();
        while (!scene.bot().resultGenerated && scene.bot().turnCounter < maxShots && frames < maxFrames) {
            scene.engine().Step();
            ++frames;
            if ((frames & 1023) == 0) scene.engine().log().Clear();
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double simulated = frames / 60.0;
        state.SetIterationTime(wall);
        state.counters["result"] = scene.bot().resultGenerated ? 1 : 0;
        state.counters["shots"] = scene.bot().turnCounter;
        state.counters["simulated_s"] = simulated;
        state.counters["wall_s"] = wall;
        state.counters["x_real_time"] = wall > 0 ? simulated / wall : 0;
    }
}
BENCHMARK(BM_BotMatch)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
