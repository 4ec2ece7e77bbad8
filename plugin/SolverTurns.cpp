// Turns, striker placement, touch gestures, replayed input and firing. Depends on Solver.h.
//
// Gesture geometry is worked out in the controlling seat's frame (its bar at y = -178, the slider strip at
// y = -327): a touch that begins on the strip slides the striker along the bar; a touch anywhere else grabs it
// to aim, and the pull away from the anchor sets direction and power. Letting go beyond the power circle
// (58.65 units, power scale 1) fires; anything less cancels.
#include <algorithm>
#include <cmath>

#include "plugin/Solver.h"

namespace carrom {

namespace {

constexpr i64 kHardSpeedCap = 10000 * kPos;  // no body ever moves faster (units per second)
// A pull must be longer than two units before TouchMove announces an aim, so a tap or a slightly
// shaky finger raises no aim events.
constexpr i64 kAimDeadZone = 2 * kPos;
// Power circle radius 58.65 units = 5865 / 100; the scale is Q12 (4096 = the circle's edge).
constexpr i64 kPowerCircleNum = 5865;
constexpr i64 kPowerCircleDen = 100;
// Bounds raw touch coordinates before they are multiplied by kPos, so an extreme input cannot blow
// up the products computed later.
constexpr i64 kTouchLimitUnits = 4096;

Event evName(Cb cb, const char* name) {
    Event e;
    e.cb = cb;
    e.s1 = name;
    return e;
}

// The squares are summed in 128 bits because the square of an internal coordinate can outgrow 64
// bits for far-off points.
i64 length(Vec v) {
    return static_cast<i64>(isqrt(static_cast<u128>(static_cast<i128>(v.x) * v.x + static_cast<i128>(v.y) * v.y)));
}

// Q12 power scale of a pull of length d (internal units), clamped to 0..2.
i64 powerScale(i64 d) {
    // Multiplies before dividing to keep the fraction. A pull of 58.65 units gives 58.65 * 4096 *
    // 100 / 5865 = 4096, exactly the edge. The division truncates, so a pull a hair beyond the
    // edge can still read 4096, which the callers' "greater than kOne" test treats as no shot.
    const i64 scale = static_cast<i64>(static_cast<i128>(d) * kOne * kPowerCircleDen / (kPowerCircleNum * kPos));
    return std::clamp<i64>(scale, 0, 2 * kOne);
}

// OnStricker_Aim for a pull (board frame) of length d. Display values only: the shot itself is computed in
// integers elsewhere.
Event aimEvent(const char* name, Vec boardPull, i64 d) {
    Event e;
    e.cb = Cb::OnStricker_Aim;
    e.s1 = name;
    // Measured from the board's +y axis, with positive angles towards -x: a pull along +y reads 0,
    // one along +x reads -90. The negated x makes a zero x into -0.0, which is where the -0 and
    // -180 results handled below come from.
    double angle = std::atan2(-static_cast<double>(boardPull.x), static_cast<double>(boardPull.y)) * 180.0 /
                   3.14159265358979323846;
    // A straight pull reads 0 or 180, never -0 or -180.
    if (angle <= -180.0) angle += 360.0;
    // Adding positive zero turns -0.0 into 0.0 and leaves other angles as they are.
    e.f[0] = static_cast<float>(angle + 0.0);
    e.f[1] = static_cast<float>(static_cast<double>(powerScale(d)) / kOne);
    // The shown distance stops at 117.3 units, twice the circle's radius, which is also where
    // powerScale reaches its ceiling of 2.
    e.f[2] = static_cast<float>(std::min(static_cast<double>(d) / kPos, 117.3));
    return e;
}

Vec touchPoint(i32 x, i32 y, int playOrder) {
    const i64 tx = std::clamp<i64>(x, -kTouchLimitUnits, kTouchLimitUnits) * kPos;
    const i64 ty = std::clamp<i64>(y, -kTouchLimitUnits, kTouchLimitUnits) * kPos;
    return touchToBoard(tx, ty, playOrder);
}

}  // namespace

// ---- Seats --------------------------------------------------------------------------------------------------

int Solver::Quarters(i32 seat) const {
    return quartersForPlayOrder(playOrderOfSeat(seat, playOrder_, seatCount_), seatCount_);
}

Vec Solver::BarPoint(i32 seat, i64 seatX) const { return SeatToBoard(seat, {seatX, kBarY}); }

// Keeps just the seat-frame x of the point and drops its distance from the bar: a point at y =
// -100 comes back at y = -178 with the same x, limited to the bar's margins.
Vec Solver::ClampToBar(i32 seat, Vec boardPoint) const {
    const Vec q = BoardToSeat(seat, boardPoint);
    return BarPoint(seat, std::clamp(q.x, -kBarMargin, kBarMargin));
}

// Returns string literals, so the pointer stays valid for the life of the program. A seat out of
// range gives an empty string, not null.
const char* Solver::StrikerName(i32 seat) {
    static const char* const kNames[kSeats] = {"P", "O", "O2", "O3"};
    return seat >= 0 && seat < kSeats ? kNames[seat] : "";
}

// Converts one component of a shot, or a whole power value, to internal speed. The seat indexes
// seatParams_ unchecked, so callers validate it first. The clamp works per component, which is why
// Fire also passes the cap to RefreshSpeed once both components are set.
i64 Solver::FireToVelocity(i32 seat, i64 f) const {
    const StrikerParams& p = seatParams_[seat];
    i64 v = 0;
    if (p.fireMethod == 1) {
        v = f * kBoundaryToInternal;
    } else {
        // A force acting for one 1/60 s frame: v = F * (1/60) / m.
        const i64 m = p.mass > 0 ? p.mass : kOne;
        // The division comes before the unit conversion, so the speed is a whole number of
        // boundary units. With mass 1 (4096), f = 6000 gives 6000 * 4096 / (60 * 4096) = 100, and
        // f = 59 gives 0.
        v = f * kOne / (60 * m) * kBoundaryToInternal;
    }
    return std::clamp(v, -kHardSpeedCap, kHardSpeedCap);
}

// A negative maxPower counts as zero, so the result can serve as a speed limit.
i64 Solver::TopShotSpeed(i32 seat) const {
    return std::clamp<i64>(FireToVelocity(seat, std::max<i32>(seatParams_[seat].maxPower, 0)), 0, kHardSpeedCap);
}

Material Solver::StrikerMaterial(i32 seat) const {
    const StrikerParams& p = seatParams_[seat];
    Material m;
    // A missing or negative mass becomes 1, since the mass must stay positive. The upper bound is
    // 4096 in Q12.
    m.mass = p.mass > 0 ? std::min<i64>(p.mass, i64{1} << 24) : kOne;
    m.bounce = std::clamp<i64>(p.bounce, 0, 4 * kOne);
    // Each parameter is clamped before it is multiplied, so odd settings can give neither a
    // negative threshold nor an overflowing product.
    m.restSpeed = std::clamp<i64>(p.frictionThreshold, 0, kHardSpeedCap / 16) * kBoundaryToInternal;
    m.staticThreshold = std::clamp<i64>(p.staticVelocityThreshold, 0, kHardSpeedCap / 16) * kBoundaryToInternal;
    m.decelStatic = std::clamp<i64>(p.staticCoefficient, 0, 16 * kOne) * 600 * kBoundaryToInternal;
    m.decelKinetic = std::clamp<i64>(p.kineticCoefficient, 0, 16 * kOne) * 600 * kBoundaryToInternal;
    m.maxSpeed = TopShotSpeed(seat);
    // A replayed shot may be stronger than the seat's maxPower. Fire records its launch speed in
    // shotCap_, and raising the limit here keeps the material from cutting that shot down to the
    // ordinary top speed.
    if (seat == turnSeat_) m.maxSpeed = std::max(m.maxSpeed, shotCap_);
    return m;
}

Material Solver::CoinMaterial() const {
    const CoinParams& p = coinParams_;
    Material m;
    m.mass = p.mass > 0 ? std::min<i64>(p.mass, i64{1} << 24) : kOne;
    m.bounce = std::clamp<i64>(p.bounce, 0, 4 * kOne);
    m.restSpeed = std::clamp<i64>(p.frictionThreshold, 0, kHardSpeedCap / 16) * kBoundaryToInternal;
    m.staticThreshold = std::clamp<i64>(p.staticVelocityThreshold, 0, kHardSpeedCap / 16) * kBoundaryToInternal;
    m.decelStatic = std::clamp<i64>(p.staticCoefficient, 0, 16 * kOne) * 600 * kBoundaryToInternal;
    m.decelKinetic = std::clamp<i64>(p.kineticCoefficient, 0, 16 * kOne) * 600 * kBoundaryToInternal;
    // A maxVelocity of zero or less means no limit of its own, leaving just the hard cap. Widening
    // to 64 bits first keeps the conversion from overflowing.
    m.maxSpeed =
        p.maxVelocity > 0 ? std::min<i64>(i64{p.maxVelocity} * kBoundaryToInternal, kHardSpeedCap) : kHardSpeedCap;
    return m;
}

void Solver::SetPlayerPlayOrder(i32 order) {
    // An order outside 1 to 4 is logged and the previous one stays in force.
    if (order < 1 || order > 4) {
        Log(Cat("play order ", order, " ignored"));
        return;
    }
    playOrder_ = order;
}

// ---- Strikers on the board ----------------------------------------------------------------------------------

void Solver::ParkStriker(i32 seat) {
    // A parked striker has no body on the board at all. Parking one that is already gone does
    // nothing, so callers can loop over the seats without checking.
    if (const Body* s = FindStriker(seat)) EraseBody(s);
}

// Reuses the seat's striker if it is on the board, otherwise inserts one, and leaves it at rest.
// The radius is read again each time. The position is taken as given: there is no clamp to the
// bar, no overlap test and no event, so those are up to the caller.
Body& Solver::PlaceStrikerOnBoard(i32 seat, Vec position) {
    Body* s = FindStriker(seat);
    if (s == nullptr) {
        Body b;
        b.kind = Kind::Striker;
        b.id = seat;
        b.name = StrikerName(seat);
        s = &InsertBody(std::move(b));
    }
    s->r = StrikerRadius(seat);
    s->x = position.x;
    s->y = position.y;
    s->vx = s->vy = s->speed = s->ux = s->uy = 0;
    s->moving = false;
    return *s;
}

bool Solver::StrikerOverlapsCoin(const Body& striker) const {
    for (const Body& b : bodies_) {
        if (b.kind == Kind::Striker) continue;
        const i64 dx = b.x - striker.x, dy = b.y - striker.y, reach = b.r + striker.r;
        // Comparing squares avoids a root. The test is strict, so bodies that just touch do not
        // overlap: radii 10 and 15 at distance 25 give 625 < 625, which is false.
        if (dx * dx + dy * dy < reach * reach) return true;
    }
    return false;
}

// Raises an event just when the state differs from the one last reported, so dragging across a
// coin gives one event with 1 on entry and one with 0 on leaving. Code that starts a fresh
// placement must reset overlapReported_ to false, or the first change could be missed.
void Solver::ReportOverlap(Batch& batch, const Body& striker) {
    const bool overlap = StrikerOverlapsCoin(striker);
    if (overlap == overlapReported_) return;
    overlapReported_ = overlap;
    Event e = evName(Cb::OnStricker_OverlapWithCoinStateChange, striker.name);
    e.i[0] = overlap ? 1 : 0;
    batch.push_back(std::move(e));
}

// Moves the striker without limiting it, so callers pass a point already on the bar. With
// reportMove false the move event is left out, but overlap is still checked, because the striker
// may have landed on a coin.
void Solver::MoveTurnStriker(Batch& batch, Vec position, bool reportMove) {
    Body* s = FindStriker(turnSeat_);
    if (s == nullptr) return;
    s->x = position.x;
    s->y = position.y;
    if (reportMove) {
        Event e = evName(Cb::OnStricker_Move, s->name);
        e.i[0] = toBoundary(s->x);
        e.i[1] = toBoundary(s->y);
        // A dragged striker has no speed of its own, so this slot is 0; Glide fills the same slot
        // with its travel speed and the last one with its progress.
        e.i[2] = 0;
        e.i[3] = toBoundary(TopShotSpeed(turnSeat_));
        e.i[4] = 0;
        batch.push_back(std::move(e));
    }
    ReportOverlap(batch, *s);
}

// ---- Turns --------------------------------------------------------------------------------------------------

void Solver::TryTurnForPlayer(i32 seat, bool force) {
    if (!SeatValid(seat)) {
        Log(Cat("turn for seat ", seat, " ignored: the board has ", seatCount_, " seats"));
        return;
    }
    // A glide counts as busy throughout, a shot just while something moves. During placement a new
    // turn is accepted without force.
    const bool busy = state_ == BOARD_PLAYER_STRIKER_TO_BOARD_PIT || (state_ == BOARD_PLAYER_FIRE && AnythingMoving());
    if (!force && busy) {
        Log("turn refused while a shot or a glide is running");
        return;
    }
    Batch batch = TakeBatch();
    gesture_ = Gesture{};
    // Must come before parking: once the striker's body is erased, its halt could no longer be
    // raised.
    if (state_ == BOARD_PLAYER_FIRE) StopAllMotion(batch, true);
    for (int s = 0; s < kSeats; ++s) ParkStriker(s);
    turnSeat_ = seat;
    glideStep_ = 0;
    // Clearing both flags lets the new striker report its first overlap and its first replayed
    // move afresh.
    overlapReported_ = false;
    remoteMoved_ = false;
    shotVector_[seat] = {0, 0};
    state_ = BOARD_PLAYER_STRIKER_TO_BOARD_PIT;
    const Vec bar = BarPoint(seat, 0);
    Event e = evName(Cb::OnStrickerToBoardPit, "ST");
    e.s2 = StrikerName(seat);
    e.i[0] = toBoundary(bar.x);
    e.i[1] = toBoundary(bar.y);
    batch.push_back(std::move(e));
    Flush(batch);
}

void Solver::Glide(Batch& batch) {
    const i32 seat = turnSeat_;
    if (!SeatValid(seat)) return;
    // Positions are computed from the fixed end points and the step count, not from the previous
    // position, so rounding does not build up and the last step lands exactly on the bar's centre.
    glideStep_ = std::min(glideStep_ + 1, kGlideUpdates);
    const Vec from = HolderPosition(seat);
    const Vec to = BarPoint(seat, 0);
    const Vec at{from.x + (to.x - from.x) * glideStep_ / kGlideUpdates,
                 from.y + (to.y - from.y) * glideStep_ / kGlideUpdates};
    const char* name = StrikerName(seat);
    Event move = evName(Cb::OnStricker_Move, name);
    move.i[0] = toBoundary(at.x);
    move.i[1] = toBoundary(at.y);
    // Path length divided by the glide's duration at 60 updates per second. For instance, 100
    // units over 30 updates would read 200 units per second.
    move.i[2] = toBoundary(length({to.x - from.x, to.y - from.y}) * 60 / kGlideUpdates);
    move.i[3] = toBoundary(TopShotSpeed(seat));
    move.i[4] = static_cast<i32>(i64{glideStep_} * kOne / kGlideUpdates);
    batch.push_back(std::move(move));
    if (glideStep_ < kGlideUpdates) return;

    // The striker becomes a body just now; during the glide it existed in events alone and could
    // not overlap coins. The state change that follows is what lets touches and replayed input
    // through.
    const Body& s = PlaceStrikerOnBoard(seat, to);
    state_ = BOARD_PLAYER_PLACE_STRICKER;
    overlapReported_ = false;
    ReportOverlap(batch, s);
    batch.push_back(evName(Cb::OnStricker_StateChangeTo_PlaceStricker, name));
}

void Solver::TryFinishTurn(bool expiredOnlineTimer) {
    Batch batch = TakeBatch();
    gesture_ = Gesture{};
    // Motion stops first, so the steps below work on bodies at rest. No state is checked, so a
    // turn can end in mid-shot, and bodies still moving then get their halt events before
    // OnFinishTurn.
    StopAllMotion(batch, true);
    Settle(batch);
    SnapAll();
    RecordTurnEnd();
    state_ = BOARD_FINISH_TURN;
    Event e;
    e.cb = Cb::OnFinishTurn;
    e.i[0] = expiredOnlineTimer ? 1 : 0;
    batch.push_back(std::move(e));
    Flush(batch);
}

// A silent reset: unlike TryFinishTurn it raises no events, and coins keep their motion. With
// turnSeat_ at -1, Glide and the touch handlers do nothing until a new turn names a seat.
void Solver::StopAllStrikers() {
    gesture_ = Gesture{};
    for (Body& b : bodies_) {
        if (b.kind != Kind::Striker) continue;
        b.vx = b.vy = b.speed = b.ux = b.uy = 0;
        b.moving = false;
    }
    for (int s = 0; s < kSeats; ++s) ParkStriker(s);
    turnSeat_ = -1;
    glideStep_ = 0;
    state_ = BOARD_START;
}

void Solver::StopAllMotion(Batch& batch, bool raiseHalts) {
    for (Body& b : bodies_) {
        if (raiseHalts && b.moving) {
            // Unguarded: the caller may park the striker before the batch is raised, and the halt still holds.
            batch.push_back(
                evName(b.kind == Kind::Striker ? Cb::OnStricker_CameToHalt : Cb::OnCoin_CameToHalt, b.name));
        }
        b.vx = b.vy = b.speed = b.ux = b.uy = 0;
        b.moving = false;
    }
}

// ---- Touches ------------------------------------------------------------------------------------------------

int Solver::ControllingSeat() const {
    if (state_ != BOARD_PLAYER_PLACE_STRICKER || !SeatValid(turnSeat_)) return -1;
    // In multiplayer, touches steer seat 0 alone; otherwise they steer whichever seat has the
    // turn.
    if (isMultiplayer_ && turnSeat_ != 0) return -1;
    // A result of 0 or more guarantees a striker on the board, so callers dereference FindStriker
    // without a null check.
    return FindStriker(turnSeat_) != nullptr ? turnSeat_ : -1;
}

void Solver::CancelGesture(Batch& batch) {
    const Gesture g = gesture_;
    // The gesture is cleared up front and the copy used from here on, so each return path leaves
    // no gesture behind.
    gesture_ = Gesture{};
    if (g.mode == Gesture::Mode::None || !SeatValid(g.seat)) return;
    const char* name = StrikerName(g.seat);
    if (g.mode == Gesture::Mode::Aim) {
        shotVector_[g.seat] = {0, 0};
        if (g.aimStarted) {
            Event e = evName(Cb::OnStricker_StateChangeTo_Aim, name);
            // 1 marks the end of an aim, where TouchMove sends 0 for its start. An aim that never
            // left the dead zone sent no start, so it gets no end either.
            e.i[0] = 1;
            batch.push_back(std::move(e));
        }
    }
    batch.push_back(evName(Cb::OnStricker_StateChangeTo_ReleaseGrab, name));
}

void Solver::TouchBegan(i32 x, i32 y) {
    Batch batch = TakeBatch();
    // A new touch during a gesture closes the old one first, so its grab is matched by a release
    // before the next grab.
    if (gesture_.mode != Gesture::Mode::None) CancelGesture(batch);
    const int seat = ControllingSeat();
    if (seat >= 0) {
        const Body& s = *FindStriker(seat);
        const Vec q = BoardToSeat(seat, touchPoint(x, y, playOrder_));
        const Vec sq = BoardToSeat(seat, {s.x, s.y});
        gesture_.seat = seat;
        gesture_.touch0 = q;
        const bool onStrip = std::abs(q.y - kStripY) <= kStripHalfBand && std::abs(q.x) <= kBarMargin + kStripOverhang;
        if (onStrip) {
            gesture_.mode = Gesture::Mode::Slide;
            // Slides are relative: the striker's starting x is kept so that it follows the
            // finger's travel and does not jump to the finger.
            gesture_.startX = sq.x;
        } else {
            gesture_.mode = Gesture::Mode::Aim;
            const i64 grab = s.r * 3 / 2;
            const bool nearStriker = length({q.x - sq.x, q.y - sq.y}) <= grab;
            // A touch within one and a half radii of the striker pulls from the striker's centre.
            // Elsewhere the touch point is the anchor, so the pull starts at zero and the player
            // can aim from any open spot.
            gesture_.anchor = nearStriker ? sq : q;
            gesture_.finger = q;
        }
        batch.push_back(evName(Cb::OnStricker_StateChangeTo_Grab, s.name));
    }
    Flush(batch);
}

void Solver::UpdateAimVector(i32 seat) {
    // Anchor minus finger, so the shot points away from the finger, as with a slingshot.
    const Vec pull{gesture_.anchor.x - gesture_.finger.x, gesture_.anchor.y - gesture_.finger.y};
    const i64 d = length(pull);
    const i64 scale = powerScale(d);
    if (d == 0 || scale <= kOne) {
        shotVector_[seat] = {0, 0};
        return;
    }
    const StrikerParams& p = seatParams_[seat];
    // Power rises linearly from minPower at the circle's edge to maxPower at twice its radius.
    // With 1000 and 3000, a pull of 1.5 radii has scale 6144 and gives 1000 + 2048 * 2000 / 4096 =
    // 2000.
    const i64 power = std::clamp<i64>(p.minPower + (scale - kOne) * (i64{p.maxPower} - p.minPower) / kOne,
                                      -(i64{1} << 31), (i64{1} << 31));
    // Splits the power along the pull's direction: power 2000 on a pull of (3, 4), length 5, gives
    // (1200, 1600). The zero-length case has already returned, so d is a valid divisor.
    const Vec seatVector{static_cast<i64>(static_cast<i128>(power) * pull.x / d),
                         static_cast<i64>(static_cast<i128>(power) * pull.y / d)};
    const Vec v = SeatToBoard(seat, seatVector);
    shotVector_[seat] = {v.x, v.y};
}

void Solver::TouchMove(i32 x, i32 y) {
    if (gesture_.mode == Gesture::Mode::None) return;
    // The turn or state may have changed since the touch began; the gesture is then dropped
    // without events. A match also proves that the striker is still on the board.
    if (ControllingSeat() != gesture_.seat) {
        gesture_ = Gesture{};
        return;
    }
    const i32 seat = gesture_.seat;
    Batch batch = TakeBatch();
    Body& s = *FindStriker(seat);
    const Vec q = BoardToSeat(seat, touchPoint(x, y, playOrder_));
    if (gesture_.mode == Gesture::Mode::Slide) {
        // Start 20, first touch at 50 and finger now at 80 put the striker at 20 + 30 = 50, within
        // the margins.
        const i64 nx = std::clamp(gesture_.startX + (q.x - gesture_.touch0.x), -kBarMargin, kBarMargin);
        const Vec current = BoardToSeat(seat, {s.x, s.y});
        // Finger movement that leaves the striker where it is, such as pushing on past the bar's
        // end, raises nothing.
        if (nx != current.x || current.y != kBarY) {
            if (!gesture_.slid) {
                gesture_.slid = true;
                batch.push_back(evName(Cb::OnStricker_StateChangeTo_Move, s.name));
            }
            MoveTurnStriker(batch, BarPoint(seat, nx), true);
        }
    } else {
        gesture_.finger = q;
        const Vec pull{gesture_.anchor.x - q.x, gesture_.anchor.y - q.y};
        const i64 d = length(pull);
        if (!gesture_.aimStarted && d > kAimDeadZone) {
            gesture_.aimStarted = true;
            Event e = evName(Cb::OnStricker_StateChangeTo_Aim, s.name);
            e.i[0] = 0;
            batch.push_back(std::move(e));
        }
        // Once started, an aim keeps reporting even if the pull shrinks back inside the dead zone,
        // so the display can follow it down to zero.
        if (gesture_.aimStarted) {
            UpdateAimVector(seat);
            batch.push_back(aimEvent(s.name, SeatToBoard(seat, pull), d));
        }
    }
    Flush(batch);
}

void Solver::TouchEnd(i32 x, i32 y) {
    if (gesture_.mode == Gesture::Mode::None) return;
    if (ControllingSeat() != gesture_.seat) {
        gesture_ = Gesture{};
        return;
    }
    const i32 seat = gesture_.seat;
    Batch batch = TakeBatch();
    const Body& s = *FindStriker(seat);
    if (gesture_.mode == Gesture::Mode::Aim) {
        // The lift-off point decides the shot, even if no TouchMove reported it.
        gesture_.finger = BoardToSeat(seat, touchPoint(x, y, playOrder_));
        const Vec pull{gesture_.anchor.x - gesture_.finger.x, gesture_.anchor.y - gesture_.finger.y};
        // A striker lying on a coin cannot be fired; the pull is then cancelled like one that is
        // too short.
        if (powerScale(length(pull)) > kOne && !StrikerOverlapsCoin(s)) {
            // Refreshes shotVector_ from the final finger position. It must run before the gesture
            // is cleared, since it reads the anchor and finger, and before Fire, which is given
            // its result.
            UpdateAimVector(seat);
            gesture_ = Gesture{};
            Fire(batch, seat, {s.x, s.y}, shotVector_[seat][0], shotVector_[seat][1]);
            Flush(batch);
            return;
        }
    }
    CancelGesture(batch);
    Flush(batch);
}

// ---- Replayed input -----------------------------------------------------------------------------------------

bool Solver::RemoteAllowed(i32 seat) const {
    // Replayed input needs the placement state, the seat whose turn it is and its striker on the
    // board. Calls that fail this are ignored without a log entry.
    return state_ == BOARD_PLAYER_PLACE_STRICKER && SeatValid(seat) && seat == turnSeat_ &&
           FindStriker(seat) != nullptr;
}

void Solver::RemoteGrab(i32 seat, i32 px, i32 py) {
    if (!RemoteAllowed(seat)) return;
    Batch batch = TakeBatch();
    remoteMoved_ = false;
    // The replayed position is forced onto the bar and applied without a move event; just the grab
    // is announced.
    MoveTurnStriker(batch, ClampToBar(seat, {toInternal(px), toInternal(py)}), false);
    batch.push_back(evName(Cb::OnStricker_StateChangeTo_Grab, StrikerName(seat)));
    Flush(batch);
}

void Solver::RemoteMove(i32 seat, i32 px, i32 py) {
    if (!RemoteAllowed(seat)) return;
    Batch batch = TakeBatch();
    // The change to the move state is announced once, before the first move; a replayed grab or
    // release arms it again.
    if (!remoteMoved_) {
        remoteMoved_ = true;
        batch.push_back(evName(Cb::OnStricker_StateChangeTo_Move, StrikerName(seat)));
    }
    MoveTurnStriker(batch, ClampToBar(seat, {toInternal(px), toInternal(py)}), true);
    Flush(batch);
}

void Solver::RemoteReleaseGrab(i32 seat, i32 px, i32 py) {
    if (!RemoteAllowed(seat)) return;
    Batch batch = TakeBatch();
    remoteMoved_ = false;
    MoveTurnStriker(batch, ClampToBar(seat, {toInternal(px), toInternal(py)}), false);
    batch.push_back(evName(Cb::OnStricker_StateChangeTo_ReleaseGrab, StrikerName(seat)));
    Flush(batch);
}

void Solver::RemoteAim(i32 seat, i32 px, i32 py) {
    if (!RemoteAllowed(seat)) return;
    Batch batch = TakeBatch();
    MoveTurnStriker(batch, ClampToBar(seat, {toInternal(px), toInternal(py)}), false);
    Event e = evName(Cb::OnStricker_StateChangeTo_Aim, StrikerName(seat));
    e.i[0] = 0;
    batch.push_back(std::move(e));
    // As a touch aim does: the aim starts with no pull, pointing from the seat's bar across the board.
    batch.push_back(aimEvent(StrikerName(seat), SeatToBoard(seat, {0, kPos}), 0));
    Flush(batch);
}

void Solver::RemoteFire(i32 seat, i32 px, i32 py, i32 fx, i32 fy) {
    if (!SeatValid(seat)) {
        Log(Cat("fire for seat ", seat, " ignored"));
        return;
    }
    // Looser than RemoteAllowed: the seat need not hold the turn or have a striker on the board.
    // Fire makes it the turn seat and places the striker itself, at the given position without
    // clamping it to the bar.
    if (state_ == BOARD_PLAYER_FIRE && AnythingMoving()) {
        Log("fire ignored while a shot is in motion");
        return;
    }
    Batch batch = TakeBatch();
    gesture_ = Gesture{};
    Fire(batch, seat, {toInternal(px, 1024), toInternal(py, 1024)}, fx, fy);
    Flush(batch);
}

void Solver::Fire(Batch& batch, i32 seat, Vec position, i64 fx, i64 fy) {
    // The layout before the shot, for restoreCoinsPositionFromCache.
    cache_.clear();
    for (const Body& b : bodies_) {
        if (b.kind == Kind::Puck) cache_.push_back({b.id, toBoundary(b.x), toBoundary(b.y)});
    }
    hasCache_ = true;
    for (int other = 0; other < kSeats; ++other) {
        if (other != seat) ParkStriker(other);
    }
    // Per-shot records start empty, so what is gathered during this shot describes this shot
    // alone.
    for (Body& b : bodies_) {
        b.movedInTurn = false;
        b.firstVx = b.firstVy = 0;
    }
    turnPocketed_.clear();

    turnSeat_ = seat;
    Body& s = PlaceStrikerOnBoard(seat, position);
    s.vx = FireToVelocity(seat, fx);
    s.vy = FireToVelocity(seat, fy);
    // Needs both velocity components in place, and must run before the next line, which reads the
    // speed.
    RefreshSpeed(s, kHardSpeedCap);
    // The cap covers whichever is higher: a top speed of 800 and a replayed launch at 950 give
    // 950. StrikerMaterial reads it for the turn seat.
    shotCap_ = std::max(TopShotSpeed(seat), s.speed);
    shotVector_[seat] = {fx, fy};
    overlapReported_ = false;
    shotTime_ = 0;
    ++shotSerial_;
    if (debugVariant_ != 0) {
        shotDebug_ = Cat(s.name, ":", toBoundary(s.x), ":", toBoundary(s.y), ":", fx, ":", fy);
    }
    state_ = BOARD_PLAYER_FIRE;
    batch.push_back(evName(Cb::OnStricker_StateChangeTo_Shoot, s.name));
}

}  // namespace carrom
