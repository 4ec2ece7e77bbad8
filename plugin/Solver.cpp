// The solver's board set-up, content, parameters and queries (turns are in SolverTurns.cpp, the simulation in
// SolverStep.cpp). Depends on Solver.h and the standard library.
#include "plugin/Solver.h"

#include <algorithm>
#include <cstdio>

namespace carrom {

namespace {

// A coin put down within this distance of contact with another is taken as touching, not overlapping, so that
// a board rebuilt from its own coin list (whose positions were rounded to the boundary grid) lands exactly.
constexpr i64 kPlacementSlop = kPos / 8;
// Extra clearance given to a coin pushed out of an overlap, so the rounding to the grid cannot undo it.
constexpr i64 kPushClearance = 16;
constexpr int kPushIterations = 16;
constexpr i64 kPositionLimitUnits = 1024;

bool kindOrder(const Body& a, Kind kind, i32 id) { return a.kind != kind ? a.kind < kind : a.id < id; }

u64 fnvFeed(u64 h, i32 v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k) {
        h ^= (u >> (8 * k)) & 0xFFu;
        h *= 1099511628211ull;
    }
    return h;
}

i64 dist2(i64 ax, i64 ay, i64 bx, i64 by) {
    const i64 dx = ax - bx;
    const i64 dy = ay - by;
    return dx * dx + dy * dy;
}

}  // namespace

Solver& Solver::Instance() {
    static Solver solver;
    return solver;
}

namespace {
struct LogBudget {
    u64 written = 0;     // lines written since the last reset
    u64 suppressed = 0;  // lines left out since then
    u64 nextReport = 10;
};
LogBudget gLog;
}  // namespace

void Solver::Log(const std::string& text) {
    if (gLog.written < kLogBurst) {
        ++gLog.written;
        std::fprintf(stderr, "[CarromPlugin] %s\n", text.c_str());
        return;
    }
    ++gLog.suppressed;
    if (gLog.suppressed == 1) {
        std::fprintf(stderr, "[CarromPlugin] further messages left out; a count follows\n");
    } else if (gLog.suppressed == gLog.nextReport) {
        std::fprintf(stderr, "[CarromPlugin] %llu messages left out so far\n",
                     static_cast<unsigned long long>(gLog.suppressed));
        gLog.nextReport *= 10;
    }
}

void Solver::FlushLogCount() {
    if (gLog.suppressed > 0) {
        std::fprintf(stderr, "[CarromPlugin] %llu messages left out\n", static_cast<unsigned long long>(gLog.suppressed));
    }
    gLog = LogBudget{};
}

void Solver::RegisterObserver(Signature sig, const char* name, void (*fn)()) {
    if (!observers_.Register(sig, name, fn)) {
        Log(Cat("ignored observer registration for '", name ? name : "(null)", "'"));
    }
}

// ---- Batches ------------------------------------------------------------------------------------------------

Batch Solver::TakeBatch() {
    if (batchPool_.empty()) return Batch{};
    Batch b = std::move(batchPool_.back());
    batchPool_.pop_back();
    return b;
}

void Solver::Flush(Batch& batch) {
    const size_t mark = removedDuringFlush_.size();
    // Kept balanced even if a listener lets an exception through (it should not).
    struct Depth {
        Solver& s;
        explicit Depth(Solver& solver) : s(solver) { ++s.flushDepth_; }
        ~Depth() {
            if (--s.flushDepth_ == 0) s.removedDuringFlush_.clear();
        }
    } depth(*this);
    // The batch is ours alone: a callback that calls back in takes batches of its own from the pool, so this one
    // neither grows nor moves while it is raised.
    const Event* const end = batch.data() + batch.size();
    const u64 removals = removalsInFlush_;
    for (const Event* e = batch.data(); e != end; ++e) {
        if (removalsInFlush_ != removals && e->guard != 0 &&
            std::find(removedDuringFlush_.begin() + static_cast<std::ptrdiff_t>(mark), removedDuringFlush_.end(),
                      e->guard) != removedDuringFlush_.end()) {
            continue;
        }
        observers_.Raise(*e);
    }
    batch.clear();
    batchPool_.push_back(std::move(batch));
}

