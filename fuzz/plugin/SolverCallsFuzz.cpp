// Drives the solver's C entry points from a byte stream, as peers and servers can: every call with arguments
// taken from the stream (moves, coin layouts, physics values of any size), updates in between, and listeners
// that call back into the solver from inside callbacks. After every call the board must read back sanely
// (state in range, coin list ascending and on the board, checksum of the coin list), and the same stream played
// twice must give the same callbacks and the same checksum.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "plugin/CarromPlugin.h"

namespace {

struct Stream {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool empty() const { return pos >= size; }
    uint8_t byte() { return pos < size ? data[pos++] : 0; }
    int32_t i32() {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(byte()) << (8 * k);
        return static_cast<int32_t>(v);
    }
    // Mostly values of the board's own scale, sometimes anything at all.
    int32_t value() {
        const uint8_t kind = byte();
        if (kind < 160) return (static_cast<int32_t>(byte()) - 128) * 4096 * 3 + static_cast<int32_t>(byte()) * 48;
        if (kind < 200) return static_cast<int32_t>(byte()) - 128;
        return i32();
    }
    int32_t seat() { return static_cast<int32_t>(byte() % 6) - 1; }  // -1 .. 4: two out of range
};

uint64_t gTrace = 0;  // a running hash of every callback and its integers
Stream* gStream = nullptr;
int gDepth = 0;

void mix(uint64_t v) {
    gTrace ^= v;
    gTrace *= 1099511628211ull;
}
void mixText(const char* s) {
    if (s == nullptr) std::abort();  // every text the solver passes is valid
    for (; *s != '\0'; ++s) mix(static_cast<unsigned char>(*s));
}

// Some callbacks call back into the solver, as the client's handlers do (returns, removals, new turns).
void reenter() {
    if (gStream == nullptr || gDepth > 2 || gStream->empty()) return;
    const uint8_t op = gStream->byte();
    ++gDepth;
    switch (op % 8) {
        case 0: PluginCarrom_addCoinToBoard(gStream->byte() % 40); break;
        case 1: PluginCarrom_removeCoinFromBoard(gStream->byte() % 40); break;
        case 2: PluginCarrom_tryTurnForPlayer(gStream->seat(), 1); break;
        case 3: PluginCarrom_addCoinToPostUpdateRemoveList(gStream->byte() % 40); break;
        case 4: PluginCarrom_tryFinishTurn(0); break;
        default: break;  // most callbacks do nothing
    }
    --gDepth;
}

void cbVoid() { mix(1); }
void cb1I(int32_t a) {
    mix(2);
    mix(static_cast<uint32_t>(a));
}
void cb3I(int32_t a, int32_t b, int32_t c) {
    mix(3);
    mix(static_cast<uint32_t>(a) ^ (static_cast<uint64_t>(static_cast<uint32_t>(b)) << 32) ^ static_cast<uint32_t>(c));
}
void cb5I(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    mix(5);
    for (int32_t v : {a, b, c, d, e}) mix(static_cast<uint32_t>(v));
}
void cbInit(int32_t a, int32_t b, int32_t c, int32_t d, int64_t e) {
    mix(6);
    for (int32_t v : {a, b, c, d}) mix(static_cast<uint32_t>(v));
    mix(static_cast<uint64_t>(e));
}
void cb2S2I(const char* a, const char* b, int32_t x, int32_t y) {
    mixText(a);
    mixText(b);
    mix(static_cast<uint32_t>(x));
    mix(static_cast<uint32_t>(y));
}
void cb1S(const char* a) {
    mixText(a);
    reenter();
}
void cb1S1I(const char* a, int32_t b) {
    mixText(a);
    mix(static_cast<uint32_t>(b));
}
void cb1S2I(const char* a, int32_t b, int32_t c) {
    mixText(a);
    mix(static_cast<uint32_t>(b));
    mix(static_cast<uint32_t>(c));
    reenter();
}
void cb1S4I(const char* a, int32_t b, int32_t c, int32_t d, int32_t e) {
    mixText(a);
    for (int32_t v : {b, c, d, e}) mix(static_cast<uint32_t>(v));
}
void cb1S5I(const char* a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) {
    mixText(a);
    for (int32_t v : {b, c, d, e, f}) mix(static_cast<uint32_t>(v));
}
void cb1S3F(const char* a, float, float, float) { mixText(a); }  // display values: not part of the state
void cbCollide(const char* a, int32_t b, int32_t c, const char* d, int32_t e) {
    mixText(a);
    mixText(d);
    for (int32_t v : {b, c, e}) mix(static_cast<uint32_t>(v));
    reenter();
}

void registerAll() {
    PluginCarrom_setListener();
    PluginCarrom_setObserverFunction_1I("OnTypeLineObstacleDestroy", cb1I);
    PluginCarrom_setObserverFunction_1B3I1LL("onInit", cbInit);
    for (const char* n : {"OnBoardBeginInit", "OnBoardEndInit", "OnBoardCoinReset"}) {
        PluginCarrom_setObserverFunction_VOID(n, cbVoid);
    }
    PluginCarrom_setObserverFunction_3I("OnHoleInitOnBoard", cb3I);
    PluginCarrom_setObserverFunction_5I("OnLineObstacleInitOnBoard", cb5I);
    for (const char* n : {"OnCoinAddToBoard", "OnStrickerAddToBoard", "OnStrickerToBoardPit"}) {
        PluginCarrom_setObserverFunction_2S2I(n, cb2S2I);
    }
    PluginCarrom_setObserverFunction_1S2I("OnPocketed", cb1S2I);
    PluginCarrom_setObserverFunction_1B("OnFinishTurn", cb1I);
    PluginCarrom_setObserverFunction_1S2I("OnWallCollision", cb1S2I);
    PluginCarrom_setObserverFunction_1S4I("OnCoin_Move", cb1S4I);
    PluginCarrom_setObserverFunction_1S2I1S1I("OnCoin_Collide", cbCollide);
    for (const char* n : {"OnCoinAdjustedOnOverlap", "OnCoin_Destroy", "OnStricker_StateChangeTo_Grab",
                          "OnStricker_StateChangeTo_ReleaseGrab", "OnStricker_StateChangeTo_Move",
                          "OnStricker_StateChangeTo_Shoot", "OnCoin_StartMoving", "OnCoin_CameToHalt",
                          "OnStricker_StartedMoving", "OnStricker_CameToHalt",
                          "OnStricker_StateChangeTo_PlaceStricker"}) {
        PluginCarrom_setObserverFunction_1S(n, cb1S);
    }
    PluginCarrom_setObserverFunction_1S1B("OnStricker_StateChangeTo_Aim", cb1S1I);
    PluginCarrom_setObserverFunction_1S5I("OnStricker_Move", cb1S5I);
    PluginCarrom_setObserverFunction_1S2I1S1I("OnStricker_Collide", cbCollide);
    PluginCarrom_setObserverFunction_1S1I("OnStricker_OverlapWithCoinStateChange", cb1S1I);
    PluginCarrom_setObserverFunction_1S3F("OnStricker_Aim", cb1S3F);
    PluginCarrom_resetAllSolverFlag();
}

// The solver keeps its parameters across resets: both plays start from the same ones.
void defaults() {
    for (int32_t seat = 0; seat < 4; ++seat) {
        PluginCarrom_setStrickerMassx(seat, 8 * 4096);
        PluginCarrom_setStrickerFrictionThresholdx(seat, 5 * 4096);
        PluginCarrom_setStrickerBounceFactorx(seat, 3277);
        PluginCarrom_setStrickerRadiusx(seat, 19 * 4096);
        PluginCarrom_setStrickerSaticFrictionVelocityThreshold(seat, 60 * 4096);
        PluginCarrom_setStrickerStaticFrictionCoefficient(seat, 6144);
        PluginCarrom_setStrickerKineticFrictionCoefficient(seat, 4096);
        PluginCarrom_setFireMethod(seat, 1, 150 * 4096, 1500 * 4096);
    }
    PluginCarrom_setCoinMassx(3 * 4096);
    PluginCarrom_setCoinFrictionThresholdx(5 * 4096);
    PluginCarrom_setCoinBounceFactorx(3482);
    PluginCarrom_setCoinSaticFrictionVelocityThreshold(60 * 4096);
    PluginCarrom_setCoinStaticFrictionCoefficient(6144);
    PluginCarrom_setCoinKineticFrictionCoefficient(4915);
    PluginCarrom_setCoinMaxVelocityLimit(2000 * 4096);
    PluginCarrom_setAccelerationFactor(4096);
    PluginCarrom_setStrickerPenitrationDepth(2 * 4096);
    PluginCarrom_setCoinPenitrationDepth(4096);
    PluginCarrom_setCoinSetStartAngle(0);
    PluginCarrom_setPlayerPlayOrder(1);
    PluginCarrom_setDebugVariant(0);
}

void checkBoard() {
    const int32_t state = PluginCarrom_getBoardState();
    if (state < 0 || state > 6) std::abort();
    const int32_t n = PluginCarrom_getCoinCountOnBoard();
    if (n < 0) std::abort();
    int32_t* a = PluginCarrom_getCoinInfoArray();
    if (a == nullptr || a[0] != n) std::abort();
    for (int32_t k = 0; k < n; ++k) {
        if (k > 0 && a[1 + 3 * k] <= a[1 + 3 * (k - 1)]) std::abort();  // ascending, no id twice
        // Every puck lies within the cushions.
        if (a[2 + 3 * k] < -265 * 4096 || a[2 + 3 * k] > 265 * 4096) std::abort();
        if (a[3 + 3 * k] < -265 * 4096 || a[3 + 3 * k] > 265 * 4096) std::abort();
    }
    PluginCarrom_releaseIntArray(a);
    mix(static_cast<uint64_t>(PluginCarrom_getCurrentCheckSum()));
}

void play(Stream s, bool multiplayer) {
    gStream = &s;
    PluginCarrom_forceReset();
    registerAll();
    defaults();
    PluginCarrom_setFormation(0x7FFFF);
    PluginCarrom_init(multiplayer ? 1 : 0, (s.byte() & 1) ? 4 : 2, 540, 540, 0x7FFFF);
    int updates = 0;
    for (int ops = 0; ops < 96 && !s.empty(); ++ops) {
        const uint8_t op = s.byte();
        switch (op % 40) {
            case 0:
            case 1:
            case 2: {
                const int k = 1 + s.byte() % 40;
                for (int u = 0; u < k && updates < 1500; ++u, ++updates) PluginCarrom_update();
                break;
            }
            case 3: PluginCarrom_tryTurnForPlayer(s.seat(), s.byte() & 1); break;
            case 4: {
                const int32_t p = s.seat(), x = s.value(), y = s.value(), fx = s.value(), fy = s.value();
                PluginCarrom_remoteFirex(p, x, y, fx * (1 + (s.byte() & 7)), fy * (1 + (s.byte() & 7)));
                break;
            }
            case 5: PluginCarrom_touchBegan(s.value() >> 12, s.value() >> 12); break;
            case 6: PluginCarrom_touchMove(s.value() >> 12, s.value() >> 12); break;
            case 7: PluginCarrom_touchEnd(s.value() >> 12, s.value() >> 12); break;
            case 8: PluginCarrom_remoteGrabx(s.seat(), s.value(), s.value()); break;
            case 9: PluginCarrom_remoteMovex(s.seat(), s.value(), s.value()); break;
            case 10: PluginCarrom_remoteReleaseGrabx(s.seat(), s.value(), s.value()); break;
            case 11: PluginCarrom_remoteAimx(s.seat(), s.value(), s.value()); break;
            case 12: PluginCarrom_tryFinishTurn(s.byte() & 1); break;
            case 13: PluginCarrom_addCoinToBoard(s.value()); break;
            case 14: PluginCarrom_addCoinToBoardWithPosx(s.byte() % 48, s.value(), s.value()); break;
            case 15: PluginCarrom_removeCoinFromBoard(s.byte() % 48); break;
            case 16: PluginCarrom_clearAllCoins(); break;
            case 17: PluginCarrom_addObstacleCoinToBoardWithPosx(100 + s.byte() % 8, s.value(), s.value(), s.value(),
                                                                 s.value());
                break;
            case 18: PluginCarrom_reInitLineObstacleWithIndexx(s.byte() % 6, s.value(), s.value(), s.value(),
                                                               s.value(), s.value());
                break;
            case 19: PluginCarrom_reInitHoleWithIndexx(s.value(), s.byte() % 6, s.value(), s.value()); break;
            case 20: PluginCarrom_removeLineObstacleFromBoard(s.byte() % 6); break;
            case 21: PluginCarrom_addCoinToPostUpdateRemoveList(s.byte() % 48); break;
            case 22: PluginCarrom_addLineObstacleToPostUpdateRemoveList(s.byte() % 6); break;
            case 23: PluginCarrom_resetCoins(); break;
            case 24: PluginCarrom_setCoinSetStartAngle(s.value()); break;
            case 25: PluginCarrom_setFormation(static_cast<int64_t>(static_cast<uint32_t>(s.i32())) << (s.byte() % 8));
                break;
            case 26: PluginCarrom_restoreCoinsPositionFromCache(); break;
            case 27: PluginCarrom_setStrickerMassx(s.seat(), s.value()); break;
            case 28: PluginCarrom_setStrickerBounceFactorx(s.seat(), s.value()); break;
            case 29: PluginCarrom_setStrickerRadiusx(s.seat(), s.value()); break;
            case 30: PluginCarrom_setFireMethod(s.seat(), s.byte() & 1, s.value(), s.value()); break;
            case 31: PluginCarrom_setStrickerKineticFrictionCoefficient(s.seat(), s.value()); break;
            case 32: PluginCarrom_setCoinMassx(s.value()); break;
            case 33: PluginCarrom_setCoinBounceFactorx(s.value()); break;
            case 34: PluginCarrom_setCoinKineticFrictionCoefficient(s.value()); break;
            case 35: PluginCarrom_setCoinMaxVelocityLimit(s.value()); break;
            case 36: PluginCarrom_setAccelerationFactor(s.value()); break;
            case 37: PluginCarrom_setCoinPenitrationDepth(s.value()); break;
            case 38: PluginCarrom_setPlayerPlayOrder(s.byte() % 6); break;
            default: {
                int32_t* st = PluginCarrom_getStrickerPosAndForceOrVelx(s.seat());
                PluginCarrom_releaseIntArray(st);
                PluginCarrom_checkRayCollision(s.value(), s.value(), s.value(), s.value(), s.value());
                mix(static_cast<uint64_t>(PluginCarrom_checkCollision(s.byte() % 48, s.value(), s.value())));
                const char* text = PluginCarrom_getTurnDebugInfo(s.byte() % 6);
                if (text != nullptr) mixText(text);
                break;
            }
        }
        checkBoard();
    }
    gStream = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool multiplayer = (data[0] & 0x80) != 0;
    gTrace = 14695981039346656037ull;
    play(Stream{data, size}, multiplayer);
    const uint64_t first = gTrace;
    gTrace = 14695981039346656037ull;
    play(Stream{data, size}, multiplayer);
    if (gTrace != first) std::abort();  // equal call sequences, equal boards
    return 0;
}
