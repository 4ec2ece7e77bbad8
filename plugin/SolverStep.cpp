// The moving half of the solver: one update of fixed simulated time, with contacts found at their exact times,
// friction, restitution, pockets and the events each of them raises. Depends on Solver.h.
//
// Model (every value integer, see FixedPoint.h for the scales):
// - An update advances 1/60 s times the acceleration factor, in segments of at most 1/60 s. Within a segment
//   every moving body runs in a straight line; friction takes its speed down when the segment ends.
// - Contacts are events: for each moving body the earliest time of impact with another disc, a cushion, a line
//   obstacle, an obstacle coin or a pocket's capture circle is solved from the quadratic of the two paths, with
//   the root rounded toward the earlier time. The earliest event of all (ties: lower body index, then kind, then
//   the other's index) is resolved with the normal at the touching positions; only the bodies it changed look
//   for their next event. Bodies are thus never pushed into each other; where they start out overlapping (a
//   placement or a fire onto a coin) they are pushed apart at once.
// - Broad phase: two uniform grids of board cells. One holds the resting discs and the obstacle coins and is kept
//   from update to update (a body leaves it when it starts moving and enters it again where it comes to rest);
//   the other holds, for one segment, the cells the moving bodies' paths cover. Only moving bodies are stepped
//   and look for contacts, so an update costs what moves, not what lies on the board. At a segment's start each
//   pair of moving bodies is timed once for both. A moving body also keeps a free box, proven clear of cushions,
//   pockets, line obstacles and resting discs: while its path stays inside, it looks only at other movers.
// - Friction is a deceleration mu * 600 units/s^2; mu is the kinetic coefficient above the static-friction
//   velocity threshold and the static one at or below it (blended up to twice the threshold unless the
//   immediate-switch flag is set). A body whose speed falls to its friction threshold stops.
// - Contacts: discs against discs exchange an impulse weighted by mass with the mean of their bounces; walls
//   and default line obstacles use the moving body's own bounce; obstacle coins and line obstacles with a
//   restitution of their own use it. Overlaps are pushed apart by inverse mass. A body faster than its speed
//   ceiling after a contact gives the excess momentum back to the body it hit, so the pair keeps its momentum.
// - A body falls into a pocket when its centre comes within (pocket radius - penetration depth) of the pocket
//   centre.
// - A shot ends when everything rests, or after 20 simulated seconds whatever the parameters are.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "plugin/Solver.h"

namespace carrom {

namespace {

constexpr i64 kHardSpeedCap = 10000 * kPos;
constexpr i64 kShotTimeCap = 20 * kSecond;
constexpr int kSettleIterations = 8;
constexpr i64 kClearance = 16;  // pushed-apart bodies end this far past contact, so grid rounding keeps them apart
// Overlap (internal units of depth) that rounding alone can leave; deeper ones are pushed apart at once.
constexpr i64 kOverlapTolerance = 8;
constexpr i64 kNever = INT64_MAX;
// A moving body's next contact as one ordered key: its time (at most a segment, below 2^31) above its body index,
// so the earliest of all, the lower index on a tie, is the smallest key.
constexpr int kKeyIndexBits = 24;
inline i64 contactKey(i64 t, uint32_t index) { return t == kNever ? kNever : (t << kKeyIndexBits) | index; }
// Contact kinds, in the order equal times are taken.
constexpr i32 kHitBody = 1, kHitObstacle = 2, kHitLine = 3, kHitWall = 4, kFall = 5;
// Broad-phase grid: 20 x 20 cells of 32 units over -320 .. 320 (bodies beyond fall into the border cells).
constexpr int kCellShift = 21;
constexpr i64 kGridOrigin = 320 * kPos;
constexpr int kGridSide = 20;
static_assert(kGridSide < 32, "a row of cells is one 32-bit word of occupancy bits");
// Up to this many bodies moving at once test each other's path boxes in one pass instead of through the path
// grid.
constexpr size_t kFewMovers = 48;
// Slack of the moving bodies' boxes over the rounding of positions taken at different times along one path.
constexpr i64 kBoxSlack = 64;
// Moving bodies' boxes are kept in units of 2^8 internal ones, rounded outward (board positions fit 32 bits then).
constexpr int kBoxShift = 8;
inline int32_t boxLow(i64 v) { return static_cast<int32_t>(v >> kBoxShift); }
inline int32_t boxHigh(i64 v) { return static_cast<int32_t>(-((-v) >> kBoxShift)); }
// The box a disc of radius r covers from (x, y) along (wx, wy), in those units and with the slack.
struct PathBox {
    int32_t x0, x1, y0, y1;
};
// The lower and the upper end of a path from x by w. Masked by the sign of w, not chosen by a branch: the
// signs of a break's paths follow no pattern a predictor learns.
inline i64 pathLow(i64 x, i64 w) { return x + (w & (w >> 63)); }
inline i64 pathHigh(i64 x, i64 w) { return x + (w & ~(w >> 63)); }
inline PathBox pathBox(i64 x, i64 y, i64 wx, i64 wy, i64 r) {
    return {boxLow(pathLow(x, wx) - r - kBoxSlack), boxHigh(pathHigh(x, wx) + r + kBoxSlack),
            boxLow(pathLow(y, wy) - r - kBoxSlack), boxHigh(pathHigh(y, wy) + r + kBoxSlack)};
}
// Bit j: the box of slot g + j (columns x0, x1, y0, y1) meets the box qx0..qx1, qy0..qy1; four slots at once.
[[gnu::always_inline]] inline unsigned boxesMeet4(const int32_t* x0, const int32_t* x1, const int32_t* y0,
                                                  const int32_t* y1, size_t g, int32_t qx0, int32_t qx1, int32_t qy0,
                                                  int32_t qy1) {
#if defined(__SSE2__)
    auto load = [g](const int32_t* column) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + g)); };
    const __m128i apart = _mm_or_si128(
        _mm_or_si128(_mm_cmpgt_epi32(load(x0), _mm_set1_epi32(qx1)), _mm_cmpgt_epi32(_mm_set1_epi32(qx0), load(x1))),
        _mm_or_si128(_mm_cmpgt_epi32(load(y0), _mm_set1_epi32(qy1)), _mm_cmpgt_epi32(_mm_set1_epi32(qy0), load(y1))));
    return ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(apart))) & 15u;
#else
    unsigned meet = 0;
    for (size_t j = 0; j < 4; ++j) {
        const size_t q = g + j;
        meet |= static_cast<unsigned>(x0[q] <= qx1 && x1[q] >= qx0 && y0[q] <= qy1 && y1[q] >= qy0) << j;
    }
    return meet;
#endif
}
// How many segments of its present speed a moving body's free box reaches ahead of its path when it is found.
constexpr i64 kFreeLookahead = 8;
constexpr i32 kBitWall = 1, kBitCoin = 2, kBitLine = 4, kBitObstacle = 8, kBitStriker = 16;
const char* const kWallNames[4] = {"w0", "w1", "w2", "w3"};  // left, right, bottom, top

i64 mulShift(i64 a, i64 b, int shift) { return shrTowardZero(static_cast<i128>(a) * b, shift); }

// Makes room for n more events, at least doubling the batch: out of line, off the reports' path.
[[gnu::noinline]] void growBatch(Batch& batch, size_t n) {
    batch.reserve(std::max(2 * batch.capacity(), batch.size() + n));
}

// Where room was made beforehand (growBatch), queuing tests no capacity. A batch found full there is a fault of
// the caller: checked and sanitized builds stop on it rather than write past the batch.
[[gnu::always_inline]] inline void assumeRoom(const Batch& batch) {
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
    if (batch.size() == batch.capacity()) std::abort();
#endif
    if (batch.size() == batch.capacity()) __builtin_unreachable();
}

// Removes the normal approach speed of b along the unit normal (nx, ny) (pointing toward b) with restitution e.
// Returns true when b was approaching.
bool bounce(Body& b, i64 nx, i64 ny, i64 e) {
    const i64 vn = mulShr(b.vx, nx, kUnitShift) + mulShr(b.vy, ny, kUnitShift);
    if (vn >= 0) return false;
    const i64 impulse = static_cast<i64>((static_cast<i128>(-vn) * (kOne + e)) >> 12);
    b.vx += mulShr(impulse, nx, kUnitShift);
    b.vy += mulShr(impulse, ny, kUnitShift);
    return true;
}

// Whether two discs can touch: the cheap box test done before any contact work.
inline bool near(const Body& a, const Body& b) {
    const i64 reach = a.r + b.r;
    const u64 span = static_cast<u64>(2 * reach);
    return static_cast<u64>(a.x - b.x + reach) < span && static_cast<u64>(a.y - b.y + reach) < span;
}

// Whether a disc at relative position (dx, dy), moving by (wx, wy), surely stays `reach` or more from the origin
// in some axis: the box test done before any products.
inline bool pathsApart(i64 dx, i64 dy, i64 wx, i64 wy, i64 reach) {
    const i64 lx = pathLow(dx, wx), hx = pathHigh(dx, wx), ly = pathLow(dy, wy), hy = pathHigh(dy, wy);
    return (lx >= reach) | (hx <= -reach) | (ly >= reach) | (hy <= -reach);
}

// Earliest fraction of a path on which a disc at relative position (dx, dy), moving by (wx, wy) over the path,
// comes within `reach` of the origin, as the time now + span * fraction rounded down (so contacts are found at
// or just before touching). kNever when it does not. A pair already deeper than rounding is due at once; one
// touching and approaching too. `inside` (pockets): any point within reach is due at once.
// Out of line: of the pairs timed, only line obstacles' end points (not boxed by pathsApart) and paths or radii far
// beyond the board's take it, and an inlined copy would cost every caller registers.
[[gnu::noinline]] i64 wideTimeOfImpact(i64 dx, i64 dy, i64 wx, i64 wy, i64 reach, i64 now, i64 span,
                                       bool inside = false) {
    const i128 c = static_cast<i128>(dx) * dx + static_cast<i128>(dy) * dy - static_cast<i128>(reach) * reach;
    if (c < -static_cast<i128>(2 * kOverlapTolerance) * reach || (inside && c <= 0)) return now;
    const i128 b = static_cast<i128>(dx) * wx + static_cast<i128>(dy) * wy;
    if (b >= 0) return kNever;
    // Touching: due only when the path would take the pair deeper than rounding (a pair closing by a hair,
    // which an impulse too small to show in the velocities cannot part, is left to part or settle).
    if (c <= 0) return -b > static_cast<i128>(kOverlapTolerance) * reach ? now : kNever;
    const i128 a = static_cast<i128>(wx) * wx + static_cast<i128>(wy) * wy;
    // f(s) = a s^2 + 2 b s + c; still apart at the end of the path while it is falling: no contact within it.
    if (a + 2 * b + c > 0 && a + b <= 0) return kNever;
    const i128 disc = b * b - a * c;
    if (disc < 0) return kNever;
    u128 root = isqrt(static_cast<u128>(disc));
    if (static_cast<i128>(root * root) < disc) ++root;  // rounded up: the earlier time
    const i128 den = static_cast<i128>(root) - b;       // > 0
    if (c > den) return kNever;                         // beyond the end of the path
    // c <= den: the quotient is at most span.
    if (den > INT64_MAX) return now + static_cast<i64>(static_cast<i128>(span) * c / den);
    return now + static_cast<i64>(divNarrow(static_cast<u128>(span) * static_cast<u128>(c), static_cast<u64>(den)));
}

// Whether the path's components lie within +-2^29 and the reach below 2^30, where timeOfImpact's 64-bit products
// hold (for a pair that passed pathsApart): wx + 2^29, wy + 2^29 and reach, as unsigned values, all below 2^30, in
// one test of their bits together.
inline bool narrowPath(i64 wx, i64 wy, i64 reach) {
    constexpr u64 kNarrow = u64{1} << 29;
    return ((static_cast<u64>(wx) + kNarrow) | (static_cast<u64>(wy) + kNarrow) | static_cast<u64>(reach)) <
           2 * kNarrow;
}

