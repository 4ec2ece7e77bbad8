// The one carrom board of the process: its bodies, pockets, walls, parameters, turn and gesture state, and the
// fixed-point simulation that moves them.
//
// Determinism: the state holds integers only (FixedPoint.h), bodies are kept sorted by (kind, id), pockets and
// line obstacles by index, and every loop walks those vectors in order, so equal call sequences give equal
// states on every machine and build.
//
// Re-entrancy: every operation first changes the state and queues the callbacks it causes into a batch of its
// own; the batch is raised at the end. A callback may call any operation again (it gets its own batch), and a
// queued event whose body has gone in the meantime is dropped.
//
// Depends on FixedPoint.h, Geometry.h, Observers.h and the standard library.
#pragma once

#include <array>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "plugin/FixedPoint.h"
#include "plugin/Geometry.h"
#include "plugin/Observers.h"

namespace carrom {

enum BoardState : i32 {
    BOARD_INIT = 0,
    BOARD_START = 1,
    BOARD_PLAYER_STRIKER_TO_BOARD_PIT = 2,
    BOARD_PLAYER_PLACE_STRICKER = 3,
    BOARD_PLAYER_FIRE = 4,
    BOARD_FINISH_TURN = 5,
    BOARD_RESET = 6,
};

enum class Kind : uint8_t { Striker = 0, Puck = 1, Obstacle = 2 };

inline constexpr i32 kSolverVersion = 10041;
inline constexpr int kSeats = 4;
inline constexpr i32 kFlagSwitchFrictionImmediate = 0x10000;
inline constexpr i32 kFlagFireVelocityMethod = 0x8000000;
inline constexpr int kGlideUpdates = 20;  // updates the striker takes from its holder to its bar

// Raw per-seat striker values as the setters wrote them (boundary fixed point). Until a setter runs they hold the
// values of the packaged physics document (velocity fire method, 200 to 1500 units per second).
struct StrikerParams {
    i32 mass = 8 * 4096;
    i32 frictionThreshold = 5 * 4096;
    i32 bounce = 3277;  // 0.8
    i32 minPower = 200 * 4096;
    i32 maxPower = 1500 * 4096;
    i32 radius = 19 * 4096;
    i32 staticVelocityThreshold = 60 * 4096;
    i32 staticCoefficient = 6144;  // 1.5
    i32 kineticCoefficient = 4096;
    i32 fireMethod = 1;  // 0 force, 1 velocity
};

// Raw values shared by all coins.
struct CoinParams {
    i32 mass = 3 * 4096;
    i32 frictionThreshold = 5 * 4096;
    i32 bounce = 3482;  // 0.85
    i32 staticVelocityThreshold = 60 * 4096;
    i32 staticCoefficient = 6144;
    i32 kineticCoefficient = 4915;  // 1.2
    i32 maxVelocity = 2000 * 4096;
};

// Values the simulation uses, derived from the raw ones with every guard applied (internal scales).
struct Material {
    i64 mass = kOne;          // Q12, > 0
    i64 bounce = 0;           // Q12, 0 .. 4.0
    i64 restSpeed = 0;        // speed at or below which a body stops
    i64 staticThreshold = 0;  // speed at or below which the static coefficient applies
    i64 decelStatic = 0;      // Q16 units / s^2
    i64 decelKinetic = 0;
    i64 maxSpeed = 0;  // speed ceiling after contacts
};

// A disc on the board. The fields the simulation reads in every segment come first, together.
struct Body {
    // The fields the contact search reads of every candidate come first, within one cache line.
    i64 x = 0, y = 0;    // Q16
    i64 vx = 0, vy = 0;  // Q16 per second
    i64 r = kCoinRadius;
    // Within one segment of an update (SolverStep.cpp): the position above holds at time `t`, and moves on in a
    // straight line with the velocity above. `next` is the earliest contact found for it, valid while the
    // version of the other body is still `nextVersion`.
    i64 t = 0;
    uint32_t version = 0;  // changes whenever the body's path changes
    uint32_t stamp = 0;    // candidate de-duplication of the broad phase
    uint32_t boxSlot = 0;  // its entry in the moving bodies' boxes while active
    Kind kind = Kind::Puck;
    bool active = false;    // moving in the running segment
    bool captured = false;  // fell into a pocket in the running update; erased when it ends
    bool moving = false;    // reported as moving (StartMoving raised, CameToHalt not yet)
    bool movedInUpdate = false;
    bool movedInTurn = false;
    i64 speed = 0;       // |v|
    i64 ux = 0, uy = 0;  // unit direction of v, Q30
    i64 tMove = 0;  // when it started moving in the running segment (friction acts from then)
    i64 nextTime = 0;
    i32 nextKind = 0;
    i32 nextOther = 0;
    uint32_t nextVersion = 0;
    // The contact resolved last, and when: not taken again at that same time (rounding may leave the pair
    // closing by a hair, which would otherwise be found again and again).
    // While it moves: a box its centre can cross without meeting a cushion, pocket, line obstacle or resting
    // disc, valid while freeEpoch is the solver's staticEpoch_ (0: none); freeRetry: the first segment in which
    // a new one may be looked for.
    i64 freeX0 = 0, freeX1 = 0, freeY0 = 0, freeY1 = 0;
    u64 freeEpoch = 0;
    u64 freeRetry = 0;
    uint32_t freeMisses = 0;  // searches for a free box that found none since the last that found one
    i64 lastTime = -1;
    i32 lastKind = 0;
    i32 lastOther = 0;
    std::array<int8_t, 4> cells{1, 0, 1, 0};  // cells of the path grid it is in: x from, to, y from, to
    std::array<int8_t, 4> restCells{1, 0, 1, 0};  // cells of the resting grid it is in (empty box: none)
    i64 restX = 0, restY = 0;                     // where it was entered there
    i32 id = 0;  // coin id, or seat for a striker
    u64 serial = 0;
    const char* name = "";  // interned: valid for the life of the process
    i32 sizeRaw = 0;        // obstacle coin size as given
    i64 restitution = 0;    // obstacle coin restitution, Q12
    // Turn record for the debug texts.
    i64 firstVx = 0, firstVy = 0;
};

struct Pocket {
    i32 index = 0;
    i64 x = 0, y = 0, r = kDefaultPocketRadius;
};

struct LineObstacle {
    i32 index = 0;
    i64 restitution = -1;  // Q12; negative: the moving body's own bounce
    i64 ax = 0, ay = 0, bx = 0, by = 0;
    i32 raw[4] = {0, 0, 0, 0};  // end points as given
};

struct Gesture {
    enum class Mode { None, Slide, Aim };
    Mode mode = Mode::None;
    int seat = -1;
    Vec touch0;      // seat frame, where the gesture began
    i64 startX = 0;  // slide: striker x (seat frame) when it began
    bool slid = false;
    Vec anchor;  // aim: the pull is measured from here (seat frame)
    Vec finger;  // aim: the last finger position (seat frame)
    bool aimStarted = false;
};

using Batch = std::vector<Event>;

// Per-mover values of a segment, filled and emptied once per segment: the storage is kept between segments, so
// after one Reserve a segment writes its values in place, with no growth test per value.
template <typename T>
class Column {
  public:
    void Reserve(size_t n) {
        if (store_.size() < n) Grow(n);
    }
    void SetSize(size_t n) {  // n <= what was reserved
        size_ = n;
    }
    void clear() { size_ = 0; }
    void push_back(T v) {
        if (size_ == store_.size()) [[unlikely]]
            Grow(2 * size_ + 4);
        store_[size_++] = v;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return store_.data(); }
    const T* data() const { return store_.data(); }
    T* begin() { return store_.data(); }
    T* end() { return store_.data() + size_; }
    const T* begin() const { return store_.data(); }
    const T* end() const { return store_.data() + size_; }
    T& operator[](size_t k) { return store_[k]; }
    const T& operator[](size_t k) const { return store_[k]; }

