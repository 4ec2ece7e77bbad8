// Pacing of a `--fixed-step` run's game time while an online match waits on another process.
//
// Frames of a fixed-step run go back to back, so game time runs far ahead of wall time. That is
// what makes headless runs fast, but while the match waits on the network (the opponent's input,
// the server's next state) a turn clock or a "late" wait on game time would run out long before
// the record it waits for could arrive. While the live online match waits on the network, game
// time therefore moves no faster than wall time: each frame first waits until the wall time since
// the wait began has caught up with the game time since then. The lead game time built up before
// is kept; frames run back to back again as soon as the local client has the work (a shot in
// motion, its own turn being set up, or the other player's inputs still being replayed).
// A record that reaches the main thread during a wait lets the next frame start at once, as long
// as that frame's game time leads the wall time of the wait by no more than a few frames: a clock
// sees at most that much more game time than in real time, where the record would be taken within
// a frame of its arrival, while the record is handled without waiting for the frame's wall time.
// Depends on engine/Engine.h, engine/Time.h, match/Gameplay.h, online/OnlineGamePlay.h,
// match/solver/CarromPlugin.h and sdk/TWSDK.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/Engine.h"
#include "engine/Time.h"

namespace app {

// What the pacing reads of the live match each frame.
struct MatchView {
    bool online = false;     // an online match is live
    int boardState = 0;      // the solver's board state
    bool ownTurn = false;    // the logged-in player's seat has the turn
    bool replaying = false;  // another player's inputs are queued or being replayed
};

// Whether the match waits on another process: in an online match, unless a shot is in motion, the
// own seat sets up its shot, or received inputs are still being replayed.
bool WaitsOnNetwork(const MatchView& view);
// The live match as the pacing reads it.
MatchView LiveMatchView();

// When a waiting frame may start, in nanoseconds of the wall clock.
struct FrameDue {
    std::int64_t at = 0;        // with nothing received, not before this
    std::int64_t onRecord = 0;  // with a record waiting for the main thread, from this on
};

class HeadlessPacer {
  public:
    // recordWaiting: whether a received record waits for the main thread (nothing when unset).
    explicit HeadlessPacer(std::shared_ptr<engine::Clock> wall, std::function<bool()> recordWaiting = {});
    // When a frame at that game time may start, or nothing when it may start now. A frame that
    // does not wait ends the wait.
    std::optional<FrameDue> Deadline(std::int64_t gameNanoseconds, bool waiting);
    // Deadline, then a sleep on the wall clock until it; a record that comes in during the sleep
    // ends it from `onRecord` on.
    void Pace(std::int64_t gameNanoseconds, bool waiting);

  private:
    std::shared_ptr<engine::Clock> wall_;
    std::function<bool()> recordWaiting_;
    struct Anchor {
        std::int64_t game = 0;
        std::int64_t wall = 0;
    };
    std::optional<Anchor> anchor_;  // where the running wait began
    std::int64_t lastGame_ = 0;     // the game time of the frame before
};

// Paces every frame of the engine (on a manual clock) by the live match, against the wall clock.
// Returns the frame-start hook's id.
std::uint64_t InstallHeadlessPacing(engine::Engine& engine, std::shared_ptr<engine::Clock> wall);

}  // namespace app