// wideTimeOfImpact for a pair that passed pathsApart: the same times, in 64-bit products where the path's
// components lie within +-2^29 and the reach below 2^30 (radii, capture radii and paths on the board stay far
// below). Passing pathsApart, the offsets are then below reach + |path| < 1.5 * 2^30 in each axis, so c < 2^62.2,
// |b| < 2^60.6, a <= 2^59 and a + 2b + c fit, and only the discriminant needs 128 bits.
// Out of line (the compiler keeps three copies, specialised by caller) instead of inlined at every call: fewer
// copies of its branches for the predictor to learn, which matters when a shot starts with the predictor's and the
// caches' state taken by other work, and the inlined copies saved no time.
[[gnu::noinline]] i64 timeOfImpact(i64 dx, i64 dy, i64 wx, i64 wy, i64 reach, i64 now, i64 span, bool inside = false) {
    if (!narrowPath(wx, wy, reach)) [[unlikely]] {
        return wideTimeOfImpact(dx, dy, wx, wy, reach, now, span, inside);
    }
    const i64 c = dx * dx + dy * dy - reach * reach;
    if (c + 2 * kOverlapTolerance * reach < 0 || (inside && c <= 0)) return now;
    const i64 b = dx * wx + dy * wy;
    if (b >= 0) return kNever;
    if (c <= 0) return -b > kOverlapTolerance * reach ? now : kNever;
    const i64 a = wx * wx + wy * wy;
    if (a + 2 * b + c > 0 && a + b <= 0) return kNever;
    const i128 disc = static_cast<i128>(b) * b - static_cast<i128>(a) * c;
    if (disc < 0) return kNever;
    const u64 root = isqrtCeil(static_cast<u128>(disc));  // below 2^61
    const i64 den = static_cast<i64>(root) - b;           // > 0, below 2^62
    if (c > den) return kNever;
    return now + static_cast<i64>(divNarrow(static_cast<u128>(span) * static_cast<u64>(c), static_cast<u64>(den)));
}

// Whether timeOfImpact surely finds no contact for a narrow pair not overlapping deeply: the first exits it takes
// for a pair moving apart or still apart at the end of the path. One value of them all and no branch, so a caller
// can drop such pairs from a list without a jump it would mispredict. Products are taken modulo 2^64: where they
// could wrap (paths not narrow, or pairs that pathsApart parts) the result does not decide.
inline bool partsSurely(i64 dx, i64 dy, i64 wx, i64 wy, i64 reach) {
    const bool narrow = narrowPath(wx, wy, reach);
    const u64 ux = static_cast<u64>(dx), uy = static_cast<u64>(dy), uwx = static_cast<u64>(wx),
              uwy = static_cast<u64>(wy), ur = static_cast<u64>(reach);
    const i64 c = static_cast<i64>(ux * ux + uy * uy - ur * ur);
    const i64 b = static_cast<i64>(ux * uwx + uy * uwy);
    const i64 a = static_cast<i64>(uwx * uwx + uwy * uwy);
    const bool deep = static_cast<i64>(static_cast<u64>(c) + 2 * kOverlapTolerance * ur) < 0;
    const bool parting =
        (b >= 0) |
        ((c > 0) & (static_cast<i64>(static_cast<u64>(a) + 2 * static_cast<u64>(b) + static_cast<u64>(c)) > 0) &
         (static_cast<i64>(static_cast<u64>(a) + static_cast<u64>(b)) <= 0));
    return narrow & !deep & parting;
}
// Whether timeOfImpact surely finds no contact: pathsApart or partsSurely.
inline bool missesSurely(i64 dx, i64 dy, i64 wx, i64 wy, i64 reach) {
    const bool apart = pathsApart(dx, dy, wx, wy, reach), parting = partsSurely(dx, dy, wx, wy, reach);
    return apart | parting;
}

// Keeps the contact if it is the body's earliest so far: by time, then kind, then the other's index, so the
// outcome does not depend on the order contacts are offered in. The contact resolved last is not taken again at
// the same time.
[[gnu::always_inline]] inline void offerContact(Body& b, i64 now, i64 span, i64 t, i32 kind, i32 other,
                                                uint32_t version) {
    if (t == kNever || t > span) return;
    if (t == now && b.lastTime == now && kind == b.lastKind && other == b.lastOther) return;
    if (t < b.nextTime || (t == b.nextTime && (kind < b.nextKind || (kind == b.nextKind && other < b.nextOther)))) {
        b.nextTime = t;
        b.nextKind = kind;
        b.nextOther = other;
        b.nextVersion = version;
    }
}

// The signed distance of p from the line through a and b (positive on the left of a->b), and where along it
// p projects (dot, against len2 for the far end).
struct LineFrame {
    i64 abx, aby, len;
    i128 len2;
};
inline LineFrame frameOf(const LineObstacle& l) {
    LineFrame f{l.bx - l.ax, l.by - l.ay, 0, 0};
    f.len2 = static_cast<i128>(f.abx) * f.abx + static_cast<i128>(f.aby) * f.aby;
    f.len = static_cast<i64>(isqrt(static_cast<u128>(f.len2)));
    return f;
}
inline i64 lineDistance(const LineFrame& f, i64 px, i64 py) {
    return static_cast<i64>((static_cast<i128>(f.abx) * py - static_cast<i128>(f.aby) * px) / f.len);
}
inline i128 lineDot(const LineFrame& f, i64 px, i64 py) {
    return static_cast<i128>(f.abx) * px + static_cast<i128>(f.aby) * py;
}

// Keeps a push (from where the body was at x0, y0) from carrying it through a cushion: a body left resting out
// there would never meet the cushion that brings it back. Returns what the cushion held back.
std::array<i64, 2> hold(Body& p, i64 x0, i64 y0) {
    const i64 lim = std::max<i64>(0, kCushion - p.r);
    const i64 wx = p.x, wy = p.y;
    p.x = std::clamp(p.x, std::min(x0, -lim), std::max(x0, lim));
    p.y = std::clamp(p.y, std::min(y0, -lim), std::max(y0, lim));
    return {wx - p.x, wy - p.y};
}

// The grid column (or row) of v, unclamped: outside 0 .. kGridSide - 1 for points beyond the grid's span.
inline i64 rawCell(i64 v) { return (v + kGridOrigin) >> kCellShift; }
// The same, with points beyond the span in the border cells.
inline int cellOf(i64 v) { return static_cast<int>(std::clamp<i64>(rawCell(v), 0, kGridSide - 1)); }

}  // namespace

namespace {

// RefreshSpeed's rare case (components beyond 2^31, or a speed over the ceiling): out of line, so that the usual
// one saves no registers. Clamps, caps and returns the speed.
[[gnu::noinline]] i64 clampedSpeed(Body& b, i64 maxSpeed) {
    b.vx = std::clamp(b.vx, -8 * kHardSpeedCap, 8 * kHardSpeedCap);
    b.vy = std::clamp(b.vy, -8 * kHardSpeedCap, 8 * kHardSpeedCap);
    auto magnitude = [](i64 x, i64 y) {
        return static_cast<i64>(isqrt(static_cast<u128>(static_cast<i128>(x) * x + static_cast<i128>(y) * y)));
    };
    i64 s = magnitude(b.vx, b.vy);
    if (s > maxSpeed) {
        b.vx = mulDiv(b.vx, maxSpeed, s);
        b.vy = mulDiv(b.vy, maxSpeed, s);
        s = magnitude(b.vx, b.vy);
    }
    return s;
}

// The speed and direction of b from its velocity, which is first clamped and then capped at maxSpeed. Inline in the
// contacts, which refresh two bodies each.
[[gnu::always_inline]] inline void refreshSpeed(Body& b, i64 maxSpeed) {
    constexpr i64 kNarrow = i64{1} << 31;
    // Inside the clamp, and the squares' sum fits 64 bits.
    const bool narrow = b.vx > -kNarrow && b.vx < kNarrow && b.vy > -kNarrow && b.vy < kNarrow;
    i64 s = narrow ? static_cast<i64>(isqrt(static_cast<u64>(b.vx * b.vx + b.vy * b.vy))) : 0;
    if (!narrow || s > maxSpeed) [[unlikely]] {
        s = clampedSpeed(b, maxSpeed);
    }
    b.speed = s;
    if (s == 0) {
        b.vx = b.vy = b.ux = b.uy = 0;
    } else {
        unitVector(b.vx, b.vy, s, b.ux, b.uy);
    }
}

}  // namespace

void Solver::RefreshSpeed(Body& b, i64 maxSpeed) { refreshSpeed(b, maxSpeed); }

bool Solver::StillMoving(u64 entries) const {
    // starters_ holds only bodies with a speed, so while they are as the last update left them they answer.
    if (restGridCurrent_ && entries_ == entries && !starters_.empty()) return true;
    return AnythingMoving();
}

bool Solver::AnythingMoving() const {
    for (const Body& b : bodies_) {
        if (b.speed != 0 || b.moving) return true;
    }
    return false;
}

// The caller has made room in the batch for the report (see growBatch), so queuing it tests no capacity.
[[gnu::always_inline]] inline void Solver::ReportContact(Batch& batch, Body& b, const char* collider, i32 bit,
                                                         i64 speedBefore) {
    const Cb cb = b.kind == Kind::Striker ? Cb::OnStricker_Collide : Cb::OnCoin_Collide;
    if (!observers_.Has(cb)) return;
    assumeRoom(batch);
    Event& e =
        batch.emplace_back(cb, b.name, b.serial, toBoundary(speedBefore), toBoundary(MaterialOf(b).maxSpeed), bit);
    e.s2 = collider;  // interned or a literal: valid for the life of the process
}

void Solver::QueueHalt(Body& b) {
    b.moving = false;
    pendingHalts_.push_back(b.serial);
}

// ---- Update -------------------------------------------------------------------------------------------------

void Solver::Update() {
    Batch batch = TakeBatch();
    if (state_ == BOARD_PLAYER_STRIKER_TO_BOARD_PIT) {
        restGridCurrent_ = false;
        Glide(batch);
    }
    const u64 shot = shotSerial_;
    if (StillMoving(restGridEntries_ + 1)) Simulate(batch);
    Flush(batch);

    if (!postRemoveCoins_.empty() || !postRemoveLines_.empty()) {
        restGridCurrent_ = false;
        Batch removals = TakeBatch();
        ProcessPostUpdateRemovals(removals);
        Flush(removals);
    }

    // A callback above may have ended the turn or fired again; finish only the shot this update ran.
    if (state_ == BOARD_PLAYER_FIRE && shotSerial_ == shot && !StillMoving(restGridEntries_)) {
        restGridCurrent_ = false;
        Batch finish = TakeBatch();
        Settle(finish);
        SnapAll();
        RecordTurnEnd();
        state_ = BOARD_FINISH_TURN;
        Event e;
        e.cb = Cb::OnFinishTurn;
        e.i[0] = 0;
        finish.push_back(std::move(e));
        Flush(finish);
    }
}

void Solver::PrepareMaterials() {
    // Derived again only when something they come from changed since the last update.
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (matTurnSeat_ == turnSeat_ && matShotCap_ == shotCap_ && same(matSeatParams_, seatParams_) &&
        same(matCoinParams_, coinParams_)) {
        return;
    }
    for (i32 seat = 0; seat < kSeats; ++seat) mats_[static_cast<size_t>(seat)] = StrikerMaterial(seat);
    mats_[kSeats] = CoinMaterial();
    for (size_t i = 0; i <= kSeats; ++i) {
        for (size_t j = 0; j <= kSeats; ++j) {
            shares_[i][j] = (mats_[j].mass << kUnitShift) / (mats_[i].mass + mats_[j].mass);
        }
    }
    matSeatParams_ = seatParams_;
    matCoinParams_ = coinParams_;
    matTurnSeat_ = turnSeat_;
    matShotCap_ = shotCap_;
}

