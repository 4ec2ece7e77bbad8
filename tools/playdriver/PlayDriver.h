// `playdriver::PlayDriver`: plays carrom turns for chosen seats the way a person would, so headless
// runs and tests can play whole matches through the real touch path. Not game code.
//
// Each frame it looks at the board through the solver's queries (board state, the turn striker's
// position, the coin-info array, the bar margins, the striker's overlap test) and the board's pockets.
// When a seat it plays has the turn and the striker waits to be placed, it picks a shot: a coin of the
// seat's colour that can be driven into a pocket, else the queen, else an opponent's coin, straight or off
// one cushion, never a coin whose pocketing fouls (the opponent's last coin, or the seat's own last coin
// while the queen stands); when no coin has a way to a pocket it touches a coin it may pocket softly, on a
// free line when there is one, so a turn always ends and fouls nothing on purpose. Same board, same shot. It then plays
// the shot as screen touches injected into engine::Input, which the board reads like any finger:
//   - "strip": a touch on the slider strip under the seat's bar, slid sideways by the distance the striker
//     must travel along the bar, then lifted;
//   - "pull": a touch on the striker, dragged back away from the target by the length that gives the
//     chosen power, then lifted beyond the power circle, which fires.
// Points are worked out in the turn seat's frame (bar at y = -178, strip at y = -327), turned into the
// board's frame, then into the local seat's touch frame (the inverse of the board's rotation by the SELF
// panel's play order) and through the board rectangle and the main camera onto the screen.
// With a rest set, the finger stays still for that long (game time) after the strip's slide before the
// pull starts, and at the pull's release point before it lifts and fires: a person places, then aims,
// then fires, and an online peer replaying each input's easing has caught up by the time the fire comes.
// A gesture the solver did not take (a popup swallowed it, the striker ended up on a coin) is played
// again with the next plan; after three misses the driver falls back to the plain shot.
//
// Use: add the component to an object and Attach it to a board with the seats it plays, or give it
// seats only: without an attached board it follows the live match's board (Gameplay::GetInstance()),
// so one driver kept across scene loads plays every match.
// Depends on match/Board.h, match/CarromPlayer.h, match/Gameplay.h, match/solver/CarromPlugin.h and the
// engine's input, camera and rectangles.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

class Board;

namespace playdriver {

// A point or direction in board units (doubles: planning only; touches are whole units).
struct Vec {
    double x = 0;
    double y = 0;
};

// One planned turn, in the turn seat's frame.
struct Shot {
    int coin = -1;            // target coin id; -1 for a plain shot with no target
    int pocket = -1;          // pocket index the coin is driven at; -1 when none
    double barX = 0;          // where the striker stands on the bar
    Vec direction{0, 1};      // unit direction of the shot
    double powerScale = 2.0;  // 1 < scale <= 2; the solver's power circle is scale 1
    int tier = 0;             // 0 own colour, 1 the queen, 2 an opponent's coin, 3 the soft fallback
    double cutDegrees = 0;    // angle between the striker's line and the coin's line to the pocket
    int cushion = -1;         // the cushion the striker comes off on the way: 0 left, 1 right, 2 far; -1 none
};

// A coin on the board as the seat on turn sees it.
struct Target {
    int id = -1;
    Vec at;        // seat frame
    int tier = 0;  // as Shot::tier, or kForbidden
};
// The tier of a coin whose pocketing is a foul for the seat on turn, or hands the opponent the match.
inline constexpr int kForbidden = -1;

class PlayDriver : public engine::Component {
  public:
    // The finger the driver's touches use (apart from the mouse's finger 0).
    static constexpr int kFinger = 9;
    // Frames a played gesture may take to show in the board state before it counts as missed.
    static constexpr int kSettleFrames = 12;
    // Misses in one turn before the plain fallback shot is played.
    static constexpr int kMissesBeforeFallback = 3;

