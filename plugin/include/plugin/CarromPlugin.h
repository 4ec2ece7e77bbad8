/*
 * The public C interface of the native carrom solver (libCarromPlugin.so).
 *
 * The library simulates one carrom board per process: strikers, coins, obstacle coins, line obstacles and
 * pockets. It is called on the main thread only, raises the registered callbacks synchronously inside the
 * call that causes them, and accepts calls to itself from inside those callbacks.
 *
 * Units: positions, radii, sizes, speeds, forces, restitutions and every physics value are fixed point with
 * 12 fraction bits (4096 = one board unit, or 1.0); the board is 540 x 540 units with the origin at its centre
 * and y up. Touch coordinates are whole board units. A bool is a 32-bit int (non-zero = true); a long is 64-bit.
 * Seats are positions on the local screen: 0 bottom (self), 1 top, 2 left, 3 right.
 *
 * Depends on nothing but the C standard headers; the library itself uses only the C++ standard library and
 * never lets an exception cross these functions.
 *
 * Thread safety: none. Every function must be called from the one thread that drives the board.
 */
#pragma once

#include <stdint.h>

#if defined(CARROM_PLUGIN_BUILD)
#define CARROM_API __attribute__((visibility("default")))
#else
#define CARROM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Callback types, named by their parameter lists (B bool, I int, S text, F float, L/LL long). Texts passed to
 * a callback stay valid only for the duration of that callback. */
typedef void (*CarromCallback_VOID)(void);
typedef void (*CarromCallback_1B)(int32_t);
typedef void (*CarromCallback_1I)(int32_t);
typedef void (*CarromCallback_3I)(int32_t, int32_t, int32_t);
typedef void (*CarromCallback_5I)(int32_t, int32_t, int32_t, int32_t, int32_t);
typedef void (*CarromCallback_1B2I)(int32_t, int32_t, int32_t);
typedef void (*CarromCallback_1B3I)(int32_t, int32_t, int32_t, int32_t);
typedef void (*CarromCallback_1B4I)(int32_t, int32_t, int32_t, int32_t, int32_t);
typedef void (*CarromCallback_1B2I1L)(int32_t, int32_t, int32_t, int64_t);
typedef void (*CarromCallback_1B3I1LL)(int32_t, int32_t, int32_t, int32_t, int64_t);
typedef void (*CarromCallback_1B2I1S)(int32_t, int32_t, int32_t, const char*);
typedef void (*CarromCallback_2S2I)(const char*, const char*, int32_t, int32_t);
typedef void (*CarromCallback_1S)(const char*);
typedef void (*CarromCallback_1S1I)(const char*, int32_t);
typedef void (*CarromCallback_1S2I)(const char*, int32_t, int32_t);
typedef void (*CarromCallback_1S4I)(const char*, int32_t, int32_t, int32_t, int32_t);
typedef void (*CarromCallback_1S5I)(const char*, int32_t, int32_t, int32_t, int32_t, int32_t);
typedef void (*CarromCallback_1S1B)(const char*, int32_t);
typedef void (*CarromCallback_1S3F)(const char*, float, float, float);
typedef void (*CarromCallback_1S2I1S1I)(const char*, int32_t, int32_t, const char*, int32_t);

/* Solver flag word bits. */
#define CARROM_FLAG_SWITCH_FRICTION_COEFF_IMMEDIATE 0x10000
#define CARROM_FLAG_FIRE_VELOCITY_CHANGE_METHOD 0x8000000

/* ---- Set-up and frame ---------------------------------------------------------------------------------- */

/* Declared for the loader; never needed. Returns 0. */
CARROM_API int32_t entryPoint(CarromCallback_1I callback);
/* Drops every observer registration (a new listener registers all of them again right after). */
CARROM_API void PluginCarrom_setListener(void);
/* Registers the observer for one callback name ("onInit", "OnCoinAddToBoard", ...). The name is copied; a name
 * that this variant does not carry is ignored. */