void Solver::SetUpCaptures() {
    // Capture radii of the pockets, per kind of body.
    const i64 strikerDepth = std::clamp<i64>(strikerPenetrationDepth, -512 * kOne, 512 * kOne) * kBoundaryToInternal;
    const i64 coinDepth = std::clamp<i64>(coinPenetrationDepth, -512 * kOne, 512 * kOne) * kBoundaryToInternal;
    captures_.clear();
    // Inside the square |x|, |y| < captureFree_ no pocket can take a body: every point of a capture disc lies at
    // least max(|px|, |py|) - radius from the centre in one of the axes.
    captureFree_ = 1024 * kPos;
    for (const Pocket& p : pockets_) {
        const i64 coin = std::clamp<i64>(p.r - coinDepth, 0, 1024 * kPos);
        const i64 striker = std::clamp<i64>(p.r - strikerDepth, 0, 1024 * kPos);
        captureFree_ = std::min(captureFree_, std::max(std::abs(p.x), std::abs(p.y)) - std::max(coin, striker));
        captures_.push_back({p.index, p.x, p.y, coin, striker});
    }
    dynamicEnd_ = static_cast<size_t>(
        std::partition_point(bodies_.begin(), bodies_.end(), [](const Body& b) { return b.kind != Kind::Obstacle; }) -
        bodies_.begin());
}

void Solver::Simulate(Batch& batch) {
    // Parameters, pockets and bodies change only through the entry points: with no call since the last update
    // and the same bodies, what that update derived from them holds.
    const bool unchanged = restGridCurrent_ && entries_ == restGridEntries_ + 1 && restGridEpoch_ == bodiesEpoch_;
    if (!unchanged) {
        PrepareMaterials();
        SetUpCaptures();
    }
    pendingHalts_.clear();
    movedInUpdate_.clear();
    movedBits_ = 0;
    capturedInUpdate_ = false;

    i64 factor = accelerationFactor > 0 ? accelerationFactor : kOne;
    factor = std::min<i64>(factor, 16 * kOne);
    const i64 dtUpdate = factor * (kSecond / kOne) / 60;
    // Also lists the bodies that start the first segment moving; with nothing changed since the last update,
    // the grid and that list are as it left them.
    if (unchanged && restGrid_.size() == static_cast<size_t>(kGridSide * kGridSide)) {
        restGridCurrent_ = false;
    } else {
        RefreshRestGrid();
    }

    // Segments of at most 1/60 s, so friction is taken often enough at any acceleration factor.
    const i64 segments = (factor + kOne - 1) / kOne;
    for (i64 k = 0; k < segments && !starters_.empty(); ++k) {
        const i64 span = dtUpdate / segments + (k == segments - 1 ? dtUpdate % segments : 0);
        Segment(batch, span);
    }

    // The grid and starters_ are as the last segment left them unless what follows changes the bodies.
    bool current = true;
    if (state_ == BOARD_PLAYER_FIRE) {
        shotTime_ += dtUpdate;
        if (shotTime_ >= kShotTimeCap) {
            current = false;
            starters_.clear();
            for (Body& b : bodies_) {
                if (b.captured) continue;
                b.vx = b.vy = b.speed = b.ux = b.uy = 0;
                if (b.moving) QueueHalt(b);
            }
        }
    }

    // Pocketed bodies leave the vector now that no index into it is held.
    if (capturedInUpdate_) {
        const size_t before = bodies_.size();
        bodies_.erase(std::remove_if(bodies_.begin(), bodies_.end(), [](const Body& b) { return b.captured; }),
                      bodies_.end());
        if (bodies_.size() != before) ++bodiesEpoch_;
    }
    if (starters_.empty() && !AnythingMoving()) {
        current = false;
        Settle(batch);
        SnapAll();
    }
    restGridCurrent_ = current;
    restGridEntries_ = entries_;

    ReportMoves(batch);
    for (u64 serial : pendingHalts_) {
        for (const Body& b : bodies_) {
            if (b.serial != serial) continue;
            const Cb cb = b.kind == Kind::Striker ? Cb::OnStricker_CameToHalt : Cb::OnCoin_CameToHalt;
            if (observers_.Has(cb)) batch.emplace_back(cb, b.name, serial);
            break;
        }
    }
    pendingHalts_.clear();
}

void Solver::ReportMoves(Batch& batch) {
    // Per-body reports: coins in ascending id, then the striker.
    const bool coinMoves = observers_.Has(Cb::OnCoin_Move);
    const bool strikerMoves = observers_.Has(Cb::OnStricker_Move);
    const i32 coinCap = toBoundary(mats_[kSeats].maxSpeed);
    // Room for a report of every body is made once, so queuing one tests no capacity.
    if (batch.capacity() - batch.size() < bodies_.size()) growBatch(batch, bodies_.size());
    // Queues the report of b: its position and speed as toBoundary gives them (a floor shift by 4, clamped to 32
    // bits), with one test for the clamp, which values on the board never need.
    auto report = [&batch](Cb cb, const Body& b, i32 cap) __attribute__((always_inline)) {
        assumeRoom(batch);  // room made above: one report per body
        i64 x = b.x >> 4, y = b.y >> 4, v = b.speed >> 4;
        constexpr i64 kHalf = i64{1} << 31;
        if ((static_cast<u64>(x + kHalf) | static_cast<u64>(y + kHalf) | static_cast<u64>(v + kHalf)) >> 32 != 0)
            [[unlikely]] {
            x = toBoundary(b.x);
            y = toBoundary(b.y);
            v = toBoundary(b.speed);
        }
        batch.emplace_back(cb, b.name, b.serial, static_cast<i32>(x), static_cast<i32>(y), static_cast<i32>(v), cap, 0);
    };
    auto coin = [&](Body& b) {
        b.movedInUpdate = false;
        if (coinMoves) report(Cb::OnCoin_Move, b, coinCap);
    };
    auto striker = [&](Body& b) {
        b.movedInUpdate = false;
        if (strikerMoves) report(Cb::OnStricker_Move, b, toBoundary(mats_[static_cast<size_t>(b.id)].maxSpeed));
    };
    if (capturedInUpdate_) {
        // Indexes moved when the pocketed bodies left: look at every body.
        for (Body& b : bodies_) {
            if (b.movedInUpdate && b.kind != Kind::Striker) coin(b);
        }
        for (Body& b : bodies_) {
            if (b.kind != Kind::Striker) break;
            if (b.movedInUpdate) striker(b);
        }
    } else if (bodies_.size() <= 64) {
        // One bit per body index: the set bits, lowest first, are the bodies in the order of the vector, strikers
        // (which sort first) ahead of the coins.
        u64 coins = movedBits_;
        for (uint32_t index : movedInUpdate_) coins |= u64{1} << index;
        Body* const first = bodies_.data();
        auto lowest = [first](u64 bits) -> Body& { return first[__builtin_ctzll(bits)]; };
        u64 strikers = 0;
        while (coins != 0 && lowest(coins).kind == Kind::Striker) {
            strikers |= coins & (~coins + 1);
            coins &= coins - 1;
        }
        if (coinMoves) {
            for (; coins != 0; coins &= coins - 1) {
                Body& b = lowest(coins);
                b.movedInUpdate = false;
                report(Cb::OnCoin_Move, b, coinCap);
            }
        }
        for (; coins != 0; coins &= coins - 1) lowest(coins).movedInUpdate = false;
        for (; strikers != 0; strikers &= strikers - 1) {
            Body& b = lowest(strikers);
            b.movedInUpdate = false;
            if (strikerMoves) report(Cb::OnStricker_Move, b, toBoundary(mats_[static_cast<size_t>(b.id)].maxSpeed));
        }
    } else {
        // Those marked while there were at most 64 bodies join the list (the flag kept them from it).
        for (u64 bits = movedBits_; bits != 0; bits &= bits - 1) {
            movedInUpdate_.push_back(static_cast<uint32_t>(__builtin_ctzll(bits)));
        }
        // Strikers sort first, so those in the list are its head.
        if (!std::is_sorted(movedInUpdate_.begin(), movedInUpdate_.end())) {
            std::sort(movedInUpdate_.begin(), movedInUpdate_.end());
        }
        size_t strikers = 0;
        while (strikers < movedInUpdate_.size() && bodies_[movedInUpdate_[strikers]].kind == Kind::Striker) ++strikers;
        for (size_t k = strikers; k < movedInUpdate_.size(); ++k) coin(bodies_[movedInUpdate_[k]]);
        for (size_t k = 0; k < strikers; ++k) striker(bodies_[movedInUpdate_[k]]);
    }
    movedInUpdate_.clear();
    movedBits_ = 0;
}

inline void Solver::AdvanceTo(Body& b, i64 t) {
    const i64 dt = t - b.t;
    if (dt <= 0) return;
    b.t = t;
    if (b.vx == 0 && b.vy == 0) return;
    b.x += (b.vx * dt) >> kTimeShift;
    b.y += (b.vy * dt) >> kTimeShift;
    MarkMoved(b);
    b.movedInTurn = true;
}

void Solver::Wake(Batch& batch, Body& b, i64 now) {
    if (b.active || b.speed == 0) return;
    const uint32_t index = static_cast<uint32_t>(&b - bodies_.data());
    b.active = true;
    b.t = now;
    b.tMove = now;
    b.cells = {1, 0, 1, 0};
    if (b.restCells[0] <= b.restCells[1]) RestLeave(index);  // not entered when it went on from the last segment
    b.boxSlot = static_cast<uint32_t>(active_.size());
    active_.push_back(index);
    nextKeys_.push_back(kNever);
    // Empty boxes (they meet nothing) in its slot and the three after: the rest of its group of four if it joins
    // one, or a new group. Written either way, within the room Segment made, rather than branch on which: how many
    // move when a body is woken follows no pattern.
    static constexpr int32_t kEmptyLow[4] = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
    static constexpr int32_t kEmptyHigh[4] = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    const size_t slot = b.boxSlot;
    std::memcpy(boxX0_.data() + slot, kEmptyLow, sizeof kEmptyLow);
    std::memcpy(boxY0_.data() + slot, kEmptyLow, sizeof kEmptyLow);
    std::memcpy(boxX1_.data() + slot, kEmptyHigh, sizeof kEmptyHigh);
    std::memcpy(boxY1_.data() + slot, kEmptyHigh, sizeof kEmptyHigh);
    const size_t groups = (slot + 4) & ~size_t{3};
    for (auto* column : {&boxX0_, &boxX1_, &boxY0_, &boxY1_}) column->SetSize(groups);
    PathChanged(index, pathSpan_);
    if (usePathGrid_) {
        GridInsert(index, pathSpan_);
    } else if (active_.size() > kFewMovers) {
        usePathGrid_ = true;
        for (uint32_t i : active_) GridInsert(i, pathSpan_);
    }
    NoteStart(batch, b);
}

void Solver::NoteStart(Batch& batch, Body& b) {
    if (b.moving) return;
    // Set in motion (a shot, or a contact): that is reported first.
    b.moving = true;
    auto pending =
        pendingHalts_.empty() ? pendingHalts_.end() : std::find(pendingHalts_.begin(), pendingHalts_.end(), b.serial);
    if (pending != pendingHalts_.end()) {
        pendingHalts_.erase(pending);  // it never came to rest as far as the listener knows
    } else {
        const Cb cb = b.kind == Kind::Striker ? Cb::OnStricker_StartedMoving : Cb::OnCoin_StartMoving;
        if (observers_.Has(cb)) batch.emplace_back(cb, b.name, b.serial);
    }
    if (!b.movedInTurn) {
        b.firstVx = b.vx;
        b.firstVy = b.vy;
    }
}

void Solver::PathChanged(uint32_t index, i64 span) {
    const Body& b = bodies_[index];
    const PathBox q =
        pathBox(b.x, b.y, (b.vx * (span - b.t)) >> kTimeShift, (b.vy * (span - b.t)) >> kTimeShift, b.r);
    const size_t slot = b.boxSlot;
    boxX0_[slot] = q.x0;
    boxX1_[slot] = q.x1;
    boxY0_[slot] = q.y0;
    boxY1_[slot] = q.y1;
}

