// The engine-timer chain behind a repeating timer. See RepeatingTimer.h.
#include "sdk/RepeatingTimer.h"

#include <mutex>
#include <utility>

#include "engine/CancellationToken.h"
#include "engine/Engine.h"

namespace TW {

struct RepeatingTimer::State {
    std::mutex mutex;
    std::int64_t periodNs = 0;
    Runs where = Runs::OnMainThread;
    std::function<void()> tick;
    bool running = false;
    // Raised by every Start and Stop: a deadline armed before belongs to an older run and is dropped.
    std::uint64_t generation = 0;
    std::unique_ptr<engine::CancellationTokenSource> armed;
};

namespace {

void Arm(const std::shared_ptr<RepeatingTimer::State>& state, std::int64_t deadline);

void Fire(const std::weak_ptr<RepeatingTimer::State>& weak, std::uint64_t generation, std::int64_t deadline) {
    auto state = weak.lock();
    if (!state) return;
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return;
    std::function<void()> tick;
    RepeatingTimer::Runs where;
    {
        std::lock_guard lock(state->mutex);
        if (!state->running || state->generation != generation) return;
        std::int64_t now = engine->clock().NowNanoseconds();
        std::int64_t next = deadline + state->periodNs;
        if (next <= now) next += ((now - next) / state->periodNs + 1) * state->periodNs;
        Arm(state, next);
        tick = state->tick;
        where = state->where;
    }
    if (!tick) return;
    if (where == RepeatingTimer::Runs::OnMainThread) {
        tick();
        return;
    }
    engine->SubmitJob([tick = std::move(tick)](bool cancelled) {
        if (!cancelled) tick();
    });
}

// Under the state's lock.
void Arm(const std::shared_ptr<RepeatingTimer::State>& state, std::int64_t deadline) {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return;
    if (state->armed) state->armed->Cancel();
    state->armed = std::make_unique<engine::CancellationTokenSource>();
    std::weak_ptr<RepeatingTimer::State> weak = state;
    std::uint64_t generation = state->generation;
    engine->AddTimer(deadline, state->armed->Token(), [weak, generation, deadline](bool cancelled) {
        if (!cancelled) Fire(weak, generation, deadline);
    });
}

}  // namespace

RepeatingTimer::RepeatingTimer(std::chrono::nanoseconds period, Runs where, std::function<void()> tick)
    : state_(std::make_shared<State>()) {
    // A zero period would fire every frame; one nanosecond is the shortest the chain accepts.
    state_->periodNs = period.count() > 0 ? period.count() : 1;
    state_->where = where;
    state_->tick = std::move(tick);
}

RepeatingTimer::~RepeatingTimer() { Stop(); }

void RepeatingTimer::Start() {
    std::lock_guard lock(state_->mutex);
    if (state_->running) return;
    state_->running = true;
    ++state_->generation;
    if (engine::Engine* engine = engine::Engine::Current())
        Arm(state_, engine->clock().NowNanoseconds() + state_->periodNs);
}

void RepeatingTimer::Stop() {
    std::lock_guard lock(state_->mutex);
    state_->running = false;
    ++state_->generation;
    if (state_->armed) state_->armed->Cancel();
    state_->armed.reset();
}

bool RepeatingTimer::running() const {
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

std::chrono::nanoseconds RepeatingTimer::period() const { return std::chrono::nanoseconds(state_->periodNs); }

}  // namespace TW