namespace {

Event ev(Cb cb) {
    Event e;
    e.cb = cb;
    return e;
}
Event ev1S(Cb cb, const char* s, u64 guard = 0) {
    Event e = ev(cb);
    e.s1 = s;
    e.guard = guard;
    return e;
}
Event evInts(Cb cb, std::initializer_list<i32> ints) {
    Event e = ev(cb);
    int k = 0;
    for (i32 v : ints) e.i[k++] = v;
    return e;
}

}  // namespace

// ---- Bodies -------------------------------------------------------------------------------------------------

Body* Solver::FindCoin(i32 id) {
    for (Body& b : bodies_) {
        if (b.kind != Kind::Striker && b.id == id) return &b;
    }
    return nullptr;
}

const Body* Solver::FindCoin(i32 id) const { return const_cast<Solver*>(this)->FindCoin(id); }

Body* Solver::FindStriker(i32 seat) {
    for (Body& b : bodies_) {
        if (b.kind != Kind::Striker) break;
        if (b.id == seat) return &b;
    }
    return nullptr;
}

const Body* Solver::FindStriker(i32 seat) const { return const_cast<Solver*>(this)->FindStriker(seat); }

Body& Solver::InsertBody(Body body) {
    body.serial = nextSerial_++;
    ++bodiesEpoch_;
    auto it = std::lower_bound(bodies_.begin(), bodies_.end(), body,
                               [](const Body& a, const Body& b) { return kindOrder(a, b.kind, b.id); });
    return *bodies_.insert(it, std::move(body));
}

void Solver::EraseBody(const Body* body) {
    NoteRemoved(body->serial);
    ++bodiesEpoch_;
    const auto index = body - bodies_.data();
    bodies_.erase(bodies_.begin() + index);
}

Body Solver::MakeCoin(i32 id, i64 x, i64 y) {
    Body b;
    b.kind = Kind::Puck;
    b.id = id;
    b.name = Intern(Cat("c", id));
    b.x = x;
    b.y = y;
    b.r = kCoinRadius;
    return b;
}

const char* Solver::Intern(const std::string& text) {
    auto it = interned_.find(text);
    if (it == interned_.end()) it = interned_.insert(text).first;
    return it->c_str();
}

const char* Solver::CoinTag(const Body& coin) {
    if (coin.kind == Kind::Obstacle) return Intern(Cat("OB", coin.sizeRaw));
    if (coin.id == 0) return "CQ";
    return (coin.id % 2 != 0) ? "CW" : "CB";
}

void Solver::AnnounceCoin(Batch& batch, const Body& coin) {
    Event e = ev(Cb::OnCoinAddToBoard);
    e.s1 = CoinTag(coin);
    e.s2 = coin.name;
    e.i[0] = toBoundary(coin.x);
    e.i[1] = toBoundary(coin.y);
    batch.push_back(std::move(e));
}

void Solver::DestroyAllCoins(Batch& batch, bool keepObstacles) {
    std::vector<Body> kept;
    kept.reserve(bodies_.size());
    for (Body& b : bodies_) {
        const bool goes = b.kind == Kind::Puck || (b.kind == Kind::Obstacle && !keepObstacles);
        if (goes) {
            NoteRemoved(b.serial);
            batch.push_back(ev1S(Cb::OnCoin_Destroy, b.name));
        } else {
            kept.push_back(std::move(b));
        }
    }
    bodies_ = std::move(kept);
}

void Solver::LayOutFormation(Batch& batch) {
    for (int id = 0; id < 64; ++id) {
        if (((static_cast<u64>(formation_) >> id) & 1u) == 0) continue;
        if (id >= kMaxFormationCoins) {
            Log(Cat("formation bit ", id, " has no place on the board; ignored"));
            continue;
        }
        if (FindCoin(id) != nullptr) continue;  // an obstacle coin kept under the same id
        const Vec p = formationPosition(id, startAngle_);
        AnnounceCoin(batch, InsertBody(MakeCoin(id, p.x, p.y)));
    }
}

i64 Solver::FormationChecksum() const {
    i32 count = 0;
    for (int id = 0; id < kMaxFormationCoins; ++id) {
        if ((static_cast<u64>(formation_) >> id) & 1u) ++count;
    }
    u64 h = 14695981039346656037ull;
    h = fnvFeed(h, count);
    for (int id = 0; id < kMaxFormationCoins; ++id) {
        if (((static_cast<u64>(formation_) >> id) & 1u) == 0) continue;
        const Vec p = formationPosition(id, startAngle_);
        h = fnvFeed(h, id);
        h = fnvFeed(h, toBoundary(p.x));
        h = fnvFeed(h, toBoundary(p.y));
    }
    return static_cast<i64>(h);
}