CARROM_API void PluginCarrom_setObserverFunction_VOID(const char* funcName, CarromCallback_VOID fn);
CARROM_API void PluginCarrom_setObserverFunction_1B(const char* funcName, CarromCallback_1B fn);
CARROM_API void PluginCarrom_setObserverFunction_1I(const char* funcName, CarromCallback_1I fn);
CARROM_API void PluginCarrom_setObserverFunction_3I(const char* funcName, CarromCallback_3I fn);
CARROM_API void PluginCarrom_setObserverFunction_5I(const char* funcName, CarromCallback_5I fn);
CARROM_API void PluginCarrom_setObserverFunction_1B2I(const char* funcName, CarromCallback_1B2I fn);
CARROM_API void PluginCarrom_setObserverFunction_1B3I(const char* funcName, CarromCallback_1B3I fn);
CARROM_API void PluginCarrom_setObserverFunction_1B4I(const char* funcName, CarromCallback_1B4I fn);
CARROM_API void PluginCarrom_setObserverFunction_1B2I1LL(const char* funcName, CarromCallback_1B2I1L fn);
CARROM_API void PluginCarrom_setObserverFunction_1B2I1L(const char* funcName, CarromCallback_1B2I1L fn);
CARROM_API void PluginCarrom_setObserverFunction_1B3I1LL(const char* funcName, CarromCallback_1B3I1LL fn);
CARROM_API void PluginCarrom_setObserverFunction_1B2I1S(const char* funcName, CarromCallback_1B2I1S fn);
CARROM_API void PluginCarrom_setObserverFunction_2S2I(const char* funcName, CarromCallback_2S2I fn);
CARROM_API void PluginCarrom_setObserverFunction_1S(const char* funcName, CarromCallback_1S fn);
CARROM_API void PluginCarrom_setObserverFunction_1S1I(const char* funcName, CarromCallback_1S1I fn);
CARROM_API void PluginCarrom_setObserverFunction_1S2I(const char* funcName, CarromCallback_1S2I fn);
CARROM_API void PluginCarrom_setObserverFunction_1S4I(const char* funcName, CarromCallback_1S4I fn);
CARROM_API void PluginCarrom_setObserverFunction_1S5I(const char* funcName, CarromCallback_1S5I fn);
CARROM_API void PluginCarrom_setObserverFunction_1S1B(const char* funcName, CarromCallback_1S1B fn);
CARROM_API void PluginCarrom_setObserverFunction_1S3F(const char* funcName, CarromCallback_1S3F fn);
CARROM_API void PluginCarrom_setObserverFunction_1S2I1S1I(const char* funcName, CarromCallback_1S2I1S1I fn);

/* Silently empties the board (bodies, pockets, line obstacles, gestures, cache, turn); state 0, play order 1,
 * start angle 0, formation 0x7FFFF, debug variant 0. Physics parameters and observers are kept. */
CARROM_API void PluginCarrom_forceReset(void);
/* The formation mask that later resetCoins calls lay out: bit n = coin n (bits 0..36). */
CARROM_API void PluginCarrom_setFormation(int64_t formation);
/* Non-zero turns on per-turn recording for getTurnDebugInfo. */
CARROM_API void PluginCarrom_setDebugVariant(int32_t debugVariant);
/* Builds the board for 2 or 4 seats and answers with onInit, OnBoardBeginInit, OnHoleInitOnBoard per pocket,
 * OnLineObstacleInitOnBoard per line obstacle, OnCoinAddToBoard per formation coin, OnStrickerAddToBoard per
 * seat, OnBoardEndInit and OnBoardCoinReset. cx and cy (540) are echoed in onInit. */
CARROM_API void PluginCarrom_init(int32_t isMultiplayer, int32_t maxPlayerCount, int32_t cx, int32_t cy,
                                  int64_t formation);
/* 10041. */
CARROM_API int32_t PluginCarrom_getSolverVersion(void);
/* Advances the board by 1/60 s times the acceleration factor. */
CARROM_API void PluginCarrom_update(void);
/* Puts the formation back (OnCoin_Destroy per coin, OnCoinAddToBoard per formation coin, OnBoardCoinReset). */
CARROM_API void PluginCarrom_resetCoins(void);
/* State 0 becomes 1. */
CARROM_API void PluginCarrom_tryStartGame(void);