void Solver::GridInsert(uint32_t index, i64 span) {
    const Body& b = bodies_[index];
    i64 x1 = b.x, y1 = b.y;
    if (b.active) {
        x1 += (b.vx * (span - b.t)) >> kTimeShift;
        y1 += (b.vy * (span - b.t)) >> kTimeShift;
    }
    const int nx0 = cellOf(std::min(b.x, x1) - b.r), nx1 = cellOf(std::max(b.x, x1) + b.r);
    const int ny0 = cellOf(std::min(b.y, y1) - b.r), ny1 = cellOf(std::max(b.y, y1) + b.r);
    // Entered once per cell and segment: it keeps the box of cells it is in, and a new path is entered only in
    // the cells of the box around both that it is not in yet.
    Body& e = bodies_[index];
    const auto& c = e.cells;
    const bool had = c[0] <= c[1];
    const int ux0 = had ? std::min(nx0, int{c[0]}) : nx0, ux1 = had ? std::max(nx1, int{c[1]}) : nx1;
    const int uy0 = had ? std::min(ny0, int{c[2]}) : ny0, uy1 = had ? std::max(ny1, int{c[3]}) : ny1;
    for (int cy = uy0; cy <= uy1; ++cy) {
        for (int cx = ux0; cx <= ux1; ++cx) {
            if (had && cx >= c[0] && cx <= c[1] && cy >= c[2] && cy <= c[3]) continue;
            auto& cell = pathGrid_[static_cast<size_t>(cy * kGridSide + cx)];
            if (cell.empty()) pathCellsUsed_.push_back(static_cast<uint32_t>(cy * kGridSide + cx));
            cell.push_back(index);
        }
    }
    e.cells = {static_cast<int8_t>(ux0), static_cast<int8_t>(ux1), static_cast<int8_t>(uy0), static_cast<int8_t>(uy1)};
}

namespace {

// A cell list's growth, out of line: entering cells then needs few registers.
[[gnu::noinline]] void pushGrowing(std::vector<uint32_t>& cell, uint32_t index) { cell.push_back(index); }

}  // namespace

void Solver::RestEnter(uint32_t index) {
    Body& b = bodies_[index];
    int x0, x1, y0, y1;
    // A body inside the grid's span needs none of cellOf's clamping.
    const i64 lx = rawCell(b.x - b.r), hx = rawCell(b.x + b.r);
    const i64 ly = rawCell(b.y - b.r), hy = rawCell(b.y + b.r);
    if ((lx | ly | b.r) >= 0 && hx < kGridSide && hy < kGridSide) [[likely]] {
        x0 = static_cast<int>(lx), x1 = static_cast<int>(hx), y0 = static_cast<int>(ly), y1 = static_cast<int>(hy);
    } else {
        x0 = cellOf(b.x - b.r), x1 = cellOf(b.x + b.r), y0 = cellOf(b.y - b.r), y1 = cellOf(b.y + b.r);
    }
    b.restCells = {static_cast<int8_t>(x0), static_cast<int8_t>(x1), static_cast<int8_t>(y0), static_cast<int8_t>(y1)};
    b.restX = b.x;
    b.restY = b.y;
    const uint32_t bits = ((2u << x1) - 1) & ~((1u << x0) - 1);
    std::vector<uint32_t>* row = restGrid_.data() + y0 * kGridSide;
    for (int cy = y0; cy <= y1; ++cy, row += kGridSide) {
        restRows_[static_cast<size_t>(cy)] |= bits;
        for (int cx = x0; cx <= x1; ++cx) {
            std::vector<uint32_t>& cell = row[cx];
            if (cell.size() == cell.capacity()) [[unlikely]] {
                pushGrowing(cell, index);
            } else {
                cell.push_back(index);
                if (cell.size() > cell.capacity()) __builtin_unreachable();
            }
        }
    }
}

void Solver::RestLeave(uint32_t index) {
    Body& b = bodies_[index];
    const auto c = b.restCells;
    std::vector<uint32_t>* row = restGrid_.data() + c[2] * kGridSide;
    for (int cy = c[2]; cy <= c[3]; ++cy, row += kGridSide) {
        for (int cx = c[0]; cx <= c[1]; ++cx) {
            std::vector<uint32_t>& cell = row[cx];
            // Cell lists are short: a plain scan for the first entry.
            uint32_t* it = cell.data();
            uint32_t* const end = it + cell.size();
            while (it != end && *it != index) ++it;
            if (it != end) {
                *it = end[-1];
                cell.pop_back();
            }
            if (cell.empty()) restRows_[static_cast<size_t>(cy)] &= ~(1u << cx);
        }
    }
    b.restCells = {1, 0, 1, 0};
}

void Solver::RefreshRestGrid() {
    static_assert(std::tuple_size_v<decltype(restRows_)> == kGridSide);
    if (restGrid_.size() != static_cast<size_t>(kGridSide * kGridSide)) {
        restGrid_.resize(kGridSide * kGridSide);
        pathGrid_.resize(kGridSide * kGridSide);
    }
    const bool current = restGridCurrent_ && restGridEpoch_ == bodiesEpoch_ && entries_ == restGridEntries_ + 1;
    restGridCurrent_ = false;
    if (current) return;  // starters_ are the bodies the last segment left moving, in body order
    // The free boxes of the last update were found among the bodies, pockets and line obstacles as they were then.
    ++staticEpoch_;
    starters_.clear();
    if (restGridEpoch_ != bodiesEpoch_) {
        // Indexes moved: enter every resting body again. Cell lists are kept in index order for the first
        // entries; the order of candidates never decides anything (contacts are ordered by time and index).
        // Only the cells marked occupied hold anything.
        for (size_t cy = 0; cy < restRows_.size(); ++cy) {
            for (uint32_t bits = restRows_[cy]; bits != 0; bits &= bits - 1) {
                restGrid_[cy * kGridSide + static_cast<size_t>(__builtin_ctz(bits))].clear();
            }
        }
        restRows_.fill(0);
        for (size_t i = 0; i < bodies_.size(); ++i) {
            Body& b = bodies_[i];
            b.restCells = {1, 0, 1, 0};
            if (b.speed == 0) {
                RestEnter(static_cast<uint32_t>(i));
            } else if (i < dynamicEnd_) {
                starters_.push_back(static_cast<uint32_t>(i));
            }
        }
        restGridEpoch_ = bodiesEpoch_;
        return;
    }
    // Bodies moved or set in motion between updates (placed, settled, fired) take their new cells.
    for (size_t i = 0; i < bodies_.size(); ++i) {
        Body& b = bodies_[i];
        const bool entered = b.restCells[0] <= b.restCells[1];
        if (b.speed != 0) {
            if (entered) RestLeave(static_cast<uint32_t>(i));
            if (i < dynamicEnd_) starters_.push_back(static_cast<uint32_t>(i));
        } else if (!entered || b.restX != b.x || b.restY != b.y) {
            if (entered) RestLeave(static_cast<uint32_t>(i));
            RestEnter(static_cast<uint32_t>(i));
        }
    }
}

void Solver::FindNext(uint32_t index, i64 now, i64 span, bool movers) {
    Body& b = bodies_[index];
    b.nextTime = kNever;
    b.nextKind = 0;
    b.nextOther = 0;
    b.nextVersion = 0;
    if (!b.active || b.captured) return;
    const i64 rest = span - now;
    // Where the body is now, and how far it goes by the end of the segment.
    const i64 px = b.x + ((b.vx * (now - b.t)) >> kTimeShift);
    const i64 py = b.y + ((b.vy * (now - b.t)) >> kTimeShift);
    const i64 wx = (b.vx * rest) >> kTimeShift;
    const i64 wy = (b.vy * rest) >> kTimeShift;
    auto offer = [&](i64 t, i32 kind, i32 other, uint32_t version) {
        offerContact(b, now, span, t, kind, other, version);
    };
    const i64 lx = pathLow(px, wx), hx = pathHigh(px, wx), ly = pathLow(py, wy), hy = pathHigh(py, wy);
    const bool statics = !InFreeBox(b, lx, hx, ly, hy);

    // Discs (moving, resting and obstacle coins) in the cells of the path.
    int cx0, cx1, cy0, cy1;
    {
        // A path inside the grid's span needs none of cellOf's clamping.
        const i64 clx = rawCell(lx - b.r), chx = rawCell(hx + b.r);
        const i64 cly = rawCell(ly - b.r), chy = rawCell(hy + b.r);
        // As unsigned values: 0 <= clx <= chx < kGridSide, and the same in y.
        if (static_cast<u64>(clx) <= static_cast<u64>(chx) && static_cast<u64>(chx) < kGridSide &&
            static_cast<u64>(cly) <= static_cast<u64>(chy) && static_cast<u64>(chy) < kGridSide) [[likely]] {
            cx0 = static_cast<int>(clx), cx1 = static_cast<int>(chx);
            cy0 = static_cast<int>(cly), cy1 = static_cast<int>(chy);
        } else {
            cx0 = cellOf(lx - b.r), cx1 = cellOf(hx + b.r);
            cy0 = cellOf(ly - b.r), cy1 = cellOf(hy + b.r);
        }
    }
    const uint32_t stamp = ++stampNow_;
    b.stamp = stamp;
    // Inlined: they run for every candidate, and a call costs about a fifth of what they do.
    // `screened`: the pair is known to pass pathsApart already.
    auto test = [&](const Body& o, uint32_t j, i64 ox, i64 oy, i64 ovx, i64 ovy, bool screened)
        __attribute__((always_inline)) {
        const i64 reach = b.r + o.r;
        const i64 dx = px - ox, dy = py - oy;
        const i64 rx = wx - ovx, ry = wy - ovy;
        if (!screened && pathsApart(dx, dy, rx, ry, reach)) return;
        // The kind and version only for a time found: most pairs that get this far are parting.
        const i64 t = timeOfImpact(dx, dy, rx, ry, reach, now, rest);
        if (t > span) return;
        offer(t, o.kind == Kind::Obstacle ? kHitObstacle : kHitBody, static_cast<i32>(j), o.version);
    };
    // One inlined test for both kinds: a resting one is where it lies, with no path. Masked by whether it moves,
    // not chosen by a branch: the candidates timed come resting and moving in no order a predictor learns.
    auto either = [&](const Body& o, uint32_t j, bool screened) __attribute__((always_inline)) {
        const i64 moves = -static_cast<i64>(o.active);
        const i64 dt = (now - o.t) & moves, left = rest & moves;
        test(o, j, o.x + ((o.vx * dt) >> kTimeShift), o.y + ((o.vy * dt) >> kTimeShift), (o.vx * left) >> kTimeShift,
             (o.vy * left) >> kTimeShift, screened);
    };
    // Any candidate (the path grid holds both kinds, a body in several cells).
    auto consider = [&](uint32_t j) __attribute__((always_inline)) {
        Body& o = bodies_[j];
        if (o.stamp == stamp || o.captured) return;
        o.stamp = stamp;
        either(o, j, false);
    };
    if (usePathGrid_) {
        for (int cy = cy0; cy <= cy1; ++cy) {
            for (int cx = cx0; cx <= cx1; ++cx) {
                const size_t cell = static_cast<size_t>(cy * kGridSide + cx);
                if (statics) {
                    for (uint32_t j : restGrid_[cell]) consider(j);
                }
                for (uint32_t j : pathGrid_[cell]) consider(j);
            }
        }
    } else {
        // The candidates are first listed without a branch on any of them: those surely missed (missesSurely), a
        // resting one already listed from another cell and a pocketed mover take no place in the list. Only the
        // rest, usually few, are timed.
        const size_t room = bodies_.size() + active_.size() + 1;
        if (candidates_.size() < room) [[unlikely]] {
            candidates_.resize(room);
        }
        uint32_t* const listed = candidates_.data();
        size_t count = 0;
        if (statics) {
            // Resting discs and obstacle coins (never pocketed or moving, but in as many cells as they cover).
            const uint32_t columns = ((2u << cx1) - 1) & ~((1u << cx0) - 1);
            // pathsApart of a resting disc, as the disc's square against the path's box grown by the radius: the
            // same test (no sum can wrap on the board) in fewer operations and registers.
            const i64 bx0 = lx - b.r, bx1 = hx + b.r, by0 = ly - b.r, by1 = hy + b.r;
            for (int cy = cy0; cy <= cy1; ++cy) {
                for (uint32_t bits = restRows_[static_cast<size_t>(cy)] & columns; bits != 0; bits &= bits - 1) {
                    const int cx = __builtin_ctz(bits);
                    for (uint32_t j : restGrid_[static_cast<size_t>(cy * kGridSide + cx)]) {
                        Body& o = bodies_[j];
                        const bool fresh = o.stamp != stamp;
                        o.stamp = stamp;
                        listed[count] = j;
                        const bool apart =
                            (o.x + o.r <= bx0) | (o.x - o.r >= bx1) | (o.y + o.r <= by0) | (o.y - o.r >= by1);
                        count += fresh & !apart;
                    }
                }
            }
            // The products only for those the box test leaves.
            const size_t boxed = count;
            count = 0;
            for (size_t m = 0; m < boxed; ++m) {
                const uint32_t j = listed[m];
                const Body& o = bodies_[j];
                listed[count] = j;
                count += !partsSurely(px - o.x, py - o.y, wx, wy, b.r + o.r);
            }
        }
        if (movers) {
            // Only boxes that meet this path's box can hold a contact within the segment.
            const i64 bx0 = lx - b.r, bx1 = hx + b.r;
            const i64 by0 = ly - b.r, by1 = hy + b.r;
            const int32_t qx0 = boxLow(bx0), qx1 = boxHigh(bx1), qy0 = boxLow(by0), qy1 = boxHigh(by1);
            const size_t groups = boxX0_.size();
            // The slots of the boxes hit, all in one pass, as one bit each (at most kFewMovers and the padding:
            // beyond them the path grid is used); then the bodies in them.
            static_assert(kFewMovers + 4 <= 64, "a bit for each slot");
            u64 hit = 0;
            int32_t* const x0 = boxX0_.data();
            int32_t* const x1 = boxX1_.data();
            const int32_t* const y0 = boxY0_.data();
            const int32_t* const y1 = boxY1_.data();
            // The body's own box is made empty (as the padding is) for the pass, so it is not found.
            const size_t own = b.boxSlot;
            const int32_t ownX0 = x0[own], ownX1 = x1[own];
            x0[own] = INT32_MAX;
            x1[own] = INT32_MIN;
            for (size_t k = 0; k < groups; k += 4) {
                // bit j: the box of slot k + j meets this path's box
                const unsigned hits = boxesMeet4(x0, x1, y0, y1, k, qx0, qx1, qy0, qy1);
                hit |= u64{hits} << k;
            }
            x0[own] = ownX0;
            x1[own] = ownX1;
            // Each moving body has one slot, so none is found twice; only a pocketed one is left out.
            for (; hit != 0; hit &= hit - 1) {
                const uint32_t j = active_[static_cast<size_t>(__builtin_ctzll(hit))];
                const Body& o = bodies_[j];
                const i64 ox = o.x + ((o.vx * (now - o.t)) >> kTimeShift);
                const i64 oy = o.y + ((o.vy * (now - o.t)) >> kTimeShift);
                const i64 rx = wx - ((o.vx * rest) >> kTimeShift), ry = wy - ((o.vy * rest) >> kTimeShift);
                listed[count] = j;
                count += !o.captured & !missesSurely(px - ox, py - oy, rx, ry, b.r + o.r);
            }
        }
        // Each listed pair passed pathsApart on the way in.
        for (size_t m = 0; m < count; ++m) {
            const uint32_t j = listed[m];
            either(bodies_[j], j, true);
        }
    }

    // No cushion, pocket or line obstacle is within reach of a path in the open middle of the board.
    if (statics) {
        const i64 open = std::min(kCushion - b.r - 1, captureFree_ - 1);
        const bool middle = lines_.empty() & (lx > -open) & (hx < open) & (ly > -open) & (hy < open);
        if (!middle) FindStatic(b, now, span, px, py, wx, wy);
    }
    nextKeys_[b.boxSlot] = contactKey(b.nextTime, index);
}