bool Solver::PlacementOverlaps(const Body& coin, i64 x, i64 y, i64 slop, bool withStrikers) const {
    for (const Body& b : bodies_) {
        if (b.serial == coin.serial && coin.serial != 0) continue;
        if (b.kind == Kind::Striker && !withStrikers) continue;
        const i64 reach = std::max<i64>(0, coin.r + b.r - slop);
        if (dist2(x, y, b.x, b.y) < reach * reach) return true;
    }
    return false;
}

// ---- Set-up -------------------------------------------------------------------------------------------------

void Solver::ForceReset() {
    FlushLogCount();  // a new match: its first messages are written again
    for (const Body& b : bodies_) NoteRemoved(b.serial);
    bodies_.clear();
    ++bodiesEpoch_;
    pockets_.clear();
    lines_.clear();
    postRemoveCoins_.clear();
    postRemoveLines_.clear();
    gesture_ = Gesture{};
    hasCache_ = false;
    cache_.clear();
    state_ = BOARD_INIT;
    turnSeat_ = -1;
    glideStep_ = 0;
    overlapReported_ = false;
    remoteMoved_ = false;
    shotVector_ = {};
    shotTime_ = 0;
    playOrder_ = 1;
    startAngle_ = 0;
    formation_ = 0x7FFFF;
    debugVariant_ = 0;
    isMultiplayer_ = false;
    seatCount_ = 2;
    for (auto& t : debugText_) t.clear();
    shotDebug_.clear();
}

void Solver::Init(bool isMultiplayer, i32 maxPlayerCount, i32 cx, i32 cy, i64 formation) {
    Batch batch = TakeBatch();
    // onInit always comes first; a live board (a rematch without a reset) then takes its old coins away, so no
    // view outlives its body.
    Event init = evInts(Cb::onInit, {isMultiplayer ? 1 : 0, maxPlayerCount, cx, cy});
    init.l = formation;
    batch.push_back(std::move(init));
    StopAllMotion(batch, false);
    DestroyAllCoins(batch, false);
    for (int seat = 0; seat < kSeats; ++seat) ParkStriker(seat);
    gesture_ = Gesture{};
    turnSeat_ = -1;
    glideStep_ = 0;
    hasCache_ = false;
    cache_.clear();

    if (maxPlayerCount != 2 && maxPlayerCount != 4) {
        Log(Cat("init with ", maxPlayerCount, " seats; the board takes ", maxPlayerCount > 2 ? "4" : "2"));
    }
    isMultiplayer_ = isMultiplayer;
    seatCount_ = maxPlayerCount > 2 ? 4 : 2;
    formation_ = formation;

    batch.push_back(ev(Cb::OnBoardBeginInit));

    pockets_.clear();
    const i64 o = kDefaultPocketOffset;
    const Vec corners[4] = {{-o, -o}, {o, -o}, {-o, o}, {o, o}};
    for (i32 i = 0; i < 4; ++i) {
        pockets_.push_back(Pocket{i, corners[i].x, corners[i].y, kDefaultPocketRadius});
        batch.push_back(evInts(Cb::OnHoleInitOnBoard, {i, toBoundary(corners[i].x), toBoundary(corners[i].y)}));
    }
    for (const LineObstacle& l : lines_) {
        batch.push_back(evInts(Cb::OnLineObstacleInitOnBoard, {l.index, l.raw[0], l.raw[1], l.raw[2], l.raw[3]}));
    }
    LayOutFormation(batch);
    for (i32 seat = 0; seat < seatCount_; ++seat) {
        const Vec h = HolderPosition(seat);
        Event e = ev(Cb::OnStrickerAddToBoard);
        e.s1 = "ST";
        e.s2 = StrikerName(seat);
        e.i[0] = toBoundary(h.x);
        e.i[1] = toBoundary(h.y);
        batch.push_back(std::move(e));
    }
    batch.push_back(ev(Cb::OnBoardEndInit));
    Flush(batch);

    state_ = BOARD_START;
    resetChecksum_ = FormationChecksum();
    Batch reset = TakeBatch();
    reset.push_back(ev(Cb::OnBoardCoinReset));
    Flush(reset);
}