/* ---- Input and turns ------------------------------------------------------------------------------------ */

/* Touches in whole board units, in the frame of the local seat (see setPlayerPlayOrder). */
CARROM_API void PluginCarrom_touchBegan(int32_t x, int32_t y);
CARROM_API void PluginCarrom_touchMove(int32_t x, int32_t y);
CARROM_API void PluginCarrom_touchEnd(int32_t x, int32_t y);
/* Replayed input of the turn seat; positions fixed point in the shared board frame. */
CARROM_API void PluginCarrom_remoteGrabx(int32_t player, int32_t px, int32_t py);
CARROM_API void PluginCarrom_remoteReleaseGrabx(int32_t player, int32_t px, int32_t py);
CARROM_API void PluginCarrom_remoteMovex(int32_t player, int32_t px, int32_t py);
CARROM_API void PluginCarrom_remoteAimx(int32_t player, int32_t px, int32_t py);
/* Places the seat's striker at (px, py) and fires it with (fx, fy): a force (fire method 0) or a velocity in
 * units per second (method 1), fixed point. Accepted whenever no shot is in motion; not clamped. */
CARROM_API void PluginCarrom_remoteFirex(int32_t player, int32_t px, int32_t py, int32_t fx, int32_t fy);
/* Gives the turn to a seat: its striker glides to its bar (state 2), then state 3. force = 0 is refused while
 * a shot or a glide is running. */
CARROM_API void PluginCarrom_tryTurnForPlayer(int32_t player, int32_t force);
/* Stops everything and answers at once with OnFinishTurn(expiredOnlineTimer). */
CARROM_API void PluginCarrom_tryFinishTurn(int32_t expiredOnlineTimer);
/* The local seat's play order, 1 to 4 (default 1). */
CARROM_API void PluginCarrom_setPlayerPlayOrder(int32_t order);
/* 0 init, 1 start, 2 striker gliding to its bar, 3 placing the striker, 4 shot running, 5 turn finished,
 * 6 resetting. */
CARROM_API int32_t PluginCarrom_getBoardState(void);
CARROM_API int32_t PluginCarrom_getPlayerPlayOrder(void);
CARROM_API int32_t PluginCarrom_isMyTurn(void);
/* remoteFirex for seat 0. */
CARROM_API void PluginCarrom_testPlayerFirex(int32_t px, int32_t py, int32_t fx, int32_t fy);

/* ---- Board content -------------------------------------------------------------------------------------- */

CARROM_API void PluginCarrom_clearAllCoins(void);
CARROM_API void PluginCarrom_clearAllCoinsNotCoinObstacles(void);
CARROM_API void PluginCarrom_clearAllHoles(void);
CARROM_API void PluginCarrom_clearAllLineObstacles(void);
CARROM_API void PluginCarrom_stopAllSticker(void);
/* Puts a coin at the centre, or at the nearest free point of a fixed spiral around it. */
CARROM_API void PluginCarrom_addCoinToBoard(int32_t id);
/* Puts a coin at (x, y), shifted clear when it overlaps a coin or obstacle coin. */
CARROM_API void PluginCarrom_addCoinToBoardWithPosx(int32_t id, int32_t posXx, int32_t posYx);
/* A static round obstacle of radius sizex and restitution restitutionFactorx; its tag is "OB" + sizex. */
CARROM_API void PluginCarrom_addObstacleCoinToBoardWithPosx(int32_t id, int32_t restitutionFactorx, int32_t posXx,
                                                            int32_t posYx, int32_t sizex);