void Solver::FindStatic(Body& b, i64 now, i64 span, i64 px, i64 py, i64 wx, i64 wy) {
    const i64 rest = span - now;
    auto offer = [&](i64 t, i32 kind, i32 other, uint32_t version) {
        offerContact(b, now, span, t, kind, other, version);
    };
    // Cushions: w0 left, w1 right, w2 bottom, w3 top.
    const i64 lim = kCushion - b.r;
    auto wall = [&](i64 p, i64 w, i32 low, i32 high) {
        if (w < 0) {
            if (p <= -lim) {
                offer(now, kHitWall, low, 0);
            } else if (p + w < -lim) {
                offer(now + static_cast<i64>(static_cast<i128>(rest) * (p + lim) / -w), kHitWall, low, 0);
            }
        } else if (w > 0) {
            if (p >= lim) {
                offer(now, kHitWall, high, 0);
            } else if (p + w > lim) {
                offer(now + static_cast<i64>(static_cast<i128>(rest) * (lim - p) / w), kHitWall, high, 0);
            }
        }
    };
    wall(px, wx, 0, 1);
    wall(py, wy, 2, 3);

    // Line obstacles: the band along the segment, and its two end points.
    for (size_t k = 0; k < lines_.size(); ++k) {
        const LineObstacle& l = lines_[k];
        const i32 other = static_cast<i32>(k);
        const LineFrame f = frameOf(l);
        const i64 ex = std::max(l.ax, l.bx) + b.r, sx = std::min(l.ax, l.bx) - b.r;
        const i64 ey = std::max(l.ay, l.by) + b.r, sy = std::min(l.ay, l.by) - b.r;
        if (std::min(px, px + wx) >= ex || std::max(px, px + wx) <= sx || std::min(py, py + wy) >= ey ||
            std::max(py, py + wy) <= sy) {
            continue;
        }
        offer(wideTimeOfImpact(px - l.ax, py - l.ay, wx, wy, b.r, now, rest), kHitLine, other, 0);
        offer(wideTimeOfImpact(px - l.bx, py - l.by, wx, wy, b.r, now, rest), kHitLine, other, 0);
        if (f.len == 0) continue;
        const i64 h0 = lineDistance(f, px - l.ax, py - l.ay);
        const i64 hw = lineDistance(f, wx, wy);
        const i64 side = h0 > 0 ? 1 : (h0 < 0 ? -1 : (hw > 0 ? -1 : 1));
        const i64 gap = side * h0 - b.r;  // distance of the disc's edge from the line
        const i64 approach = -side * hw;  // how far the path closes on it
        i64 t = kNever;
        i64 cx = px, cy = py;
        if (gap <= 0) {
            if (approach > kOverlapTolerance || gap < -kOverlapTolerance) t = now;
        } else if (approach > gap) {
            const i64 frac = static_cast<i64>(static_cast<i128>(rest) * gap / approach);
            t = now + frac;
            cx = px + static_cast<i64>(static_cast<i128>(wx) * gap / approach);
            cy = py + static_cast<i64>(static_cast<i128>(wy) * gap / approach);
        }
        if (t == kNever) continue;
        const i128 dot = lineDot(f, cx - l.ax, cy - l.ay);
        if (dot > 0 && dot < f.len2) offer(t, kHitLine, other, 0);
    }

    // Pockets, only near the corners.
    const i64 far = std::max({std::abs(px), std::abs(py), std::abs(px + wx), std::abs(py + wy)});
    if (far >= captureFree_) {
        const bool striker = b.kind == Kind::Striker;
        for (size_t k = 0; k < captures_.size(); ++k) {
            const CaptureDisc& p = captures_[k];
            const i64 capture = striker ? p.striker : p.coin;
            if (capture <= 0) continue;
            const i64 dx = px - p.x, dy = py - p.y;
            if (pathsApart(dx, dy, wx, wy, capture)) continue;
            offer(timeOfImpact(dx, dy, wx, wy, capture, now, rest, true), kFall, static_cast<i32>(k), 0);
        }
    }
}

bool Solver::FindFreeBox(Body& b, i64 lx, i64 hx, i64 ly, i64 hy) {
    // The path box (lx..hx, ly..hy) stretched up to kFreeLookahead segments ahead in the directions the body
    // moves, within the cushions, then cut short before every pocket's capture square, line obstacle box and
    // resting disc's square in its way. Which of the two axes a square cuts only decides how long the box
    // lasts; what the box leaves out is exact either way.
    // Not looked for again at once when there is none, and less often the longer there is none.
    b.freeRetry = segmentSerial_ + (u64{2} << std::min<uint32_t>(b.freeMisses, 2));
    ++b.freeMisses;
    const i64 lim = kCushion - b.r - 1;
    // Each test of a chain like this one is taken at random from body to body: one branch for the whole chain.
    if ((lx < -lim) | (hx > lim) | (ly < -lim) | (hy > lim)) return false;
    const i64 ax = ((b.vx * pathSpan_) >> kTimeShift) * kFreeLookahead;
    const i64 ay = ((b.vy * pathSpan_) >> kTimeShift) * kFreeLookahead;
    // The directions the body moves in, as masks (all ones leftward or downward) applied by selects: the compiler
    // would otherwise branch on them again for every square, and the way a break's bodies go follows no pattern.
    const i64 leftward = ax >> 63, downward = ay >> 63;
    auto pick = [](i64 mask, i64 ifClear, i64 ifSet) { return ifClear ^ ((ifClear ^ ifSet) & mask); };
    const i64 sx = std::abs(ax), sy = std::abs(ay);
    // How far the box reaches past the path box in the x and y the body moves toward.
    i64 ex = std::min(sx, pick(leftward, lim - hx, lx + lim));
    i64 ey = std::min(sy, pick(downward, lim - hy, ly + lim));
    // Cuts the reach short of the closed square q; false when q meets the path box itself.
    auto cut = [&](i64 qx0, i64 qx1, i64 qy0, i64 qy1) {
        // Gaps ahead of the path box to the square and behind it (negative: the ranges meet in that axis).
        const i64 fx = qx0 - hx, bx = lx - qx1, fy = qy0 - hy, by = ly - qy1;
        const i64 gx = pick(leftward, fx, bx), gy = pick(downward, fy, by);
        const i64 rx = fx ^ bx ^ gx, ry = fy ^ by ^ gy;
        // Behind the path box in an axis (the box does not reach back there), or beyond the reach.
        if ((rx > 0) | (ry > 0) | (gx > ex) | (gy > ey)) return true;
        if (gx <= 0 && gy <= 0) return false;
        // Keep the cut that leaves more of the way ahead: reach over speed, compared across.
        if (gy <= 0 || (gx > 0 && (gx - 1) * sy >= (gy - 1) * sx)) {
            if (gx > 0) {
                ex = std::min(ex, gx - 1);
                return true;
            }
        }
        ey = std::min(ey, gy - 1);
        return true;
    };
    const i64 x0 = lx - (ex & leftward), x1 = hx + (ex & ~leftward);
    const i64 y0 = ly - (ey & downward), y1 = hy + (ey & ~downward);
    // Pockets only matter when the box reaches captureFree_ in some axis (its ends tell: x0 <= x1, y0 <= y1).
    if ((x0 <= -captureFree_) | (x1 >= captureFree_) | (y0 <= -captureFree_) | (y1 >= captureFree_)) {
        const bool striker = b.kind == Kind::Striker;
        for (const CaptureDisc& p : captures_) {
            const i64 capture = striker ? p.striker : p.coin;
            if (capture > 0 && !cut(p.x - capture, p.x + capture, p.y - capture, p.y + capture)) return false;
        }
    }
    for (const LineObstacle& l : lines_) {
        if (!cut(std::min(l.ax, l.bx) - b.r, std::max(l.ax, l.bx) + b.r, std::min(l.ay, l.by) - b.r,
                 std::max(l.ay, l.by) + b.r)) {
            return false;
        }
    }
    // The box lies within the cushions, so its discs' reach (x0 - r .. x1 + r, within +-(kCushion - 1)) needs none
    // of cellOf's clamping.
    static_assert(kCushion <= kGridOrigin, "the cushions lie within the grid");
    auto cell = [](i64 v) { return static_cast<int>(rawCell(v)); };
    const int cx0 = cell(x0 - b.r), cx1 = cell(x1 + b.r), cy0 = cell(y0 - b.r), cy1 = cell(y1 + b.r);
    const uint32_t columns = ((2u << cx1) - 1) & ~((1u << cx0) - 1);
    for (int cy = cy0; cy <= cy1; ++cy) {
        for (uint32_t bits = restRows_[static_cast<size_t>(cy)] & columns; bits != 0; bits &= bits - 1) {
            const int cx = __builtin_ctz(bits);
            for (uint32_t j : restGrid_[static_cast<size_t>(cy * kGridSide + cx)]) {
                const Body& o = bodies_[j];
                const i64 reach = b.r + o.r;
                if (!cut(o.x - reach, o.x + reach, o.y - reach, o.y + reach)) return false;
            }
        }
    }
    b.freeX0 = lx - (ex & leftward);
    b.freeX1 = hx + (ex & ~leftward);
    b.freeY0 = ly - (ey & downward);
    b.freeY1 = hy + (ey & ~downward);
    b.freeEpoch = staticEpoch_;
    b.freeMisses = 0;
    return true;
}