  private:
    // Out of line: rare, and inlined it would crowd the loops that fill the column.
    [[gnu::noinline]] void Grow(size_t n) { store_.resize(n); }

    std::vector<T> store_;
    size_t size_ = 0;
};

// Text built by appending (texts and integers in decimal), never by prefixing a literal.
namespace detail {
inline void append(std::string& s, const std::string& part) { s += part; }
inline void append(std::string& s, const char* part) { s += part; }
template <typename T>
requires(std::is_integral_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>) void append(std::string& s,
                                                                                                    T value) {
    s += std::to_string(value);
}
}  // namespace detail
template <typename... T>
std::string Cat(const T&... parts) {
    std::string s;
    (detail::append(s, parts), ...);
    return s;
}

class Solver {
  public:
    static Solver& Instance();

    // Observers.
    void RegisterObserver(Signature sig, const char* name, void (*fn)());
    void ClearObservers() { observers_.Clear(); }

    // Set-up and frame.
    void ForceReset();
    void SetFormation(i64 mask) { formation_ = mask; }
    void SetDebugVariant(i32 v) { debugVariant_ = v; }
    void Init(bool isMultiplayer, i32 maxPlayerCount, i32 cx, i32 cy, i64 formation);
    void Update();
    void ResetCoins();
    void TryStartGame();