CARROM_API void PluginCarrom_removeCoinFromBoard(int32_t id);
CARROM_API void PluginCarrom_removeCoinObstacleFromBoard(int32_t id);
CARROM_API void PluginCarrom_removeLineObstacleFromBoard(int32_t id);
/* The body goes when the running (or next) update ends. */
CARROM_API void PluginCarrom_addCoinToPostUpdateRemoveList(int32_t id);
CARROM_API void PluginCarrom_addLineObstacleToPostUpdateRemoveList(int32_t id);
CARROM_API void PluginCarrom_reInitHoleWithIndexx(int32_t radiusx, int32_t index, int32_t x, int32_t y);
/* A zero-thickness wall from (ax, ay) to (bx, by); a negative restitution means the moving body's own bounce. */
CARROM_API void PluginCarrom_reInitLineObstacleWithIndexx(int32_t index, int32_t restitutionx, int32_t ax, int32_t ay,
                                                          int32_t bx, int32_t by);
/* Re-creates the four corner pockets at (+-offset, +-offset) with the given radius. */
CARROM_API void PluginCarrom_reInitHolesx(int32_t offsetx, int32_t radiusx);
/* Rotation of the reset formation, whole degrees. */
CARROM_API void PluginCarrom_setCoinSetStartAngle(int32_t angle);
CARROM_API int32_t PluginCarrom_getCoinSetStartAngle(void);
/* Puts back the coin layout cached at the last shot; returns the checksum afterwards. */
CARROM_API int64_t PluginCarrom_restoreCoinsPositionFromCache(void);

/* ---- Physics parameters (fixed point; every getter returns what its setter last wrote) ------------------ */

CARROM_API void PluginCarrom_setStrickerMassx(int32_t player, int32_t mass);
CARROM_API void PluginCarrom_setStrickerFrictionThresholdx(int32_t player, int32_t threshold);
CARROM_API void PluginCarrom_setStrickerBounceFactorx(int32_t player, int32_t factor);
CARROM_API void PluginCarrom_setStrickerStrikePowerx(int32_t player, int32_t minPower, int32_t maxPower);
CARROM_API void PluginCarrom_setStrickerRadiusx(int32_t player, int32_t radius);
CARROM_API void PluginCarrom_setStrickerSaticFrictionVelocityThreshold(int32_t player, int32_t threshold);
CARROM_API void PluginCarrom_setStrickerStaticFrictionCoefficient(int32_t player, int32_t factor);
CARROM_API void PluginCarrom_setStrickerKineticFrictionCoefficient(int32_t player, int32_t factor);
/* method 0: shots are forces (v = F / (60 m)); 1: shots are velocities. Also sets the power range. */
CARROM_API void PluginCarrom_setFireMethod(int32_t player, int32_t method, int32_t minPower, int32_t maxPower);
CARROM_API int32_t PluginCarrom_getStrickerMassx(int32_t player);
CARROM_API int32_t PluginCarrom_getStrickerFrictionThresholdx(int32_t player);
CARROM_API int32_t PluginCarrom_getStrickerBounceFactorx(int32_t player);
CARROM_API int32_t PluginCarrom_getStrickerMinStrikePowerx(int32_t player);
CARROM_API int32_t PluginCarrom_getStrickerMaxStrikePowerx(int32_t player);
CARROM_API int32_t PluginCarrom_getStrickerSaticFrictionVelocityThreshold(int32_t player);
CARROM_API int32_t PluginCarrom_getStrickerStaticFrictionCoefficient(int32_t player);
CARROM_API int32_t PluginCarrom_getStrickerKineticFrictionCoefficient(int32_t player);
CARROM_API int32_t PluginCarrom_getFireMethod(int32_t player);

CARROM_API void PluginCarrom_setCoinMassx(int32_t mass);
CARROM_API void PluginCarrom_setCoinFrictionThresholdx(int32_t threshold);
CARROM_API void PluginCarrom_setCoinBounceFactorx(int32_t factor);
CARROM_API void PluginCarrom_setCoinSaticFrictionVelocityThreshold(int32_t threshold);
CARROM_API void PluginCarrom_setCoinStaticFrictionCoefficient(int32_t factor);
CARROM_API void PluginCarrom_setCoinKineticFrictionCoefficient(int32_t factor);
CARROM_API void PluginCarrom_setCoinMaxVelocityLimit(int32_t maxLimit);
CARROM_API int32_t PluginCarrom_getCoinMassx(void);
CARROM_API int32_t PluginCarrom_getCoinFrictionThresholdx(void);
CARROM_API int32_t PluginCarrom_getCoinBounceFactorx(void);
CARROM_API int32_t PluginCarrom_getCoinSaticFrictionVelocityThreshold(void);
CARROM_API int32_t PluginCarrom_getCoinStaticFrictionCoefficient(void);
CARROM_API int32_t PluginCarrom_getCoinKineticFrictionCoefficient(void);
CARROM_API int32_t PluginCarrom_getCoinMaxVelocityLimit(void);