void Solver::ResetCoins() {
    Batch batch = TakeBatch();
    state_ = BOARD_RESET;
    StopAllMotion(batch, false);
    CancelGesture(batch);
    for (int seat = 0; seat < kSeats; ++seat) ParkStriker(seat);
    DestroyAllCoins(batch, false);
    Flush(batch);

    Batch layout = TakeBatch();
    LayOutFormation(layout);
    resetChecksum_ = FormationChecksum();
    state_ = BOARD_START;
    layout.push_back(ev(Cb::OnBoardCoinReset));
    Flush(layout);
}

void Solver::TryStartGame() {
    if (state_ == BOARD_INIT) state_ = BOARD_START;
}

// ---- Content ------------------------------------------------------------------------------------------------

void Solver::ClearAllCoins(bool keepObstacles) {
    Batch batch = TakeBatch();
    DestroyAllCoins(batch, keepObstacles);
    Flush(batch);
}

void Solver::ClearAllLineObstacles() {
    Batch batch = TakeBatch();
    for (const LineObstacle& l : lines_) batch.push_back(evInts(Cb::OnTypeLineObstacleDestroy, {l.index}));
    lines_.clear();
    Flush(batch);
}

void Solver::AddCoin(i32 id) {
    if (FindCoin(id) != nullptr) {
        Log(Cat("coin ", id, " is already on the board; add ignored"));
        return;
    }
    Body coin = MakeCoin(id, 0, 0);
    const i64 limit = kCushion - coin.r;
    auto fits = [&](i64 x, i64 y) {
        if (x < -limit || x > limit || y < -limit || y > limit) return false;
        for (const Pocket& p : pockets_) {
            if (dist2(x, y, p.x, p.y) < p.r * p.r) return false;
        }
        return !PlacementOverlaps(coin, x, y, 0, true);
    };
    // The centre first, then rings of radius 2k units around it, each walked counter-clockwise from +x.
    Vec at{0, 0};
    bool found = fits(0, 0);
    for (i64 k = 1; !found && 2 * k * kPos <= kCushion; ++k) {
        const i64 points = std::min<i64>(6 * k, 360);
        for (i64 j = 0; j < points && !found; ++j) {
            const i64 degrees = j * 360 / points;
            const i64 radius = 2 * k * kPos;
            const i64 x = snapToGrid(shrTowardZero(static_cast<i128>(radius) * cosDeg(degrees), kUnitShift));
            const i64 y = snapToGrid(shrTowardZero(static_cast<i128>(radius) * sinDeg(degrees), kUnitShift));
            if (fits(x, y)) {
                at = {x, y};
                found = true;
            }
        }
    }
    if (!found) Log(Cat("no free place for coin ", id, "; put at the centre"));
    coin.x = at.x;
    coin.y = at.y;
    Batch batch = TakeBatch();
    const Body& placed = InsertBody(std::move(coin));
    AnnounceCoin(batch, placed);
    if (at.x != 0 || at.y != 0) batch.push_back(ev1S(Cb::OnCoinAdjustedOnOverlap, placed.name));
    Flush(batch);
}

void Solver::AddCoinAt(i32 id, i32 x, i32 y) {
    if (FindCoin(id) != nullptr) {
        Log(Cat("coin ", id, " is already on the board; add ignored"));
        return;
    }
    const i64 tx = toInternal(x, kPositionLimitUnits);
    const i64 ty = toInternal(y, kPositionLimitUnits);
    Body coin = MakeCoin(id, tx, ty);
    // Push the coin clear of whatever it overlaps, one body at a time, for a bounded number of rounds.
    for (int round = 0; round < kPushIterations; ++round) {
        const Body* hit = nullptr;
        for (const Body& b : bodies_) {
            if (b.kind == Kind::Striker) continue;
            const i64 reach = std::max<i64>(0, coin.r + b.r - kPlacementSlop);
            if (dist2(coin.x, coin.y, b.x, b.y) < reach * reach) {
                hit = &b;
                break;
            }
        }
        if (hit == nullptr) break;
        const i64 dx = coin.x - hit->x;
        const i64 dy = coin.y - hit->y;
        const i64 d = isqrtSigned(dx * dx + dy * dy);
        const i64 want = coin.r + hit->r + kPushClearance;
        if (d == 0) {
            coin.x = hit->x + want;  // coincident centres go toward +x
        } else {
            coin.x = hit->x + static_cast<i64>(static_cast<i128>(dx) * want / d);
            coin.y = hit->y + static_cast<i64>(static_cast<i128>(dy) * want / d);
        }
    }
    const i64 limit = kCushion - coin.r;
    coin.x = snapToGrid(std::clamp(coin.x, -limit, limit));
    coin.y = snapToGrid(std::clamp(coin.y, -limit, limit));
    const bool adjusted = coin.x != tx || coin.y != ty;
    Batch batch = TakeBatch();
    const Body& placed = InsertBody(std::move(coin));
    AnnounceCoin(batch, placed);
    if (adjusted) batch.push_back(ev1S(Cb::OnCoinAdjustedOnOverlap, placed.name));
    Flush(batch);
}