void Solver::RestEnterInSegment(uint32_t index) {
    RestEnter(index);
    // The free boxes it now lies in are free no longer.
    // Read once: for all the compiler knows, dropping a box below could change them.
    const Body& o = bodies_[index];
    const i64 ox = o.x, oy = o.y, radius = o.r;
    const u64 epoch = staticEpoch_;
    for (uint32_t k : active_) {
        Body& m = bodies_[k];
        const i64 reach = m.r + radius;
        // One test of all five and a masked store, not branches: which boxes a body comes to rest in follows no
        // pattern.
        const bool dropped = (m.freeEpoch == epoch) & (ox - reach <= m.freeX1) & (ox + reach >= m.freeX0) &
                             (oy - reach <= m.freeY1) & (oy + reach >= m.freeY0);
        m.freeEpoch &= u64{dropped} - 1;
    }
}

void Solver::PairMovers(i64 span) {
    // Every moving body is at time 0 when a segment starts, so each pair's time of impact comes out the same from
    // either side (the relative path only changes sign): it is solved once and offered to both.
    const size_t n = active_.size();
    const i64* const wx = startWx_.data();
    const i64* const wy = startWy_.data();
    const int32_t* const x0 = boxX0_.data();
    const int32_t* const x1 = boxX1_.data();
    const int32_t* const y0 = boxY0_.data();
    const int32_t* const y1 = boxY1_.data();
    auto pair = [&](size_t k, size_t m) __attribute__((always_inline)) {
        const uint32_t i = active_[k], j = active_[m];
        Body& b = bodies_[i];
        Body& o = bodies_[j];
        const i64 reach = b.r + o.r;
        const i64 dx = b.x - o.x, dy = b.y - o.y;
        const i64 rx = wx[k] - wx[m], ry = wy[k] - wy[m];
        if (pathsApart(dx, dy, rx, ry, reach)) return;
        const i64 t = timeOfImpact(dx, dy, rx, ry, reach, 0, span);
        if (t == kNever) return;
        offerContact(b, 0, span, t, kHitBody, static_cast<i32>(j), o.version);
        offerContact(o, 0, span, t, kHitBody, static_cast<i32>(i), b.version);
        nextKeys_[k] = contactKey(b.nextTime, i);
        nextKeys_[m] = contactKey(o.nextTime, j);
    };
    // Each box against those of the later slots, four at a time: the pairs whose boxes meet are one mask of every
    // slot per mover, and the movers with any are one more mask, so the only branches that depend on the boxes are
    // the walks over their set bits (a sort or a sweep of the boxes takes one unpredictable branch per pair looked
    // at). The pairs are timed once every mask is found; timing them changes no box.
    static_assert(kFewMovers <= 64, "the slots of the movers paired here are the bits of one word");
    const size_t groups = boxX0_.size();  // whole groups of four, the padding boxes empty
    u64 hitsOf[kFewMovers];
    u64 withHits = 0;  // bit k: some later box meets box k
    for (size_t k = 0; k + 1 < n; ++k) {
        const int32_t qx0 = x0[k], qx1 = x1[k], qy0 = y0[k], qy1 = y1[k];
        u64 hits = 0;  // bit q: the box of slot q meets box k
        for (size_t g = (k + 1) & ~size_t{3}; g < groups; g += 4) {
            const unsigned meet = boxesMeet4(x0, x1, y0, y1, g, qx0, qx1, qy0, qy1);
            hits |= u64{meet} << g;
        }
        hits &= ~u64{1} << k;  // only the slots after k
        hitsOf[k] = hits;
        withHits |= u64{hits != 0} << k;
    }
    for (; withHits != 0; withHits &= withHits - 1) {
        const size_t k = static_cast<size_t>(__builtin_ctzll(withHits));
        u64 hits = hitsOf[k];
        do {
            pair(k, static_cast<size_t>(__builtin_ctzll(hits)));
            hits &= hits - 1;
        } while (hits != 0);
    }
}

void Solver::Segment(Batch& batch, i64 span) {
    const size_t n = dynamicEnd_;
    ++segmentSerial_;
    for (uint32_t cell : pathCellsUsed_) pathGrid_[cell].clear();
    pathCellsUsed_.clear();
    usePathGrid_ = false;
    pathSpan_ = span;
    // The bodies moving at the start, woken in body order: as Wake does for each, with the columns written in
    // place. They have room for every dynamic body (each is woken at most once a segment) and the padding of its
    // group of four.
    const size_t room = n + 4;
    if (columnRoom_ < room) {
        active_.Reserve(room);
        nextKeys_.Reserve(room);
        startWx_.Reserve(room);
        startWy_.Reserve(room);
        for (auto* column : {&boxX0_, &boxX1_, &boxY0_, &boxY1_}) column->Reserve(room);
        columnRoom_ = room;
    }
    uint32_t* const activeOut = active_.data();
    i64* const nextOut = nextKeys_.data();
    i64* const wxOut = startWx_.data();
    i64* const wyOut = startWy_.data();
    int32_t* const x0Out = boxX0_.data();
    int32_t* const x1Out = boxX1_.data();
    int32_t* const y0Out = boxY0_.data();
    int32_t* const y1Out = boxY1_.data();
    size_t woken = 0;
    // A mover whose path stays in its free box meets nothing but another moving body (PairMovers offers those);
    // the others, one bit each, look for a new box or for their next contact below. Which paths leave their boxes
    // follows no pattern: tested here with the path ends at hand, they cost one walk, not a branch each. Past
    // kFewMovers the bits are not used (every mover looks), so the shift only has to stay defined.
    u64 leaving = 0;
    for (uint32_t i : starters_) {
        Body& b = bodies_[i];
        b.lastTime = -1;
        if (b.captured || b.active || b.speed == 0) continue;
        b.active = true;
        b.t = 0;
        b.tMove = 0;
        b.cells = {1, 0, 1, 0};
        if (b.restCells[0] <= b.restCells[1]) RestLeave(i);
        b.boxSlot = static_cast<uint32_t>(woken);
        activeOut[woken] = i;
        nextOut[woken] = kNever;
        b.nextTime = kNever;  // none found yet
        b.nextKind = 0;
        b.nextOther = 0;
        b.nextVersion = 0;
        if (!b.moving) NoteStart(batch, b);  // set in motion since the last segment
        // Its path over the whole segment and the box of it.
        const i64 wx = (b.vx * span) >> kTimeShift, wy = (b.vy * span) >> kTimeShift;
        wxOut[woken] = wx;
        wyOut[woken] = wy;
        const PathBox q = pathBox(b.x, b.y, wx, wy, b.r);
        leaving |= u64{!InFreeBox(b, pathLow(b.x, wx), pathHigh(b.x, wx), pathLow(b.y, wy), pathHigh(b.y, wy))}
                   << (woken & 63);
        x0Out[woken] = q.x0;
        x1Out[woken] = q.x1;
        y0Out[woken] = q.y0;
        y1Out[woken] = q.y1;
        ++woken;
    }
    // Padded with empty boxes (they meet nothing) to whole groups of four.
    const size_t groups = (woken + 3) & ~size_t{3};
    // Four of each, within the room (those past the last group are not used), copied whole.
    static constexpr int32_t kEmptyLow[4] = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
    static constexpr int32_t kEmptyHigh[4] = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    std::memcpy(x0Out + woken, kEmptyLow, sizeof kEmptyLow);
    std::memcpy(y0Out + woken, kEmptyLow, sizeof kEmptyLow);
    std::memcpy(x1Out + woken, kEmptyHigh, sizeof kEmptyHigh);
    std::memcpy(y1Out + woken, kEmptyHigh, sizeof kEmptyHigh);
    active_.SetSize(woken);
    for (auto* column : {&nextKeys_, &startWx_, &startWy_}) column->SetSize(woken);
    for (auto* column : {&boxX0_, &boxX1_, &boxY0_, &boxY1_}) column->SetSize(groups);
    if (woken == 0) return;
    if (active_.size() > kFewMovers) {
        usePathGrid_ = true;
        for (uint32_t i : active_) GridInsert(i, span);
    }
    // Only bodies woken below are added to active_ from here on; the first ones were woken in body order.
    if (usePathGrid_) {
        for (size_t k = 0; k < active_.size(); ++k) FindNext(active_[k], 0, span);
    } else {
        // The movers whose paths leave their free boxes (found above).
        for (; leaving != 0; leaving &= leaving - 1) {
            const size_t k = static_cast<size_t>(__builtin_ctzll(leaving));
            Body& b = bodies_[active_[k]];
            const i64 wx = startWx_[k], wy = startWy_[k];
            if (b.freeRetry <= segmentSerial_ &&
                FindFreeBox(b, pathLow(b.x, wx), pathHigh(b.x, wx), pathLow(b.y, wy), pathHigh(b.y, wy))) {
                continue;
            }
            FindNext(active_[k], 0, span, false);
        }
        PairMovers(span);
    }

    // Every contact is resolved at its time; a runaway cascade (bodies jammed against each other) ends the
    // segment early rather than the update never ending: they go on in the next one.
    const size_t budget = 256 + 64 * n;
    i64 now = 0;
    size_t events = 0;
    for (; events < budget; ++events) {
        // The earliest next contact of all, the lower body index on a tie.
        // Two running minima, so the compares of neighbouring keys do not wait on each other.
        i64 first = kNever, second = kNever;
        const i64* key = nextKeys_.begin();
        const i64* const end = nextKeys_.end();
        for (; end - key >= 2; key += 2) {
            first = key[0] < first ? key[0] : first;
            second = key[1] < second ? key[1] : second;
        }
        if (key != end) first = *key < first ? *key : first;
        first = second < first ? second : first;
        if (first == kNever) {
            now = span;
            break;
        }
        Body& b = bodies_[static_cast<size_t>(first & ((i64{1} << kKeyIndexBits) - 1))];
        now = b.nextTime;
        const uint32_t index = static_cast<uint32_t>(&b - bodies_.data());
        if ((b.nextKind == kHitBody || b.nextKind == kHitObstacle) &&
            bodies_[static_cast<size_t>(b.nextOther)].version != b.nextVersion) {
            FindNext(index, now, span);  // the other body's path changed since: look again
            continue;
        }
        AdvanceTo(b, now);
        b.lastTime = now;
        b.lastKind = b.nextKind;
        b.lastOther = b.nextOther;
        if (b.nextKind == kHitBody) {
            Body& o = bodies_[static_cast<size_t>(b.nextOther)];
            AdvanceTo(o, now);
            o.lastTime = now;
            o.lastKind = kHitBody;
            o.lastOther = static_cast<i32>(index);
            ResolveBodies(batch, b, o);
            const uint32_t oi = static_cast<uint32_t>(b.nextOther);
            const bool resting = !o.active;
            Wake(batch, o, now);
            if (resting) o.freeEpoch = 0;  // a box it had was found before it came to rest
            if (o.active) {
                PathChanged(oi, span);
                if (usePathGrid_) GridInsert(oi, span);
            } else if (o.x != o.restX || o.y != o.restY) {
                RestLeave(oi);  // pushed out of an overlap without being set in motion
                RestEnterInSegment(oi);
            }
            PathChanged(index, span);
            if (usePathGrid_) GridInsert(index, span);
            FindNext(index, now, span);
            FindNext(oi, now, span);
        } else if (b.nextKind == kFall) {
            Capture(batch, b, b.nextOther);
        } else {
            ResolveStatic(batch, b, b.nextKind, b.nextOther);
            PathChanged(index, span);
            if (usePathGrid_) GridInsert(index, span);
            FindNext(index, now, span);
        }
    }

    // The end of the segment: every moving body to its end, then friction for the time it moved. Those that
    // come to rest enter the resting grid; the others start the next segment.
    const bool immediate = (flags & kFlagSwitchFrictionImmediate) != 0;
    starters_.Reserve(active_.size());
    uint32_t* const startersOut = starters_.data();
    size_t goOn = 0;
    for (uint32_t k : active_) {
        Body& b = bodies_[k];
        if (b.captured || !b.active) continue;
        // A segment cut short leaves its bodies where the last contact was.
        AdvanceTo(b, now);
        b.active = false;
        b.t = 0;
        if (b.speed != 0) {
            const i64 moved = span - b.tMove;
            const Material& m = MaterialOf(b);
            i64 decel = m.decelKinetic;
            if (b.speed <= m.staticThreshold) {
                decel = m.decelStatic;
            } else if (!immediate && b.speed < 2 * m.staticThreshold) {
                decel = m.decelStatic + (m.decelKinetic - m.decelStatic) * (b.speed - m.staticThreshold) /
                                            std::max<i64>(1, m.staticThreshold);
            }
            const i64 s = b.speed - static_cast<i64>((static_cast<i128>(decel) * moved) >> kTimeShift);
            if (s <= m.restSpeed || s <= 0) {
                b.vx = b.vy = b.speed = b.ux = b.uy = 0;
            } else {
                b.speed = s;
                b.vx = mulShift(s, b.ux, kUnitShift);
                b.vy = mulShift(s, b.uy, kUnitShift);
            }
        }
        if (b.speed == 0) {
            if (b.moving) QueueHalt(b);
            RestEnterInSegment(k);
        } else {
            startersOut[goOn++] = k;
        }
    }
    starters_.SetSize(goOn);
    // In body order, so the next segment wakes them in that order. Those woken at the start came in body order;
    // only bodies woken by a contact, appended after them, can break it.
    if (active_.size() != woken && !std::is_sorted(starters_.begin(), starters_.end())) {
        std::sort(starters_.begin(), starters_.end());
    }
}