    // Input and turns.
    void TouchBegan(i32 x, i32 y);
    void TouchMove(i32 x, i32 y);
    void TouchEnd(i32 x, i32 y);
    void RemoteGrab(i32 seat, i32 px, i32 py);
    void RemoteReleaseGrab(i32 seat, i32 px, i32 py);
    void RemoteMove(i32 seat, i32 px, i32 py);
    void RemoteAim(i32 seat, i32 px, i32 py);
    void RemoteFire(i32 seat, i32 px, i32 py, i32 fx, i32 fy);
    void TryTurnForPlayer(i32 seat, bool force);
    void TryFinishTurn(bool expiredOnlineTimer);
    void SetPlayerPlayOrder(i32 order);
    i32 PlayerPlayOrder() const { return playOrder_; }
    i32 State() const { return state_; }
    bool IsMyTurn() const { return turnSeat_ == 0; }

    // Board content.
    void ClearAllCoins(bool keepObstacles);
    void ClearAllHoles() { pockets_.clear(); }
    void ClearAllLineObstacles();
    void StopAllStrikers();
    void AddCoin(i32 id);
    void AddCoinAt(i32 id, i32 x, i32 y);
    void AddObstacleCoin(i32 id, i32 restitution, i32 x, i32 y, i32 size);
    void RemoveCoin(i32 id, bool obstaclesOnly);
    void RemoveLineObstacle(i32 index);
    void AddCoinToPostUpdateRemoveList(i32 id) { postRemoveCoins_.push_back(id); }
    void AddLineObstacleToPostUpdateRemoveList(i32 index) { postRemoveLines_.push_back(index); }
    void ReInitHole(i32 radius, i32 index, i32 x, i32 y);
    void ReInitHoles(i32 offset, i32 radius);
    void ReInitLineObstacle(i32 index, i32 restitution, i32 ax, i32 ay, i32 bx, i32 by);
    void SetStartAngle(i32 degrees) { startAngle_ = degrees; }
    i32 StartAngle() const { return startAngle_; }
    i64 RestoreCoinsFromCache();

    // Parameters (raw, as written).
    StrikerParams* Seat(i32 seat);
    CoinParams& Coins() { return coinParams_; }
    i32 accelerationFactor = 4096;
    i32 strikerPenetrationDepth = 2 * 4096;
    i32 coinPenetrationDepth = 4096;
    i32 flags = 0;
    void SetStrikerRadius(i32 seat, i32 radius);

    // Queries.
    i64 CurrentChecksum() const;
    i64 ResetChecksum() const { return resetChecksum_; }
    i32 CoinCount() const;
    int32_t* CoinInfoArray();
    int32_t* StrikerPosAndForce(i32 seat);
    void ReleaseArray(int32_t* array);
    i32 CheckCollision(i32 id, i32 x, i32 y) const;
    i32 CheckRayCollision(i32 radius, i32 sx, i32 sy, i32 ex, i32 ey) const;
    bool IsOverlapWithBodies(i32 radius, i32 x, i32 y, bool onlyActive) const;
    i32 CheckStrikerCollision(i32 seat, i32 x, i32 y) const;
    const char* TurnDebugInfo(i32 info);

    // One line on standard error for an ignored or adjusted call. Peers and scripts can repeat such calls
    // without end, so only the first kLogBurst lines of a board are written; after them a count, at every power
    // of ten and when the board is reset.
    static void Log(const std::string& text);
    static void FlushLogCount();
    static constexpr u64 kLogBurst = 20;

