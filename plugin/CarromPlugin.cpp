// The C entry points of libCarromPlugin.so: each forwards to the one Solver of the process and keeps every
// exception on this side of the boundary. Depends on CarromPlugin.h and Solver.h.
#include "plugin/CarromPlugin.h"

#include <exception>

#include "plugin/Solver.h"

using carrom::Signature;
using carrom::Solver;

namespace {

// Exposes the solver as flat C functions made of plain integers, pointers and callbacks. Nearly
// all bodies are a lambda run by one of two guard templates, which call NoteEntry first and turn
// an exception into a log line plus, where a value is due, a fallback. Settings of one player are
// read and written directly in the struct found by seat(), those of the coins in the one struct
// behind Coins(), and solver-wide numbers and flags in members of Solver. Yes/no values cross the
// boundary as int32_t, with nonzero meaning true.
Solver& S() { return Solver::Instance(); }

// Log is called as a static function, so a failure while obtaining the Solver instance can be
// reported too. A null what gives, for example, "PluginCarrom_update failed: unknown error".
void report(const char* fn, const char* what) {
    Solver::Log(carrom::Cat(fn, " failed: ", what ? what : "unknown error"));
}

// For calls without a result: the caller gets no sign of a failure except the log line. Being
// noexcept, it would end the process if report itself threw from a catch block.
template <typename F>
void guard(const char* fn, F&& f) noexcept {
    try {
        // Inside the try, so a throw from Instance() or NoteEntry is caught as well; f is then
        // skipped.
        S().NoteEntry();
        f();
    } catch (const std::exception& e) {
        report(fn, e.what());
    } catch (...) {
        report(fn, nullptr);
    }
}

// R is deduced from fallback alone, and the result of f is converted to it. That is why callers
// write int64_t{0} for 64-bit results and cast nullptr to int32_t*; a bare 0 would narrow the
// result to int.
template <typename R, typename F>
R guard(const char* fn, R fallback, F&& f) noexcept {
    try {
        S().NoteEntry();
        return f();
    } catch (const std::exception& e) {
        report(fn, e.what());
    } catch (...) {
        report(fn, nullptr);
    }
    return fallback;
}

// Stores callbacks of differing types as one generic function pointer. Such a pointer must be cast
// back to its exact type before it is called, and sig is the only record of that type, so each
// export must pair its tag with its callback type. Failures are logged under one fixed name,
// whichever export was used.
template <typename Fn>
void registerObserver(Signature sig, const char* name, Fn fn) noexcept {
    guard("setObserverFunction", [&] { S().RegisterObserver(sig, name, reinterpret_cast<void (*)()>(fn)); });
}

// The callers below test the result for null: setters then do nothing and getters return 0, in
// both cases without a log line.
carrom::StrikerParams* seat(int32_t player) { return S().Seat(player); }

}  // namespace