void Solver::AddObstacleCoin(i32 id, i32 restitution, i32 x, i32 y, i32 size) {
    if (FindCoin(id) != nullptr) {
        Log(Cat("coin ", id, " is already on the board; obstacle ignored"));
        return;
    }
    Body b;
    b.kind = Kind::Obstacle;
    b.id = id;
    b.name = Intern(Cat("c", id));
    b.x = toInternal(x, kPositionLimitUnits);
    b.y = toInternal(y, kPositionLimitUnits);
    b.r = size > 0 ? std::min<i64>(toInternal(size), 512 * kPos) : kCoinRadius;
    b.sizeRaw = size;
    b.restitution = std::clamp<i64>(restitution, 0, 4 * kOne);
    Batch batch = TakeBatch();
    AnnounceCoin(batch, InsertBody(std::move(b)));
    Flush(batch);
}

void Solver::RemoveCoin(i32 id, bool obstaclesOnly) {
    const Body* b = FindCoin(id);
    if (b == nullptr || (obstaclesOnly && b->kind != Kind::Obstacle)) {
        Log(Cat("no ", obstaclesOnly ? "obstacle coin " : "coin ", id, " to remove"));
        return;
    }
    Batch batch = TakeBatch();
    batch.push_back(ev1S(Cb::OnCoin_Destroy, b->name));
    EraseBody(b);
    Flush(batch);
}

void Solver::RemoveLineObstacle(i32 index) {
    auto it = std::find_if(lines_.begin(), lines_.end(), [&](const LineObstacle& l) { return l.index == index; });
    if (it == lines_.end()) {
        Log(Cat("no line obstacle ", index, " to remove"));
        return;
    }
    lines_.erase(it);
    Batch batch = TakeBatch();
    batch.push_back(evInts(Cb::OnTypeLineObstacleDestroy, {index}));
    Flush(batch);
}

void Solver::ReInitHole(i32 radius, i32 index, i32 x, i32 y) {
    Pocket p{index, toInternal(x, kPositionLimitUnits), toInternal(y, kPositionLimitUnits),
             std::clamp<i64>(toInternal(radius), 0, 512 * kPos)};
    auto it =
        std::lower_bound(pockets_.begin(), pockets_.end(), index, [](const Pocket& a, i32 i) { return a.index < i; });
    if (it != pockets_.end() && it->index == index) {
        *it = p;
    } else {
        pockets_.insert(it, p);
    }
    Batch batch = TakeBatch();
    batch.push_back(evInts(Cb::OnHoleInitOnBoard, {index, toBoundary(p.x), toBoundary(p.y)}));
    Flush(batch);
}

void Solver::ReInitHoles(i32 offset, i32 radius) {
    const i64 o = toInternal(offset, kPositionLimitUnits);
    const i64 r = std::clamp<i64>(toInternal(radius), 0, 512 * kPos);
    const Vec corners[4] = {{-o, -o}, {o, -o}, {-o, o}, {o, o}};
    pockets_.clear();
    Batch batch = TakeBatch();
    for (i32 i = 0; i < 4; ++i) {
        pockets_.push_back(Pocket{i, corners[i].x, corners[i].y, r});
        batch.push_back(evInts(Cb::OnHoleInitOnBoard, {i, toBoundary(corners[i].x), toBoundary(corners[i].y)}));
    }
    Flush(batch);
}