    // Counts the calls through the C entry points. An update that follows the previous one with no call in
    // between finds the board exactly as that one left it, and skips the work of catching up with changes.
    void NoteEntry() { ++entries_; }

  private:
    Solver() = default;

    // Batches of events.
    Batch TakeBatch();
    void Flush(Batch& batch);
    // Bodies taken off the board while a batch is being raised: their later events in that batch are dropped.
    void NoteRemoved(u64 serial) {
        if (flushDepth_ > 0) {
            removedDuringFlush_.push_back(serial);
            ++removalsInFlush_;
        }
    }

    // Bodies.
    Body* FindCoin(i32 id);
    const Body* FindCoin(i32 id) const;
    Body* FindStriker(i32 seat);
    const Body* FindStriker(i32 seat) const;
    Body& InsertBody(Body body);
    void EraseBody(const Body* body);
    Body MakeCoin(i32 id, i64 x, i64 y);
    const char* CoinTag(const Body& coin);
    void AnnounceCoin(Batch& batch, const Body& coin);
    void DestroyAllCoins(Batch& batch, bool keepObstacles);
    void LayOutFormation(Batch& batch);
    i64 FormationChecksum() const;
    bool PlacementOverlaps(const Body& coin, i64 x, i64 y, i64 slop, bool withStrikers) const;

    // Seats and frames.
    bool SeatValid(i32 seat) const { return seat >= 0 && seat < seatCount_; }
    int Quarters(i32 seat) const;
    Vec SeatToBoard(i32 seat, Vec v) const { return rotateQuarters(v, Quarters(seat)); }
    Vec BoardToSeat(i32 seat, Vec v) const { return rotateQuarters(v, -Quarters(seat)); }
    Vec HolderPosition(i32 seat) const { return SeatToBoard(seat, {0, kStripY}); }
    Vec BarPoint(i32 seat, i64 seatX) const;
    Vec ClampToBar(i32 seat, Vec boardPoint) const;
    static const char* StrikerName(i32 seat);
    // A stable copy of a text (body names, obstacle tags), kept for the life of the process so queued events
    // and the listener can hold it without copying.
    const char* Intern(const std::string& text);
    i64 StrikerRadius(i32 seat) const;
    i64 TopShotSpeed(i32 seat) const;
    Material StrikerMaterial(i32 seat) const;
    Material CoinMaterial() const;
    i64 FireToVelocity(i32 seat, i64 f) const;

    // Turns and gestures.
    void ParkStriker(i32 seat);
    Body& PlaceStrikerOnBoard(i32 seat, Vec position);
    void MoveTurnStriker(Batch& batch, Vec position, bool reportMove);
    void ReportOverlap(Batch& batch, const Body& striker);
    bool StrikerOverlapsCoin(const Body& striker) const;
    void CancelGesture(Batch& batch);
    void Fire(Batch& batch, i32 seat, Vec position, i64 fx, i64 fy);
    void UpdateAimVector(i32 seat);
    void StopAllMotion(Batch& batch, bool raiseHalts);
    int ControllingSeat() const;
    bool RemoteAllowed(i32 seat) const;

