// Pacing of a `--fixed-step` run's game time while an online match waits on another process.
//
// Frames of a fixed-step run go back to back, so game time runs far ahead of wall time. That is
// what makes headless runs fast, but while the match waits on the network (the opponent's input,
// the server's next state) a turn clock or a "late" wait on game time would run out long before
// the record it waits for could arrive. While the live online match waits on the network, game
// time therefore moves no faster than wall time: each frame first waits until the wall time since
// the wait began has caught up with the game time since then. The lead game time built up before
// is kept; frames run back to back again as soon as the local client has the work (a shot in
// motion, or its own turn being set up).
// Depends on engine/Engine.h, engine/Time.h, match/Gameplay.h and match/solver/CarromPlugin.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/Engine.h"
#include "engine/Time.h"

namespace app {

// What the pacing reads of the live match each frame.
struct MatchView {
    bool online = false;   // an online match is live
    int boardState = 0;    // the solver's board state
    bool ownTurn = false;  // the logged-in player's seat has the turn
};

// Whether the match waits on another process: in an online match, unless a shot is in motion or
// the own seat sets up its shot.
bool WaitsOnNetwork(const MatchView& view);
// The live match as the pacing reads it.
MatchView LiveMatchView();

class HeadlessPacer {
  public:
    explicit HeadlessPacer(std::shared_ptr<engine::Clock> wall);
    // The wall time (nanoseconds of the wall clock) a frame at that game time may not start
    // before, or nothing when it may start now. A frame that does not wait ends the wait.
    std::optional<std::int64_t> Deadline(std::int64_t gameNanoseconds, bool waiting);
    // Deadline, then a sleep on the wall clock until it.
    void Pace(std::int64_t gameNanoseconds, bool waiting);

  private:
    std::shared_ptr<engine::Clock> wall_;
    struct Anchor {
        std::int64_t game = 0;
        std::int64_t wall = 0;
    };
    std::optional<Anchor> anchor_;  // where the running wait began
};

// Paces every frame of the engine (on a manual clock) by the live match, against the wall clock.
// Returns the frame-start hook's id.
std::uint64_t InstallHeadlessPacing(engine::Engine& engine, std::shared_ptr<engine::Clock> wall);

}  // namespace app