extern "C" {

// Ignores its callback and returns 0 without touching the Solver.
CARROM_API int32_t entryPoint(CarromCallback_1I) { return 0; }

CARROM_API void PluginCarrom_setListener(void) {
    // Takes no listener; it clears the registered observers. __func__ is passed from outside the
    // lambda because inside it would name the lambda's call operator instead of the export.
    guard(__func__, [] { S().ClearObservers(); });
}

// In this family the tag repeats the suffix of the export with each count moved behind its letter:
// 1B2I becomes B1I2. Keep suffix, callback type and tag in step when adding one.
CARROM_API void PluginCarrom_setObserverFunction_VOID(const char* funcName, CarromCallback_VOID fn) {
    registerObserver(Signature::VOID, funcName, fn);
}

CARROM_API void PluginCarrom_setObserverFunction_1B(const char* funcName, CarromCallback_1B fn) {
    registerObserver(Signature::B1, funcName, fn);
}

CARROM_API void PluginCarrom_setObserverFunction_1I(const char* funcName, CarromCallback_1I fn) {
    registerObserver(Signature::I1, funcName, fn);
}

CARROM_API void PluginCarrom_setObserverFunction_3I(const char* funcName, CarromCallback_3I fn) {
    registerObserver(Signature::I3, funcName, fn);
}

CARROM_API void PluginCarrom_setObserverFunction_5I(const char* funcName, CarromCallback_5I fn) {
    registerObserver(Signature::I5, funcName, fn);
}

CARROM_API void PluginCarrom_setObserverFunction_1B2I(const char* funcName, CarromCallback_1B2I fn) {
    registerObserver(Signature::B1I2, funcName, fn);
}

CARROM_API void PluginCarrom_setObserverFunction_1B3I(const char* funcName, CarromCallback_1B3I fn) {
    registerObserver(Signature::B1I3, funcName, fn);
}

CARROM_API void PluginCarrom_setObserverFunction_1B4I(const char* funcName, CarromCallback_1B4I fn) {
    registerObserver(Signature::B1I4, funcName, fn);
}

// Shares both callback type and tag with the 1B2I1L export below, so the Solver cannot tell which
// of the two was used.
CARROM_API void PluginCarrom_setObserverFunction_1B2I1LL(const char* funcName, CarromCallback_1B2I1L fn) {
    registerObserver(Signature::B1I2L1, funcName, fn);
}

CARROM_API void PluginCarrom_setObserverFunction_1B2I1L(const char* funcName, CarromCallback_1B2I1L fn) {
    registerObserver(Signature::B1I2L1, funcName, fn);
}

// Unlike 1B2I1LL, this one has a callback type of its own with the LL ending, though its tag is
// still written with L1.
CARROM_API void PluginCarrom_setObserverFunction_1B3I1LL(const char* funcName, CarromCallback_1B3I1LL fn) {
    registerObserver(Signature::B1I3L1, funcName, fn);
}

CARROM_API void PluginCarrom_setObserverFunction_1B2I1S(const char* funcName, CarromCallback_1B2I1S fn) {
    registerObserver(Signature::B1I2S1, funcName, fn);
}

CARROM_API void PluginCarrom_setObserverFunction_2S2I(const char* funcName, CarromCallback_2S2I fn) {
    registerObserver(Signature::S2I2, funcName, fn);
}

CARROM_API void PluginCarrom_setObserverFunction_1S(const char* funcName, CarromCallback_1S fn) {
    registerObserver(Signature::S1, funcName, fn);
}

CARROM_API void PluginCarrom_setObserverFunction_1S1I(const char* funcName, CarromCallback_1S1I fn) {
    registerObserver(Signature::S1I1, funcName, fn);
}

CARROM_API void PluginCarrom_setObserverFunction_1S2I(const char* funcName, CarromCallback_1S2I fn) {
    registerObserver(Signature::S1I2, funcName, fn);
}

CARROM_API void PluginCarrom_setObserverFunction_1S4I(const char* funcName, CarromCallback_1S4I fn) {
    registerObserver(Signature::S1I4, funcName, fn);
}

CARROM_API void PluginCarrom_setObserverFunction_1S5I(const char* funcName, CarromCallback_1S5I fn) {
    registerObserver(Signature::S1I5, funcName, fn);
}

CARROM_API void PluginCarrom_setObserverFunction_1S1B(const char* funcName, CarromCallback_1S1B fn) {
    registerObserver(Signature::S1B1, funcName, fn);
}

CARROM_API void PluginCarrom_setObserverFunction_1S3F(const char* funcName, CarromCallback_1S3F fn) {
    registerObserver(Signature::S1F3, funcName, fn);
}

// The groups keep their order in the tag, S1I2S1I1, because the second S stands between the
// integers and the arguments must be passed in that order.
CARROM_API void PluginCarrom_setObserverFunction_1S2I1S1I(const char* funcName, CarromCallback_1S2I1S1I fn) {
    registerObserver(Signature::S1I2S1I1, funcName, fn);
}

CARROM_API void PluginCarrom_forceReset(void) {
    guard(__func__, [&] { S().ForceReset(); });
}

// The formation is 64 bits wide here and in init; passing it through an int32_t on the way would
// cut off its upper half.
CARROM_API void PluginCarrom_setFormation(int64_t formation) {
    guard(__func__, [&] { S().SetFormation(formation); });
}

CARROM_API void PluginCarrom_setDebugVariant(int32_t debugVariant) {
    guard(__func__, [&] { S().SetDebugVariant(debugVariant); });
}

// Any nonzero isMultiplayer counts as true, so 2 works like 1. The other values are handed on
// unchecked.
CARROM_API void PluginCarrom_init(int32_t isMultiplayer, int32_t maxPlayerCount, int32_t cx, int32_t cy,
                                  int64_t formation) {
    guard(__func__, [&] { S().Init(isMultiplayer != 0, maxPlayerCount, cx, cy, formation); });
}

// Reads a constant without guard or S(), so it needs no Solver instance and does not count as an
// entry for NoteEntry.
CARROM_API int32_t PluginCarrom_getSolverVersion(void) { return carrom::kSolverVersion; }

// If Update throws, the rest of that update is skipped and the caller sees nothing but the log,
// since there is no status to return.
CARROM_API void PluginCarrom_update(void) {
    guard(__func__, [&] { S().Update(); });
}

CARROM_API void PluginCarrom_resetCoins(void) {
    guard(__func__, [&] { S().ResetCoins(); });
}

CARROM_API void PluginCarrom_tryStartGame(void) {
    guard(__func__, [&] { S().TryStartGame(); });
}

// The three touch calls carry no player number, whereas the remote calls below name the player
// they act for.
CARROM_API void PluginCarrom_touchBegan(int32_t x, int32_t y) {
    guard(__func__, [&] { S().TouchBegan(x, y); });
}

CARROM_API void PluginCarrom_touchMove(int32_t x, int32_t y) {
    guard(__func__, [&] { S().TouchMove(x, y); });
}

CARROM_API void PluginCarrom_touchEnd(int32_t x, int32_t y) {
    guard(__func__, [&] { S().TouchEnd(x, y); });
}

CARROM_API void PluginCarrom_remoteGrabx(int32_t player, int32_t px, int32_t py) {
    guard(__func__, [&] { S().RemoteGrab(player, px, py); });
}

CARROM_API void PluginCarrom_remoteReleaseGrabx(int32_t player, int32_t px, int32_t py) {
    guard(__func__, [&] { S().RemoteReleaseGrab(player, px, py); });
}

CARROM_API void PluginCarrom_remoteMovex(int32_t player, int32_t px, int32_t py) {
    guard(__func__, [&] { S().RemoteMove(player, px, py); });
}

CARROM_API void PluginCarrom_remoteAimx(int32_t player, int32_t px, int32_t py) {
    guard(__func__, [&] { S().RemoteAim(player, px, py); });
}

// Takes two pairs, px and py, then fx and fy. All five arguments have the same type, so a swapped
// order would compile without complaint.
CARROM_API void PluginCarrom_remoteFirex(int32_t player, int32_t px, int32_t py, int32_t fx, int32_t fy) {
    guard(__func__, [&] { S().RemoteFire(player, px, py, fx, fy); });
}

// force is a yes/no value despite its integer type: any nonzero number becomes true.
CARROM_API void PluginCarrom_tryTurnForPlayer(int32_t player, int32_t force) {
    guard(__func__, [&] { S().TryTurnForPlayer(player, force != 0); });
}

CARROM_API void PluginCarrom_tryFinishTurn(int32_t expiredOnlineTimer) {
    guard(__func__, [&] { S().TryFinishTurn(expiredOnlineTimer != 0); });
}

CARROM_API void PluginCarrom_setPlayerPlayOrder(int32_t order) {
    guard(__func__, [&] { S().SetPlayerPlayOrder(order); });
}

// A failure returns 0, which a caller cannot tell from a board state of 0 except by the log.
CARROM_API int32_t PluginCarrom_getBoardState(void) {
    return guard(__func__, 0, [&] { return S().State(); });
}

// The fallback is 1 here, not the 0 used by the neighbouring getters, so a caller must not take 0
// as the sign of failure.
CARROM_API int32_t PluginCarrom_getPlayerPlayOrder(void) {
    return guard(__func__, 1, [&] { return S().PlayerPlayOrder(); });
}

// A failure reads as "not my turn".
CARROM_API int32_t PluginCarrom_isMyTurn(void) {
    return guard(__func__, 0, [&] { return S().IsMyTurn() ? 1 : 0; });
}

// The same Solver call as remoteFirex with the player fixed to 0, so changes to RemoteFire affect
// both.
CARROM_API void PluginCarrom_testPlayerFirex(int32_t px, int32_t py, int32_t fx, int32_t fy) {
    guard(__func__, [&] { S().RemoteFire(0, px, py, fx, fy); });
}

CARROM_API void PluginCarrom_clearAllCoins(void) {
    guard(__func__, [&] { S().ClearAllCoins(false); });
}

// Differs from clearAllCoins just in the flag, true instead of false; both paths run through the
// same Solver method.
CARROM_API void PluginCarrom_clearAllCoinsNotCoinObstacles(void) {
    guard(__func__, [&] { S().ClearAllCoins(true); });
}

CARROM_API void PluginCarrom_clearAllHoles(void) {
    guard(__func__, [&] { S().ClearAllHoles(); });
}

CARROM_API void PluginCarrom_clearAllLineObstacles(void) {
    guard(__func__, [&] { S().ClearAllLineObstacles(); });
}

// The Solver method behind this export acts on the strikers, whatever the export's spelling
// suggests.
CARROM_API void PluginCarrom_stopAllSticker(void) {
    guard(__func__, [&] { S().StopAllStrikers(); });
}

CARROM_API void PluginCarrom_addCoinToBoard(int32_t id) {
    guard(__func__, [&] { S().AddCoin(id); });
}

CARROM_API void PluginCarrom_addCoinToBoardWithPosx(int32_t id, int32_t posXx, int32_t posYx) {
    guard(__func__, [&] { S().AddCoinAt(id, posXx, posYx); });
}

// The restitution comes before the position and the size last. AddObstacleCoin takes the same
// order, so the two lists must change together.
CARROM_API void PluginCarrom_addObstacleCoinToBoardWithPosx(int32_t id, int32_t restitutionFactorx, int32_t posXx,
                                                            int32_t posYx, int32_t sizex) {
    guard(__func__, [&] { S().AddObstacleCoin(id, restitutionFactorx, posXx, posYx, sizex); });
}

CARROM_API void PluginCarrom_removeCoinFromBoard(int32_t id) {
    guard(__func__, [&] { S().RemoveCoin(id, false); });
}

// Uses the same method as removeCoinFromBoard with the flag set to true; the id alone does not say
// which kind of coin is meant.
CARROM_API void PluginCarrom_removeCoinObstacleFromBoard(int32_t id) {
    guard(__func__, [&] { S().RemoveCoin(id, true); });
}

CARROM_API void PluginCarrom_removeLineObstacleFromBoard(int32_t id) {
    guard(__func__, [&] { S().RemoveLineObstacle(id); });
}

// Hands the id to the Solver's remove list instead of calling RemoveCoin here.
CARROM_API void PluginCarrom_addCoinToPostUpdateRemoveList(int32_t id) {
    guard(__func__, [&] { S().AddCoinToPostUpdateRemoveList(id); });
}

CARROM_API void PluginCarrom_addLineObstacleToPostUpdateRemoveList(int32_t id) {
    guard(__func__, [&] { S().AddLineObstacleToPostUpdateRemoveList(id); });
}

// The radius comes before the index, while the line obstacle call below starts with the index.
// Mixing them up still compiles, because all the arguments are integers.
CARROM_API void PluginCarrom_reInitHoleWithIndexx(int32_t radiusx, int32_t index, int32_t x, int32_t y) {
    guard(__func__, [&] { S().ReInitHole(radiusx, index, x, y); });
}

CARROM_API void PluginCarrom_reInitLineObstacleWithIndexx(int32_t index, int32_t restitutionx, int32_t ax, int32_t ay,
                                                          int32_t bx, int32_t by) {
    guard(__func__, [&] { S().ReInitLineObstacle(index, restitutionx, ax, ay, bx, by); });
}

CARROM_API void PluginCarrom_reInitHolesx(int32_t offsetx, int32_t radiusx) {
    guard(__func__, [&] { S().ReInitHoles(offsetx, radiusx); });
}

CARROM_API void PluginCarrom_setCoinSetStartAngle(int32_t angle) {
    guard(__func__, [&] { S().SetStartAngle(angle); });
}

CARROM_API int32_t PluginCarrom_getCoinSetStartAngle(void) {
    return guard(__func__, 0, [&] { return S().StartAngle(); });
}

// A failure returns 0. The typed zero keeps the result at 64 bits.
CARROM_API int64_t PluginCarrom_restoreCoinsPositionFromCache(void) {
    return guard(__func__, int64_t{0}, [&] { return S().RestoreCoinsFromCache(); });
}

// Stores the value as given, with no range check. The friction and bounce setters that follow work
// the same way, each on its own field.
CARROM_API void PluginCarrom_setStrickerMassx(int32_t player, int32_t mass) {
    guard(__func__, [&] {
        if (auto* s = seat(player)) s->mass = mass;
    });
}

CARROM_API void PluginCarrom_setStrickerFrictionThresholdx(int32_t player, int32_t threshold) {
    guard(__func__, [&] {
        if (auto* s = seat(player)) s->frictionThreshold = threshold;
    });
}

CARROM_API void PluginCarrom_setStrickerBounceFactorx(int32_t player, int32_t factor) {
    guard(__func__, [&] {
        if (auto* s = seat(player)) s->bounce = factor;
    });
}

CARROM_API void PluginCarrom_setStrickerSaticFrictionVelocityThreshold(int32_t player, int32_t threshold) {
    guard(__func__, [&] {
        if (auto* s = seat(player)) s->staticVelocityThreshold = threshold;
    });
}

CARROM_API void PluginCarrom_setStrickerStaticFrictionCoefficient(int32_t player, int32_t factor) {
    guard(__func__, [&] {
        if (auto* s = seat(player)) s->staticCoefficient = factor;
    });
}

CARROM_API void PluginCarrom_setStrickerKineticFrictionCoefficient(int32_t player, int32_t factor) {
    guard(__func__, [&] {
        if (auto* s = seat(player)) s->kineticCoefficient = factor;
    });
}

// Both limits are stored as given, without checking that minPower is the smaller. setFireMethod
// writes the same two fields, so the later call wins: 10 and 90 set here, then 20 and 60 set
// there, leave 20 and 60.
CARROM_API void PluginCarrom_setStrickerStrikePowerx(int32_t player, int32_t minPower, int32_t maxPower) {
    guard(__func__, [&] {
        if (auto* s = seat(player)) {
            s->minPower = minPower;
            s->maxPower = maxPower;
        };
    });
}

// Unlike the other striker setters, this goes through a Solver method instead of writing a field
// via seat(), so an unknown player is for that method to handle.
CARROM_API void PluginCarrom_setStrickerRadiusx(int32_t player, int32_t radius) {
    guard(__func__, [&] { S().SetStrikerRadius(player, radius); });
}

// Replaces the power limits along with the method; a caller that wants to change the method alone
// must pass the current limits again.
CARROM_API void PluginCarrom_setFireMethod(int32_t player, int32_t method, int32_t minPower, int32_t maxPower) {
    guard(__func__, [&] {
        if (auto* s = seat(player)) {
            s->fireMethod = method;
            s->minPower = minPower;
            s->maxPower = maxPower;
        };
    });
}

// Returns 0 for a player without a seat, after an exception and for a stored 0 alike. The striker
// getters below share this pattern: the first seat() call tests, the second reads.
CARROM_API int32_t PluginCarrom_getStrickerMassx(int32_t player) {
    return guard(__func__, 0, [&] { return seat(player) ? seat(player)->mass : 0; });
}

CARROM_API int32_t PluginCarrom_getStrickerFrictionThresholdx(int32_t player) {
    return guard(__func__, 0, [&] { return seat(player) ? seat(player)->frictionThreshold : 0; });
}

CARROM_API int32_t PluginCarrom_getStrickerBounceFactorx(int32_t player) {
    return guard(__func__, 0, [&] { return seat(player) ? seat(player)->bounce : 0; });
}

CARROM_API int32_t PluginCarrom_getStrickerSaticFrictionVelocityThreshold(int32_t player) {
    return guard(__func__, 0, [&] { return seat(player) ? seat(player)->staticVelocityThreshold : 0; });
}

CARROM_API int32_t PluginCarrom_getStrickerStaticFrictionCoefficient(int32_t player) {
    return guard(__func__, 0, [&] { return seat(player) ? seat(player)->staticCoefficient : 0; });
}

CARROM_API int32_t PluginCarrom_getStrickerKineticFrictionCoefficient(int32_t player) {
    return guard(__func__, 0, [&] { return seat(player) ? seat(player)->kineticCoefficient : 0; });
}

// Gives the limit last written by either setStrickerStrikePowerx or setFireMethod.
CARROM_API int32_t PluginCarrom_getStrickerMinStrikePowerx(int32_t player) {
    return guard(__func__, 0, [&] { return seat(player) ? seat(player)->minPower : 0; });
}

CARROM_API int32_t PluginCarrom_getStrickerMaxStrikePowerx(int32_t player) {
    return guard(__func__, 0, [&] { return seat(player) ? seat(player)->maxPower : 0; });
}

CARROM_API int32_t PluginCarrom_getFireMethod(int32_t player) {
    return guard(__func__, 0, [&] { return seat(player) ? seat(player)->fireMethod : 0; });
}

// One parameter struct serves the coins as a group, so there is no id to pass. Coins() yields an
// object rather than a pointer, which is why these setters need no null test.
CARROM_API void PluginCarrom_setCoinMassx(int32_t mass) {
    guard(__func__, [&] { S().Coins().mass = mass; });
}

CARROM_API void PluginCarrom_setCoinFrictionThresholdx(int32_t threshold) {
    guard(__func__, [&] { S().Coins().frictionThreshold = threshold; });
}

CARROM_API void PluginCarrom_setCoinBounceFactorx(int32_t factor) {
    guard(__func__, [&] { S().Coins().bounce = factor; });
}

CARROM_API void PluginCarrom_setCoinSaticFrictionVelocityThreshold(int32_t threshold) {
    guard(__func__, [&] { S().Coins().staticVelocityThreshold = threshold; });
}

CARROM_API void PluginCarrom_setCoinStaticFrictionCoefficient(int32_t factor) {
    guard(__func__, [&] { S().Coins().staticCoefficient = factor; });
}

CARROM_API void PluginCarrom_setCoinKineticFrictionCoefficient(int32_t factor) {
    guard(__func__, [&] { S().Coins().kineticCoefficient = factor; });
}

// The coins have this limit to themselves; the striker exports offer no counterpart.
CARROM_API void PluginCarrom_setCoinMaxVelocityLimit(int32_t maxLimit) {
    guard(__func__, [&] { S().Coins().maxVelocity = maxLimit; });
}

// In the coin getters a 0 is either the stored value or the sign of an exception, which the log
// tells apart.
CARROM_API int32_t PluginCarrom_getCoinMassx(void) {
    return guard(__func__, 0, [&] { return S().Coins().mass; });
}

CARROM_API int32_t PluginCarrom_getCoinFrictionThresholdx(void) {
    return guard(__func__, 0, [&] { return S().Coins().frictionThreshold; });
}

CARROM_API int32_t PluginCarrom_getCoinBounceFactorx(void) {
    return guard(__func__, 0, [&] { return S().Coins().bounce; });
}

CARROM_API int32_t PluginCarrom_getCoinSaticFrictionVelocityThreshold(void) {
    return guard(__func__, 0, [&] { return S().Coins().staticVelocityThreshold; });
}

CARROM_API int32_t PluginCarrom_getCoinStaticFrictionCoefficient(void) {
    return guard(__func__, 0, [&] { return S().Coins().staticCoefficient; });
}

CARROM_API int32_t PluginCarrom_getCoinKineticFrictionCoefficient(void) {
    return guard(__func__, 0, [&] { return S().Coins().kineticCoefficient; });
}

CARROM_API int32_t PluginCarrom_getCoinMaxVelocityLimit(void) {
    return guard(__func__, 0, [&] { return S().Coins().maxVelocity; });
}

CARROM_API void PluginCarrom_setAccelerationFactor(int32_t factor) {
    guard(__func__, [&] { S().accelerationFactor = factor; });
}

CARROM_API int32_t PluginCarrom_getAccelerationFactor(void) {
    return guard(__func__, 0, [&] { return S().accelerationFactor; });
}

// One depth without a player argument, so it is not set per striker; the coins have a separate
// one.
CARROM_API void PluginCarrom_setStrickerPenitrationDepth(int32_t penitration) {
    guard(__func__, [&] { S().strikerPenetrationDepth = penitration; });
}

CARROM_API void PluginCarrom_setCoinPenitrationDepth(int32_t penitration) {
    guard(__func__, [&] { S().coinPenetrationDepth = penitration; });
}

CARROM_API int32_t PluginCarrom_getStrickerPenitrationDepth(void) {
    return guard(__func__, 0, [&] { return S().strikerPenetrationDepth; });
}

CARROM_API int32_t PluginCarrom_getCoinPenitrationDepth(void) {
    return guard(__func__, 0, [&] { return S().coinPenetrationDepth; });
}

// Adds bits and leaves the others set: flags 5 with flag 2 give 7. Several bits may be passed at
// once.
CARROM_API void PluginCarrom_setSolverFlag(int32_t flag) {
    guard(__func__, [&] { S().flags |= flag; });
}

// Clears the given bits and keeps the rest: flags 7 with flag 2 give 5. Clearing a bit that is not
// set changes nothing.
CARROM_API void PluginCarrom_unSetSolverFlag(int32_t flag) {
    guard(__func__, [&] { S().flags &= ~flag; });
}

CARROM_API void PluginCarrom_resetAllSolverFlag(void) {
    guard(__func__, [&] { S().flags = 0; });
}

// One shared bit is enough: flags 4 tested with 6 give 1. A flag of 0 always gives 0, so this
// cannot be used to ask whether no flags are set; getSolverFlag can.
CARROM_API int32_t PluginCarrom_isSolverFlag(int32_t flag) {
    return guard(__func__, 0, [&] { return (S().flags & flag) != 0 ? 1 : 0; });
}

CARROM_API int32_t PluginCarrom_getSolverFlag(void) {
    return guard(__func__, 0, [&] { return S().flags; });
}

// A failure returns 0, so two failed calls compare as equal; whoever compares checksums should
// keep that in mind.
CARROM_API int64_t PluginCarrom_getCurrentCheckSum(void) {
    return guard(__func__, int64_t{0}, [&] { return S().CurrentChecksum(); });
}

CARROM_API int64_t PluginCarrom_getBoardResetChecksum(void) {
    return guard(__func__, int64_t{0}, [&] { return S().ResetChecksum(); });
}

CARROM_API int32_t PluginCarrom_getCoinCountOnBoard(void) {
    return guard(__func__, 0, [&] { return S().CoinCount(); });
}

// Null after an exception, so the caller must test the pointer before reading. The array's length
// is not passed back here.
CARROM_API int32_t* PluginCarrom_getCoinInfoArray(void) {
    return guard(__func__, static_cast<int32_t*>(nullptr), [&] { return S().CoinInfoArray(); });
}

CARROM_API int32_t* PluginCarrom_getStrickerPosAndForceOrVelx(int32_t player) {
    return guard(__func__, static_cast<int32_t*>(nullptr), [&] { return S().StrikerPosAndForce(player); });
}

// Gives the pointer back to the Solver instead of freeing it here, so how such arrays are
// allocated stays the Solver's business.
CARROM_API void PluginCarrom_releaseIntArray(int32_t* array) {
    guard(__func__, [&] { S().ReleaseArray(array); });
}

// The fallback is -1, as in the ray and striker collision checks below, so a failed check does not
// come back as 0.
CARROM_API int32_t PluginCarrom_checkCollision(int32_t id, int32_t moveToXx, int32_t moveToYx) {
    return guard(__func__, -1, [&] { return S().CheckCollision(id, moveToXx, moveToYx); });
}

CARROM_API int32_t PluginCarrom_checkRayCollision(int32_t radiusx, int32_t startXx, int32_t startYx, int32_t moveToXx,
                                                  int32_t moveToYx) {
    return guard(__func__, -1, [&] { return S().CheckRayCollision(radiusx, startXx, startYx, moveToXx, moveToYx); });
}

// A failure returns 0 and so reads as "no overlap". Any nonzero onlyActiveRBs turns the
// restriction on.
CARROM_API int32_t PluginCarrom_isOverlapWithRigidBodies(int32_t radiusx, int32_t posXx, int32_t posYx,
                                                         int32_t onlyActiveRBs) {
    return guard(__func__, 0,
                 [&] { return S().IsOverlapWithBodies(radiusx, posXx, posYx, onlyActiveRBs != 0) ? 1 : 0; });
}

// Identifies the body to move by player number, where checkCollision takes an id.
CARROM_API int32_t PluginCarrom_checkStrickerCollision(int32_t player, int32_t moveToXx, int32_t moveToYx) {
    return guard(__func__, -1, [&] { return S().CheckStrikerCollision(player, moveToXx, moveToYx); });
}

// Worked out from constants alone, with no Solver and no guard. The cast drops the fraction toward
// zero, so the left and right margins stay mirror images: a quotient of 12.7 would give -12 and
// 12.
CARROM_API int32_t PluginCarrom_getStrickerBarMarginLeftX(void) {
    return static_cast<int32_t>(-carrom::kBarMargin / carrom::kBoundaryToInternal);
}

CARROM_API int32_t PluginCarrom_getStrickerBarMarginRightX(void) {
    return static_cast<int32_t>(carrom::kBarMargin / carrom::kBoundaryToInternal);
}

// The fallback is a string literal, not null, so after an exception the caller still gets a
// readable pointer that stays valid and needs no release.
CARROM_API const char* PluginCarrom_getTurnDebugInfo(int32_t info) {
    return guard(__func__, "", [&] { return S().TurnDebugInfo(info); });
}

}  // extern "C"