void Solver::ReInitLineObstacle(i32 index, i32 restitution, i32 ax, i32 ay, i32 bx, i32 by) {
    LineObstacle l;
    l.index = index;
    l.restitution = restitution < 0 ? -1 : std::min<i64>(restitution, 4 * kOne);
    l.ax = toInternal(ax, kPositionLimitUnits);
    l.ay = toInternal(ay, kPositionLimitUnits);
    l.bx = toInternal(bx, kPositionLimitUnits);
    l.by = toInternal(by, kPositionLimitUnits);
    l.raw[0] = ax;
    l.raw[1] = ay;
    l.raw[2] = bx;
    l.raw[3] = by;
    auto it =
        std::lower_bound(lines_.begin(), lines_.end(), index, [](const LineObstacle& a, i32 i) { return a.index < i; });
    if (it != lines_.end() && it->index == index) {
        *it = l;
    } else {
        lines_.insert(it, l);
    }
    Batch batch = TakeBatch();
    batch.push_back(evInts(Cb::OnLineObstacleInitOnBoard, {index, ax, ay, bx, by}));
    Flush(batch);
}

i64 Solver::RestoreCoinsFromCache() {
    if (!hasCache_) {
        Log("no cached coin layout to restore");
        return CurrentChecksum();
    }
    Batch batch = TakeBatch();
    DestroyAllCoins(batch, true);
    for (const auto& c : cache_) {
        if (FindCoin(c[0]) != nullptr) continue;  // an obstacle coin now holds that id
        AnnounceCoin(batch, InsertBody(MakeCoin(c[0], toInternal(c[1]), toInternal(c[2]))));
    }
    const i64 checksum = CurrentChecksum();
    Flush(batch);
    return checksum;
}

// ---- Parameters ---------------------------------------------------------------------------------------------

StrikerParams* Solver::Seat(i32 seat) {
    if (seat < 0 || seat >= kSeats) return nullptr;
    return &seatParams_[seat];
}

void Solver::SetStrikerRadius(i32 seat, i32 radius) {
    StrikerParams* p = Seat(seat);
    if (p == nullptr) return;
    p->radius = radius;
    if (Body* s = FindStriker(seat)) s->r = StrikerRadius(seat);
}

i64 Solver::StrikerRadius(i32 seat) const {
    const i32 raw = seatParams_[seat].radius;
    return raw > 0 ? std::clamp<i64>(toInternal(raw), 2 * kPos, 200 * kPos) : kStrikerRadius;
}

// ---- Queries ------------------------------------------------------------------------------------------------

i64 Solver::CurrentChecksum() const {
    u64 h = 14695981039346656037ull;
    h = fnvFeed(h, CoinCount());
    for (const Body& b : bodies_) {
        if (b.kind != Kind::Puck) continue;
        h = fnvFeed(h, b.id);
        h = fnvFeed(h, toBoundary(b.x));
        h = fnvFeed(h, toBoundary(b.y));
    }
    return static_cast<i64>(h);
}

i32 Solver::CoinCount() const {
    i32 n = 0;
    for (const Body& b : bodies_) n += b.kind == Kind::Puck ? 1 : 0;
    return n;
}

int32_t* Solver::CoinInfoArray() {
    const i32 n = CoinCount();
    auto array = std::make_unique<int32_t[]>(3 * static_cast<size_t>(n) + 1);
    array[0] = n;
    size_t k = 1;
    for (const Body& b : bodies_) {
        if (b.kind != Kind::Puck) continue;
        array[k++] = b.id;
        array[k++] = toBoundary(b.x);
        array[k++] = toBoundary(b.y);
    }
    arrays_.push_back(std::move(array));
    return arrays_.back().get();
}

int32_t* Solver::StrikerPosAndForce(i32 seat) {
    auto array = std::make_unique<int32_t[]>(4);
    for (int k = 0; k < 4; ++k) array[k] = 0;
    if (SeatValid(seat)) {
        Vec p = HolderPosition(seat);
        if (const Body* s = FindStriker(seat)) {
            p = {s->x, s->y};
        } else if (seat == turnSeat_ && state_ == BOARD_PLAYER_STRIKER_TO_BOARD_PIT) {
            const Vec bar = BarPoint(seat, 0);
            p = {p.x + (bar.x - p.x) * glideStep_ / kGlideUpdates, p.y + (bar.y - p.y) * glideStep_ / kGlideUpdates};
        }
        array[0] = toBoundary(p.x);
        array[1] = toBoundary(p.y);
        array[2] = static_cast<i32>(std::clamp<i64>(shotVector_[seat][0], INT32_MIN, INT32_MAX));
        array[3] = static_cast<i32>(std::clamp<i64>(shotVector_[seat][1], INT32_MIN, INT32_MAX));
    }
    arrays_.push_back(std::move(array));
    return arrays_.back().get();
}