    // Simulation.
    void Glide(Batch& batch);
    void Simulate(Batch& batch);
    void SetUpCaptures();  // the pockets' capture radii and where the bodies that can move end
    // One straight-line segment of `span` simulated time: contacts in order of their exact times, then friction.
    void Segment(Batch& batch, i64 span);
    void GridInsert(uint32_t index, i64 span);
    void PathChanged(uint32_t index, i64 span);
    void RestEnter(uint32_t index);
    void RestLeave(uint32_t index);
    void RefreshRestGrid();
    // The earliest contact of one moving body from `now` on; with `movers` false the other moving bodies are
    // left to PairMovers.
    void FindNext(uint32_t index, i64 now, i64 span, bool movers = true);
    // Offers every pair of moving bodies its contact at the start of a segment, solved once for both.
    void PairMovers(i64 span);
    // The cushions, pockets, line obstacles and resting discs one moving body can meet from `now` on (from
    // px, py by wx, wy to the end of the segment).
    void FindStatic(Body& b, i64 now, i64 span, i64 px, i64 py, i64 wx, i64 wy);
    // Whether a path box lies in b's free box.
    bool InFreeBox(const Body& b, i64 lx, i64 hx, i64 ly, i64 hy) const {
        // One test of all five, not five branches: whether a path stays in its box is not predictable.
        return (b.freeEpoch == staticEpoch_) & (lx >= b.freeX0) & (hx <= b.freeX1) & (ly >= b.freeY0) &
               (hy <= b.freeY1);
    }
    // Finds b a free box holding its path box (lx..hx, ly..hy) at the start of a segment; false when there is
    // none.
    bool FindFreeBox(Body& b, i64 lx, i64 hx, i64 ly, i64 hy);
    // RestEnter while bodies move: the free boxes the body now lies in are dropped.
    void RestEnterInSegment(uint32_t index);
    void AdvanceTo(Body& b, i64 t);
    void Wake(Batch& batch, Body& b, i64 now);
    void NoteStart(Batch& batch, Body& b);  // the start-moving report and turn record of a woken body
    void ResolveBodies(Batch& batch, Body& a, Body& b);
    void ResolveStatic(Batch& batch, Body& b, i32 kind, i32 other);
    void ReportContact(Batch& batch, Body& b, const char* collider, i32 bit, i64 speedBefore);
    void QueueHalt(Body& b);
    void Capture(Batch& batch, Body& b, i32 pocket);
    // Pushes resting bodies apart where rounding left them touching too closely; reports every body it moved.
    void Settle(Batch& batch);
    void SnapAll();
    void MarkMoved(Body& b) {
        const size_t index = static_cast<size_t>(&b - bodies_.data());
        // Up to 64 bodies, a bit per index set whether or not it was: whether a body already moved in this update
        // follows no pattern.
        if (bodies_.size() <= 64) [[likely]] {
            movedBits_ |= u64{1} << index;
            b.movedInUpdate = true;
            return;
        }
        if (b.movedInUpdate) return;
        b.movedInUpdate = true;
        movedInUpdate_.push_back(static_cast<uint32_t>(index));
    }
    void ReportMoves(Batch& batch);
    bool AnythingMoving() const;
    // AnythingMoving, answered without a pass over the bodies when the last update left some moving and the
    // count of entry-point calls is `entries` (no call came in between).
    bool StillMoving(u64 entries) const;
    static size_t MaterialIndex(const Body& b) { return b.kind == Kind::Striker ? static_cast<size_t>(b.id) : kSeats; }
    const Material& MaterialOf(const Body& b) const { return mats_[MaterialIndex(b)]; }
    void RefreshSpeed(Body& b, i64 maxSpeed);
    void PrepareMaterials();
    void ProcessPostUpdateRemovals(Batch& batch);
    void RecordTurnEnd();

    Observers observers_;
    std::set<std::string, std::less<>> interned_;
    std::vector<Batch> batchPool_;
    int flushDepth_ = 0;
    std::vector<u64> removedDuringFlush_;

    // Content, sorted by (kind, id); pockets and line obstacles by index.
    std::vector<Body> bodies_;
    std::vector<Pocket> pockets_;
    std::vector<LineObstacle> lines_;
    u64 nextSerial_ = 1;
    std::vector<i32> postRemoveCoins_;
    std::vector<i32> postRemoveLines_;

    // Board set-up.
    bool isMultiplayer_ = false;
    i32 seatCount_ = 2;
    i32 playOrder_ = 1;
    i64 formation_ = 0x7FFFF;
    i32 startAngle_ = 0;
    i32 debugVariant_ = 0;
    i64 resetChecksum_ = 0;

    // Parameters.
    std::array<StrikerParams, kSeats> seatParams_{};
    CoinParams coinParams_{};

    // Turn.
    i32 state_ = BOARD_INIT;
    i32 turnSeat_ = -1;
    int glideStep_ = 0;
    Gesture gesture_;
    bool overlapReported_ = false;
    bool remoteMoved_ = false;
    std::array<std::array<i64, 2>, kSeats> shotVector_{};  // force or velocity being aimed or last fired
    i64 shotTime_ = 0;                                     // simulated time of the running shot, Q32 s
    u64 shotSerial_ = 0;