void Solver::ResolveBodies(Batch& batch, Body& a, Body& b) {
    ++a.version;
    ++b.version;
    const i64 dx = a.x - b.x, dy = a.y - b.y;
    const i64 reach = a.r + b.r;
    const i64 d = static_cast<i64>(isqrt(static_cast<u128>(static_cast<i128>(dx) * dx + static_cast<i128>(dy) * dy)));
    i64 nx = kUnit, ny = 0;  // from b toward a; coincident centres part along x
    if (d > 0) unitVector(dx, dy, d, nx, ny);
    const size_t ia = MaterialIndex(a), ib = MaterialIndex(b);
    const Material& ma = mats_[ia];
    const Material& mb = mats_[ib];
    // b's share of the total mass (Q30): a's share of every push and impulse; b takes the rest.
    const i64 shareA = shares_[ia][ib];
    if (d < reach - kOverlapTolerance) {
        // Found overlapping (placed or fired so): apart at once, by inverse mass.
        const i64 pen = reach - d + kClearance;
        const i64 pushA = mulShr(pen, shareA, kUnitShift);
        const i64 pushB = pen - pushA;
        const i64 ax0 = a.x, ay0 = a.y, bx0 = b.x, by0 = b.y;
        a.x += mulShr(pushA, nx, kUnitShift);
        a.y += mulShr(pushA, ny, kUnitShift);
        b.x -= mulShr(pushB, nx, kUnitShift);
        b.y -= mulShr(pushB, ny, kUnitShift);
        // What the cushion holds back of one body's share the other takes.
        const auto heldB = hold(b, bx0, by0);
        a.x -= heldB[0];
        a.y -= heldB[1];
        const auto heldA = hold(a, ax0, ay0);
        b.x -= heldA[0];
        b.y -= heldA[1];
        hold(b, bx0, by0);
        MarkMoved(a);
        MarkMoved(b);
        a.movedInTurn = b.movedInTurn = true;
    }

    const i64 rvx = a.vx - b.vx, rvy = a.vy - b.vy;
    const i64 vn = mulShr(rvx, nx, kUnitShift) + mulShr(rvy, ny, kUnitShift);
    if (vn >= 0) return;  // separating already: no impulse and no report
    // The mean of two restitutions, both within 0 .. 4.0.
    const i64 e = (ma.bounce + mb.bounce) >> 1;
    // Rounded up, so the pair never stays approaching through rounding.
    const i64 impulse = static_cast<i64>((static_cast<i128>(-vn) * (kOne + e) + (kOne - 1)) >> 12);
    const i64 dva = mulShr(impulse, shareA, kUnitShift);
    const i64 dvb = impulse - dva;
    const i64 speedA = a.speed, speedB = b.speed;
    a.vx += mulShr(dva, nx, kUnitShift);
    a.vy += mulShr(dva, ny, kUnitShift);
    b.vx -= mulShr(dvb, nx, kUnitShift);
    b.vy -= mulShr(dvb, ny, kUnitShift);
    // A body past its ceiling hands the excess momentum back to the other: the pair's momentum holds.
    auto cap = [](Body& fast, const Material& mf, Body& other, const Material& mo) {
        const i128 s2 = static_cast<i128>(fast.vx) * fast.vx + static_cast<i128>(fast.vy) * fast.vy;
        if (s2 <= static_cast<i128>(mf.maxSpeed) * mf.maxSpeed) return;
        const i64 s = static_cast<i64>(isqrt(static_cast<u128>(s2)));
        const i64 cvx = mulDiv(fast.vx, mf.maxSpeed, s), cvy = mulDiv(fast.vy, mf.maxSpeed, s);
        other.vx += mulDiv(fast.vx - cvx, mf.mass, mo.mass);
        other.vy += mulDiv(fast.vy - cvy, mf.mass, mo.mass);
        fast.vx = cvx;
        fast.vy = cvy;
    };
    cap(b, mb, a, ma);
    cap(a, ma, b, mb);
    // A ceiling that would leave the pair closing (the one behind faster than the capped one ahead) yields to
    // contact: both go on together along the normal, still with the pair's momentum.
    const i64 closing = mulShr(a.vx - b.vx, nx, kUnitShift) + mulShr(a.vy - b.vy, ny, kUnitShift);
    if (closing < 0) {
        const i64 dvaIn = mulShr(-closing, shareA, kUnitShift);
        const i64 dvbIn = -closing - dvaIn;
        a.vx += mulShr(dvaIn, nx, kUnitShift);
        a.vy += mulShr(dvaIn, ny, kUnitShift);
        b.vx -= mulShr(dvbIn, nx, kUnitShift);
        b.vy -= mulShr(dvbIn, ny, kUnitShift);
    }
    refreshSpeed(a, kHardSpeedCap);
    refreshSpeed(b, kHardSpeedCap);
    if (batch.capacity() - batch.size() < 2) growBatch(batch, 2);
    ReportContact(batch, a, b.name, b.kind == Kind::Striker ? kBitStriker : kBitCoin, speedA);
    ReportContact(batch, b, a.name, a.kind == Kind::Striker ? kBitStriker : kBitCoin, speedB);
}

void Solver::ResolveStatic(Batch& batch, Body& b, i32 kind, i32 other) {
    ++b.version;
    const Material& m = MaterialOf(b);
    i64 nx = 0, ny = 0, e = m.bounce;
    const char* name = "";
    i32 bit = 0;
    if (kind == kHitWall) {
        const i64 lim = kCushion - b.r;
        if (other == 0) nx = kUnit, b.x = std::max(b.x, -lim);
        if (other == 1) nx = -kUnit, b.x = std::min(b.x, lim);
        if (other == 2) ny = kUnit, b.y = std::max(b.y, -lim);
        if (other == 3) ny = -kUnit, b.y = std::min(b.y, lim);
        name = kWallNames[other];
        bit = kBitWall;
    } else {
        i64 cx = 0, cy = 0, reach = b.r;
        if (kind == kHitObstacle) {
            const Body& o = bodies_[static_cast<size_t>(other)];
            cx = o.x;
            cy = o.y;
            reach += o.r;
            e = o.restitution;
            name = o.name;
            bit = kBitObstacle;
        } else {
            // The closest point of the segment.
            const LineObstacle& l = lines_[static_cast<size_t>(other)];
            const LineFrame f = frameOf(l);
            cx = l.ax;
            cy = l.ay;
            if (f.len2 > 0) {
                const i128 dot = lineDot(f, b.x - l.ax, b.y - l.ay);
                if (dot >= f.len2) {
                    cx = l.bx;
                    cy = l.by;
                } else if (dot > 0) {
                    cx = l.ax + static_cast<i64>(static_cast<i128>(f.abx) * dot / f.len2);
                    cy = l.ay + static_cast<i64>(static_cast<i128>(f.aby) * dot / f.len2);
                }
            }
            if (l.restitution >= 0) e = l.restitution;
            name = Intern(Cat("l", l.index));
            bit = kBitLine;
        }
        const i64 dx = b.x - cx, dy = b.y - cy;
        const i64 d =
            static_cast<i64>(isqrt(static_cast<u128>(static_cast<i128>(dx) * dx + static_cast<i128>(dy) * dy)));
        if (d > 0) {
            unitVector(dx, dy, d, nx, ny);
        } else {
            nx = b.speed != 0 ? -b.ux : kUnit;
            ny = b.speed != 0 ? -b.uy : 0;
        }
        if (d < reach - kOverlapTolerance) {
            const i64 push = reach - d + kClearance;
            const i64 x0 = b.x, y0 = b.y;
            b.x += mulShr(push, nx, kUnitShift);
            b.y += mulShr(push, ny, kUnitShift);
            hold(b, x0, y0);
            MarkMoved(b);
            b.movedInTurn = true;
        }
    }
    const i64 before = b.speed;
    if (!bounce(b, nx, ny, e)) return;
    RefreshSpeed(b, m.maxSpeed);
    if (batch.capacity() - batch.size() < 2) growBatch(batch, 2);  // the wall's report and the contact's
    if (kind == kHitWall && observers_.Has(Cb::OnWallCollision)) {
        batch.emplace_back(Cb::OnWallCollision, b.name, b.serial, toBoundary(before), toBoundary(m.maxSpeed));
    }
    ReportContact(batch, b, name, bit, before);
}

void Solver::Capture(Batch& batch, Body& b, i32 pocket) {
    const CaptureDisc& into = captures_[static_cast<size_t>(pocket)];
    // The body leaves the board before anyone hears of it.
    Event e(Cb::OnPocketed, b.name, 0, into.index, toBoundary(b.speed));
    if (debugVariant_ != 0) turnPocketed_.push_back(Cat(b.name, "@", into.index));
    NoteRemoved(b.serial);
    if (b.active) nextKeys_[b.boxSlot] = kNever;
    b.captured = true;
    capturedInUpdate_ = true;
    b.active = false;
    b.moving = false;
    b.movedInUpdate = false;
    ++b.version;
    pendingHalts_.erase(std::remove(pendingHalts_.begin(), pendingHalts_.end(), b.serial), pendingHalts_.end());
    batch.push_back(std::move(e));
    if (b.kind != Kind::Striker) batch.emplace_back(Cb::OnCoin_Destroy, b.name, 0);
}

