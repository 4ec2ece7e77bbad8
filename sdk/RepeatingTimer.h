// A repeating timer on the engine's clock: once started it fires every period, the first time one
// period after the start, until stopped (started without a running engine it counts as running
// and fires nothing). Each tick runs on the main thread (in the frame drain that
// finds the deadline passed) or, for work that may block, as a job of the engine's worker pool. A
// deadline the clock has already passed by more than a period is not fired twice: missed ticks
// are skipped, so a frame that jumps far ahead fires once. Without a running engine nothing fires.
// Because the ticks follow the engine clock, tests drive them with the manual clock and never sleep.
// Depends on engine/Engine.h and engine/CancellationToken.h.
//
// Thread safety: Start, Stop and running may be called from any thread. A tick already handed to
// the worker pool still runs after Stop; no tick starts after it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace TW {

class RepeatingTimer {
  public:
    enum class Runs { OnMainThread, OnWorker };

    RepeatingTimer(std::chrono::nanoseconds period, Runs where, std::function<void()> tick);
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    // Running and repeating from now; nothing when already running.
    void Start();
    void Stop();
    bool running() const;
    std::chrono::nanoseconds period() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace TW