    // Cache of the puck layout at the last shot: id, x, y (boundary).
    bool hasCache_ = false;
    std::vector<std::array<i32, 3>> cache_;

    // Debug texts of the last turn.
    std::array<std::string, 5> debugText_{};
    std::string shotDebug_;
    std::vector<std::string> turnPocketed_;

    // Materials of the simulation, derived again when their parameters change (PrepareMaterials), and scratch
    // of one Simulate call (no callback runs while it is in use).
    std::array<Material, kSeats + 1> mats_{};
    // shares_[i][j]: the share (Q30) of every push and impulse a body of material i takes against one of j, its
    // partner's mass over the pair's: derived with the materials, so a contact divides no masses.
    std::array<std::array<i64, kSeats + 1>, kSeats + 1> shares_{};
    std::vector<u64> pendingHalts_;
    Column<uint32_t> active_;  // indexes of the bodies moving in the running segment
    // The box each of them covers from where it is to the end of the segment on its present path (radius
    // included, in units of 256 internal ones rounded outward), kept in the order of active_ as columns padded
    // with empty boxes to whole groups of four, so the moving bodies test each other's boxes four at a time.
    Column<int32_t> boxX0_, boxX1_, boxY0_, boxY1_;
    size_t columnRoom_ = 0;                // what every column of a segment has been reserved for
    Column<i64> startWx_, startWy_;        // the way each of the bodies moving at a segment's start goes in it
    Column<i64> nextKeys_;                 // each one's next contact as a key of its time and index (kNever: none)
    Column<uint32_t> starters_;            // bodies moving when a segment begins
    std::vector<uint32_t> movedInUpdate_;  // bodies whose movedInUpdate was set in the running update
    bool capturedInUpdate_ = false;        // a body fell into a pocket in the running update
    u64 entries_ = 0;
    // Set when an update left the resting grid and starters_ matching the bodies, with entries_ then: the next
    // update, if it is the next entry, can use them as they are.
    bool restGridCurrent_ = false;
    u64 restGridEntries_ = 0;
    // Broad phase: board cells with the resting bodies and obstacle coins in them (kept from update to update,
    // rebuilt when the body vector changed), and the cells the moving bodies' paths cover in the running segment.
    std::vector<std::vector<uint32_t>> restGrid_;
    // Per row of restGrid_, bit c set while cell c of that row holds anything: searches skip empty cells.
    std::array<uint32_t, 20> restRows_{};
    std::vector<std::vector<uint32_t>> pathGrid_;
    std::vector<uint32_t> pathCellsUsed_;
    bool usePathGrid_ = false;  // few movers test each other directly; many go through the path grid
    i64 pathSpan_ = 0;          // span of the running segment
    // The parameters the materials were last derived from.
    std::array<StrikerParams, kSeats> matSeatParams_{};
    CoinParams matCoinParams_{};
    i32 matTurnSeat_ = -2;
    i64 matShotCap_ = -1;
    u64 bodiesEpoch_ = 1;  // changes whenever a body is inserted or erased (indexes move)
    u64 restGridEpoch_ = 0;
    uint32_t stampNow_ = 0;
    u64 staticEpoch_ = 1;    // changes whenever the moving bodies' free boxes may no longer hold
    u64 segmentSerial_ = 0;  // segments run so far
    size_t dynamicEnd_ = 0;  // bodies before this index can move; obstacle coins follow
    struct CaptureDisc {
        i32 index;
        i64 x, y, coin, striker;  // capture radii
    };
    std::vector<CaptureDisc> captures_;
    i64 captureFree_ = 0;
    i64 shotCap_ = 0;  // speed ceiling of the fired striker

    std::vector<std::unique_ptr<int32_t[]>> arrays_;
    // Bodies ever noted in removedDuringFlush_: a flush looks its events' guards up only once this has moved.
    u64 removalsInFlush_ = 0;
    // Scratch of FindNext: the candidates of one search still to be timed.
    std::vector<uint32_t> candidates_;
    // Bodies marked by MarkMoved in the running update while there were at most 64, as bits of their indexes
    // (the others are in movedInUpdate_).
    u64 movedBits_ = 0;
};

}  // namespace carrom