void Solver::ReleaseArray(int32_t* array) {
    if (array == nullptr) return;
    for (auto it = arrays_.begin(); it != arrays_.end(); ++it) {
        if (it->get() == array) {
            arrays_.erase(it);
            return;
        }
    }
    Log("releaseIntArray with a pointer the solver did not hand out; ignored");
}

i32 Solver::CheckCollision(i32 id, i32 x, i32 y) const {
    const Body* self = FindCoin(id);
    const i64 r = self ? self->r : kCoinRadius;
    const i64 px = toInternal(x);
    const i64 py = toInternal(y);
    i32 best = -1;
    for (const Body& b : bodies_) {
        if (b.kind == Kind::Striker || (self != nullptr && &b == self)) continue;
        const i64 reach = r + b.r;
        if (dist2(px, py, b.x, b.y) <= reach * reach && (best == -1 || b.id < best)) best = b.id;
    }
    return best;
}

i32 Solver::CheckRayCollision(i32 radius, i32 sx, i32 sy, i32 ex, i32 ey) const {
    // Boundary units throughout (Q12), coordinates clamped to +-2048 board units so that every product of the
    // quadratic below fits in 128 bits.
    const i64 lim = 2048 * kOne;
    const i64 ax = std::clamp<i64>(sx, -lim, lim), ay = std::clamp<i64>(sy, -lim, lim);
    const i64 dx = std::clamp<i64>(ex, -lim, lim) - ax, dy = std::clamp<i64>(ey, -lim, lim) - ay;
    const i64 r = std::clamp<i64>(radius, 0, 512 * kOne);
    const i128 a = static_cast<i128>(dx) * dx + static_cast<i128>(dy) * dy;
    i32 bestId = -1;
    i128 bestNum = 0;  // time of contact is bestNum / a
    for (const Body& b : bodies_) {
        if (b.kind == Kind::Striker) continue;
        const i64 wx = ax - (b.x >> 4), wy = ay - (b.y >> 4);
        const i64 reach = r + (b.r >> 4);
        const i128 c0 = static_cast<i128>(wx) * wx + static_cast<i128>(wy) * wy - static_cast<i128>(reach) * reach;
        i128 num = 0;
        if (c0 > 0) {
            const i128 hb = static_cast<i128>(wx) * dx + static_cast<i128>(wy) * dy;  // half of the linear term
            if (a == 0 || hb >= 0) continue;
            const i128 disc = hb * hb - a * c0;
            if (disc < 0) continue;
            num = -hb - static_cast<i128>(isqrt(static_cast<u128>(disc)));
            if (num > a) continue;  // contact only beyond the end point
        }
        if (bestId == -1 || num < bestNum || (num == bestNum && b.id < bestId)) {
            bestId = b.id;
            bestNum = num;
        }
    }
    return bestId;
}

bool Solver::IsOverlapWithBodies(i32 radius, i32 x, i32 y, bool onlyActive) const {
    const i64 r = std::clamp<i64>(toInternal(radius), 0, 512 * kPos);
    const i64 px = toInternal(x), py = toInternal(y);
    for (const Body& b : bodies_) {
        if (onlyActive && !b.moving) continue;
        const i64 reach = r + b.r;
        if (dist2(px, py, b.x, b.y) < reach * reach) return true;
    }
    return false;
}

i32 Solver::CheckStrikerCollision(i32 seat, i32 x, i32 y) const {
    if (seat < 0 || seat >= kSeats) return -1;
    const i64 r = StrikerRadius(seat);
    const i64 px = toInternal(x), py = toInternal(y);
    i32 best = -1;
    for (const Body& b : bodies_) {
        if (b.kind == Kind::Striker) continue;
        const i64 reach = r + b.r;
        if (dist2(px, py, b.x, b.y) <= reach * reach && (best == -1 || b.id < best)) best = b.id;
    }
    return best;
}

const char* Solver::TurnDebugInfo(i32 info) {
    if (info < 1 || info > 4) return "";
    return debugText_[info].c_str();
}

}  // namespace carrom