/* 4096 = one 1/60 s step per update. */
CARROM_API void PluginCarrom_setAccelerationFactor(int32_t factor);
CARROM_API int32_t PluginCarrom_getAccelerationFactor(void);
/* How far inside a pocket's rim a centre must come before the body falls. */
CARROM_API void PluginCarrom_setStrickerPenitrationDepth(int32_t penitration);
CARROM_API void PluginCarrom_setCoinPenitrationDepth(int32_t penitration);
CARROM_API int32_t PluginCarrom_getStrickerPenitrationDepth(void);
CARROM_API int32_t PluginCarrom_getCoinPenitrationDepth(void);

CARROM_API void PluginCarrom_setSolverFlag(int32_t flag);
CARROM_API void PluginCarrom_unSetSolverFlag(int32_t flag);
CARROM_API void PluginCarrom_resetAllSolverFlag(void);
CARROM_API int32_t PluginCarrom_isSolverFlag(int32_t flag);
CARROM_API int32_t PluginCarrom_getSolverFlag(void);

/* ---- Queries -------------------------------------------------------------------------------------------- */

/* A hash of the pucks' (id, x, y); equal to the reset checksum exactly in the reset layout. */
CARROM_API int64_t PluginCarrom_getCurrentCheckSum(void);
CARROM_API int64_t PluginCarrom_getBoardResetChecksum(void);
/* Pucks on the board (obstacle coins and pocketed coins excluded). */
CARROM_API int32_t PluginCarrom_getCoinCountOnBoard(void);
/* 3 x count + 1 ints: [0] the count, then id, x, y per puck in ascending id. Hand back with releaseIntArray. */
CARROM_API int32_t* PluginCarrom_getCoinInfoArray(void);
/* 4 ints: the seat's striker x, y, then the force or velocity of the shot being aimed or last fired. Hand back
 * with releaseIntArray. */
CARROM_API int32_t* PluginCarrom_getStrickerPosAndForceOrVelx(int32_t player);
CARROM_API void PluginCarrom_releaseIntArray(int32_t* array);
/* -1 when coin id placed at the point touches no coin or obstacle coin, else the lowest id it touches. */
CARROM_API int32_t PluginCarrom_checkCollision(int32_t id, int32_t moveToXx, int32_t moveToYx);
/* -1 when a disc of that radius swept from start to end meets no coin or obstacle coin, else the id of the
 * first one met (lowest id on a tie). Strikers are ignored. */
CARROM_API int32_t PluginCarrom_checkRayCollision(int32_t radiusx, int32_t startXx, int32_t startYx, int32_t moveToXx,
                                                  int32_t moveToYx);
CARROM_API int32_t PluginCarrom_isOverlapWithRigidBodies(int32_t radiusx, int32_t posXx, int32_t posYx,
                                                         int32_t onlyActiveRBs);
CARROM_API int32_t PluginCarrom_checkStrickerCollision(int32_t player, int32_t moveToXx, int32_t moveToYx);
/* The ends of the striker bar along its axis (the same for every seat). */
CARROM_API int32_t PluginCarrom_getStrickerBarMarginLeftX(void);
CARROM_API int32_t PluginCarrom_getStrickerBarMarginRightX(void);
/* Texts of the last turn, recorded while the debug variant is non-zero: 1 names, 2 positions, 3 velocities,
 * 4 the shot. Valid until the next call with the same info. */
CARROM_API const char* PluginCarrom_getTurnDebugInfo(int32_t info);

#ifdef __cplusplus
}
#endif