    // Plays these seats (CarromPlugin::PLAYER_SELF 0, PLAYER_TOP 1, LEFT 2, RIGHT 3) on this board.
    void Attach(Board& board, std::vector<std::int32_t> seats);
    // Plays these seats on the live match's board, whichever it is (see the file comment).
    void SetSeats(std::vector<std::int32_t> seats);
    void Detach();
    // Game seconds the finger rests before the pull and before the fire; 0 (the default) plays each
    // gesture straight on (see the file comment).
    void SetRest(double seconds) { rest_ = seconds > 0 ? seconds : 0; }
    double rest() const { return rest_; }
    const std::vector<std::int32_t>& seats() const { return seats_; }

    // After the board's and the match's per-frame steps, so it sees the frame's outcome.
    int ExecutionOrder() const override { return 1000; }
    void Update() override { Step(); }
    // One frame of the driver (Update calls it; a caller without the engine's hooks may too).
    void Step();

    // Shots the solver fired from the driver's gestures.
    int shotsPlayed() const { return shotsPlayed_; }
    // Shots played as the plain fallback.
    int fallbackShots() const { return fallbackShots_; }
    // Gestures that did not lead to a shot and were played again.
    int missedGestures() const { return missedGestures_; }
    // The plan of the last shot started, if any.
    const std::optional<Shot>& lastShot() const { return lastShot_; }
    // The seat of the last shot started.
    std::int32_t lastSeat() const { return lastSeat_; }

    // The screen point (pixels) whose touch reaches the solver as this whole-unit point of the board's
    // frame, through the board's rectangle, the main camera and the SELF panel's play order. Board units are
    // centred within the unit so that the board's truncation toward zero gives back the same whole unit.
    static engine::Vector2 ScreenPointOfBoardPoint(const Board& board, Vec boardPoint);
    // The quarter turns from the seat frame to the board frame for a striker standing on its bar at this
    // board-frame point (the bar lies at y = -178 in the seat frame); -1 when the point is on no bar.
    static int QuartersOfBarPoint(Vec boardPoint);
    static Vec Rotate(Vec v, int quarters);
    // The coins on the board for this seat on turn, in its frame (quarter turns from the board's), each with
    // what pocketing it would mean under the classic rules.
    static std::vector<Target> Targets(Board& board, std::int32_t seat, int quarters);

  private:
    enum class Phase { Idle, Strip, Pull, Settle };
    // True once the finger has rested rest_ game seconds since the first call after the queued touches
    // ran out.
    bool Rested();

    // Back to Idle; a finger left resting is lifted.
    void Reset();
    Board* CurrentBoard() const;
    // The seat the driver plays that has the turn, with the striker waiting to be placed; -1 otherwise.
    std::int32_t SeatToPlay(Board& board) const;
    std::optional<Shot> Plan(Board& board, std::int32_t seat, int quarters) const;
    Shot Fallback(Board& board, std::int32_t seat, int quarters) const;
    // The striker's position in the seat frame, read from the solver.
    static std::optional<Vec> StrikerInSeat(std::int32_t seat, int quarters);
    bool StrikerOverlaps(std::int32_t seat, int quarters, Vec seatPoint) const;
    void QueueStrip(Board& board, int quarters, Vec striker, double toX);
    void QueuePull(Board& board, int quarters, Vec striker, const Shot& shot);
    // Touches at whole seat-frame units, one event per frame; the last one lifts the finger unless lift
    // is false.
    void Queue(Board& board, int quarters, const std::vector<Vec>& seatPoints, bool lift = true);

    engine::Ref<Board> attached_;
    bool followLiveMatch_ = false;
    std::vector<std::int32_t> seats_;
    Phase phase_ = Phase::Idle;
    std::int32_t seat_ = -1;
    int quarters_ = 0;
    int misses_ = 0;
    int settleFrames_ = 0;
    double rest_ = 0;
    std::optional<double> restSince_;
    // Where the pull's finger lifts, screen pixels, while it rests before firing.
    std::optional<engine::Vector2> release_;
    std::optional<Shot> plan_;
    std::optional<Shot> lastShot_;
    std::int32_t lastSeat_ = -1;
    std::vector<Shot> tried_;
    int shotsPlayed_ = 0;
    int fallbackShots_ = 0;
    int missedGestures_ = 0;
};

}  // namespace playdriver