namespace {

// A body in the sweep below; an obstacle coin holds -1 - its radius.
struct SweepKey {
    i64 x;
    int32_t y, r;
};

// Whether two keys of the sweep below overlap, given their radii.
inline bool keysOverlap(const SweepKey& a, const SweepKey& b, i64 ra, i64 rb) {
    // Sorted by x, the keys tested mostly lie apart in y: that is tested first, each axis as one unsigned range test
    // (which lets a gap of exactly a reach through, for the squares to refuse).
    const i64 dy = i64{a.y} - b.y, reach = ra + rb;
    if (static_cast<u64>(dy + reach) >= static_cast<u64>(2 * reach)) return false;
    const i64 dx = a.x - b.x;
    if (static_cast<u64>(dx + reach) >= static_cast<u64>(2 * reach)) return false;
    return dx * dx + dy * dy < reach * reach;
}

// The sweep of anyOverlap over keys sorted by x, with the given widest radius.
bool sweepOverlap(const SweepKey* keys, size_t count, i64 widest, bool obstacles) {
    for (size_t k = 0; k < count; ++k) {
        const SweepKey& a = keys[k];
        if (!obstacles) {
            // Bodies at least this far along x are apart by a reach or more.
            const i64 beyond = a.x + a.r + widest;
            for (size_t m = k + 1; m < count && keys[m].x < beyond; ++m) {
                if (keysOverlap(a, keys[m], a.r, keys[m].r)) return true;
            }
            continue;
        }
        const bool fixedA = a.r < 0;
        const i64 ra = fixedA ? -1 - i64{a.r} : a.r;
        const i64 beyond = a.x + ra + widest;
        for (size_t m = k + 1; m < count && keys[m].x < beyond; ++m) {
            const SweepKey& b = keys[m];
            if (b.r < 0 && fixedA) continue;  // obstacle coins do not meet each other
            if (keysOverlap(a, b, ra, b.r < 0 ? -1 - i64{b.r} : b.r)) return true;
        }
    }
    return false;
}

// Sorts keys[0, count) by x into out, for at most 64 keys, each x within +-2^25 (the board lies well inside): a
// key's place is the count of keys below it, with its index below x's bits so that none tie, counted for four keys
// at a time against four without a branch on them. The bodies at the end of a shot lie in no order a predictor
// learns, and a comparison sort mispredicts about once a key. Keys of equal x come out in index order; the sweep's
// answer does not depend on that order.
void sortByX(const SweepKey* keys, size_t count, SweepKey* out) {
    alignas(16) std::array<int32_t, 64> order;  // padded to whole groups of four with keys above any
    for (size_t i = 0; i < count; ++i) order[i] = static_cast<int32_t>(keys[i].x * 64 + static_cast<i64>(i));
    const size_t groups = (count + 3) & ~size_t{3};
    for (size_t i = count; i < groups; ++i) order[i] = INT32_MAX;
#if defined(__SSE2__)
    for (size_t i = 0; i < count; i += 4) {
        // Lane j of below[m]: minus the count of the keys below key i + m among keys j, j + 4, j + 8, ...
        __m128i own[4], below[4];
        for (int m = 0; m < 4; ++m) {
            own[m] = _mm_set1_epi32(order[i + m]);
            below[m] = _mm_setzero_si128();
        }
        for (size_t k = 0; k < groups; k += 4) {
            const __m128i group = _mm_load_si128(reinterpret_cast<const __m128i*>(&order[k]));
            for (int m = 0; m < 4; ++m) below[m] = _mm_add_epi32(below[m], _mm_cmplt_epi32(group, own[m]));
        }
        // Lane m of the sum: the sum of below[m]'s lanes.
        const __m128i b01 =
            _mm_add_epi32(_mm_unpacklo_epi32(below[0], below[1]), _mm_unpackhi_epi32(below[0], below[1]));
        const __m128i b23 =
            _mm_add_epi32(_mm_unpacklo_epi32(below[2], below[3]), _mm_unpackhi_epi32(below[2], below[3]));
        const __m128i sum = _mm_add_epi32(_mm_unpacklo_epi64(b01, b23), _mm_unpackhi_epi64(b01, b23));
        alignas(16) int32_t place[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(place), _mm_sub_epi32(_mm_setzero_si128(), sum));
        for (size_t m = 0; m < 4 && i + m < count; ++m) out[place[m]] = keys[i + m];
    }
#else
    for (size_t i = 0; i < count; ++i) {
        size_t place = 0;
        for (size_t k = 0; k < count; ++k) place += order[k] < order[i];
        out[place] = keys[i];
    }
#endif
}

// Whether any two of the bodies overlap as Settle tests them (the first n give way, obstacle coins from n to count
// do not and are not tested against each other), found by sweeping them in order of x rather than by testing every
// pair; keys has room for count, and sorted, when given, for at most 64 in order of x (see sortByX; without it, or
// with a body beyond its reach, keys are sorted in place). True also for a body too far out for the keys' 32 bits
// of y and radius: Settle then tests every pair.
bool anyOverlap(const Body* bodies, size_t n, size_t count, SweepKey* keys, SweepKey* sorted) {
    constexpr i64 kNarrow = i64{1} << 30;
    constexpr i64 kNear = i64{1} << 25;  // the reach of sortByX
    i64 widest = 0;
    bool near = true;
    for (size_t i = 0; i < count; ++i) {
        const Body& b = bodies[i];
        if (b.y <= -kNarrow || b.y >= kNarrow || b.r < 0 || b.r >= kNarrow) return true;
        const int32_t r = static_cast<int32_t>(b.r);
        keys[i] = {b.x, static_cast<int32_t>(b.y), i < n ? r : -1 - r};
        widest = std::max(widest, b.r);
        near &= (b.x > -kNear) & (b.x < kNear);
    }
    if (sorted != nullptr && near) {
        sortByX(keys, count, sorted);
        return sweepOverlap(sorted, count, widest, count > n);
    }
    std::sort(keys, keys + count, [](const SweepKey& a, const SweepKey& b) { return a.x < b.x; });
    return sweepOverlap(keys, count, widest, count > n);
}

bool anyOverlap(const Body* bodies, size_t n, size_t count) {
    constexpr size_t kOnStack = 64;
    if (count > kOnStack) {
        std::vector<SweepKey> keys(count);
        return anyOverlap(bodies, n, count, keys.data(), nullptr);
    }
    std::array<SweepKey, kOnStack> keys, sorted;
    return anyOverlap(bodies, n, count, keys.data(), sorted.data());
}

}  // namespace

void Solver::Settle(Batch& batch) {
    // Positional relaxation only: leaves no overlap between resting bodies that a rebuild from the coin list
    // would have to resolve differently. Every body it moves is reported.
    const auto dynEnd =
        std::partition_point(bodies_.begin(), bodies_.end(), [](const Body& b) { return b.kind != Kind::Obstacle; });
    const size_t n = static_cast<size_t>(dynEnd - bodies_.begin());
    if (!anyOverlap(bodies_.data(), n, bodies_.size())) {
        // The relaxation would only hold each body inside the cushions, and report nothing.
        for (size_t i = 0; i < n; ++i) {
            Body& b = bodies_[i];
            const i64 lim = kCushion - b.r;
            b.x = std::clamp(b.x, -lim, lim);
            b.y = std::clamp(b.y, -lim, lim);
        }
        return;
    }
    std::vector<std::array<i32, 2>> before(n);
    for (size_t i = 0; i < n; ++i) before[i] = {toBoundary(bodies_[i].x), toBoundary(bodies_[i].y)};
    bool changed = false;
    for (int iter = 0; iter < kSettleIterations; ++iter) {
        bool any = false;
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = i + 1; j < n; ++j) {
                Body& a = bodies_[i];
                Body& b = bodies_[j];
                const i64 dx = a.x - b.x, dy = a.y - b.y, reach = a.r + b.r;
                if (dx >= reach || dx <= -reach || dy >= reach || dy <= -reach) continue;
                const i64 d2 = dx * dx + dy * dy;
                if (d2 >= reach * reach) continue;
                any = true;
                const i64 d = isqrtSigned(d2);
                i64 nx = kUnit, ny = 0;
                if (d > 0) {
                    unitVector(dx, dy, d, nx, ny);
                }
                const i64 pen = reach - d + kClearance;
                const i64 half = pen / 2;
                a.x += mulShr(half, nx, kUnitShift);
                a.y += mulShr(half, ny, kUnitShift);
                b.x -= mulShr(pen - half, nx, kUnitShift);
                b.y -= mulShr(pen - half, ny, kUnitShift);
            }
        }
        for (size_t i = 0; i < n; ++i) {
            Body& b = bodies_[i];
            for (size_t k = n; k < bodies_.size(); ++k) {  // obstacle coins do not give way
                const Body& o = bodies_[k];
                if (!near(b, o)) continue;
                const i64 dx = b.x - o.x, dy = b.y - o.y, reach = b.r + o.r;
                const i64 d2 = dx * dx + dy * dy;
                if (d2 >= reach * reach) continue;
                any = true;
                const i64 d = isqrtSigned(d2);
                i64 nx = kUnit, ny = 0;
                if (d > 0) unitVector(dx, dy, d, nx, ny);
                const i64 pen = reach - d + kClearance;
                b.x += mulShr(pen, nx, kUnitShift);
                b.y += mulShr(pen, ny, kUnitShift);
            }
            const i64 lim = kCushion - b.r;
            b.x = std::clamp(b.x, -lim, lim);
            b.y = std::clamp(b.y, -lim, lim);
        }
        changed |= any;
        if (!any) break;
    }
    if (!changed) return;
    for (size_t i = 0; i < n; ++i) {
        const Body& b = bodies_[i];
        // A body that moved in this update is reported by the update's own move callbacks, after this.
        if (b.movedInUpdate || (before[i][0] == toBoundary(b.x) && before[i][1] == toBoundary(b.y))) continue;
        const bool striker = b.kind == Kind::Striker;
        const Cb cb = striker ? Cb::OnStricker_Move : Cb::OnCoin_Move;
        if (!observers_.Has(cb)) continue;
        batch.emplace_back(cb, b.name, b.serial, toBoundary(b.x), toBoundary(b.y), 0,
                           toBoundary(striker ? TopShotSpeed(b.id) : CoinMaterial().maxSpeed), 0);
    }
}

void Solver::SnapAll() {
    for (Body& b : bodies_) {
        b.x = snapToGrid(b.x);
        b.y = snapToGrid(b.y);
    }
}

void Solver::ProcessPostUpdateRemovals(Batch& batch) {
    if (postRemoveCoins_.empty() && postRemoveLines_.empty()) return;
    std::vector<i32> coins;
    std::vector<i32> lines;
    coins.swap(postRemoveCoins_);
    lines.swap(postRemoveLines_);
    for (i32 id : coins) {
        if (const Body* b = FindCoin(id)) {
            batch.emplace_back(Cb::OnCoin_Destroy, b->name, 0);
            EraseBody(b);
        }
    }
    for (i32 index : lines) {
        auto it = std::find_if(lines_.begin(), lines_.end(), [&](const LineObstacle& l) { return l.index == index; });
        if (it == lines_.end()) continue;
        lines_.erase(it);
        Event e;
        e.cb = Cb::OnTypeLineObstacleDestroy;
        e.i[0] = index;
        batch.push_back(std::move(e));
    }
}

void Solver::RecordTurnEnd() {
    if (debugVariant_ == 0) return;
    std::string names, positions, velocities;
    auto add = [](std::string& text, const std::string& item) {
        if (!text.empty()) text += ';';
        text += item;
    };
    for (const Body& b : bodies_) {
        if (!b.movedInTurn) continue;
        add(names, b.name);
        add(positions, Cat(toBoundary(b.x), ":", toBoundary(b.y)));
        add(velocities, Cat(toBoundary(b.firstVx), ":", toBoundary(b.firstVy)));
    }
    for (const std::string& p : turnPocketed_) add(names, p);
    debugText_[1] = names;
    debugText_[2] = positions;
    debugText_[3] = velocities;
    debugText_[4] = shotDebug_;
}

}  // namespace carrom
