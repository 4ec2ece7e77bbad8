// `CarromPlugin`: the client's one path to the native solver (libCarromPlugin.so, linked at build
// time). One static operation per C entry point, named exactly like it, forwarding to the library's
// own header: bools go in as 1 or 0 and a bool result is true when the returned int is not 0;
// everything else passes unchanged (see plugin/CarromPlugin.h for units and meanings). Tests can
// watch the client's calls through `SetCallRecorder`.
// As the listener's base, `PreInitPlugin` makes this object the solver's listener and registers every
// callback; the board derives from it and overrides the callbacks.
// Depends on plugin/CarromPlugin.h and match/solver/ICarromPluginInterface.h.
//
// Thread safety: main thread only, like the solver itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "match/solver/ICarromPluginInterface.h"
#include "plugin/CarromPlugin.h"

// The entry points are static and take no solver handle, so two objects of this class still share
// one solver. Each wrapper first gives its name and arguments to `Record`, then calls the C
// function with a leading `::`. That prefix matters: inside the class the bare name means the
// wrapper itself, which would call itself without end.
class CarromPlugin : public ICarromPluginInterface {
  public:
    // The library's name.
    static constexpr std::string_view cp = "CarromPlugin";

    // Seats as seen on the local screen; every `player` argument is one of the first four.
    enum PLAYER_POSITION_ID : std::int32_t {
        // The enum is unscoped, so a seat converts to the `std::int32_t` parameters without a
        // cast. So does a play order: `PLAYER_FIRST` and `PLAYER_TOP` are both 1, and the compiler
        // will not notice one passed for the other.
        PLAYER_SELF = 0,
        // The numbers do not run round the table: the seat after 0 is the one opposite, not a
        // neighbour, so adding 1 to a seat does not give the next one along the edge.
        PLAYER_TOP = 1,
        PLAYER_LEFT = 2,
        PLAYER_RIGHT = 3,
        // One past the last seat, and so also the number of seats: a loop from 0 while below 4
        // visits each once. It is not a seat to pass as `player`.
        PLAYER_POSITION_ID_MAX = 4,
    };

    // A seat's play order, as given to PluginCarrom_setPlayerPlayOrder.
    enum PLAYER_ORDER : std::int32_t {
        // Orders start at 1 while seats start at 0, so an order needs 1 taken off before it can
        // index a zero-based array.
        PLAYER_FIRST = 1,
        PLAYER_SECOND = 2,
        PLAYER_THIRD = 3,
        PLAYER_FOURTH = 4,
        // One past the last order, not the number of orders. A loop from `PLAYER_FIRST` while
        // below 5 runs four times, but an array indexed directly by order needs five slots, with
        // slot 0 left idle.
        PLAYER_ORDER_MAX = 5,
    };

    // Bits of the solver's flag word. The second also selects the velocity fire method.
    enum SOLVER_FLAGS : std::int32_t {
        // Both values come from the library's header instead of being written again as numbers, so
        // client and solver agree on the bits after a rebuild.
        EXPERIMENT_RB_SWITCH_FRICTION_COEFF_IMMEDIATE = CARROM_FLAG_SWITCH_FRICTION_COEFF_IMMEDIATE,
        // `PreInitPlugin` clears the whole flag word, so a flag set before it is lost. Set flags
        // in `OnStart` or later.
        EXPERIMENT_CARROM_FIRE_VELOCITY_CHANGE_METHOD = CARROM_FLAG_FIRE_VELOCITY_CHANGE_METHOD,
    };

    // Callback function types, named by their parameter lists (bools cross as 32-bit ints).
    using CallBackDelegate_VOID = ::CarromCallback_VOID;
    using CallBackDelegate_1BOOL = ::CarromCallback_1B;
    using CallbackDelegate_1INT = ::CarromCallback_1I;
    using CallbackDelegate_3INT = ::CarromCallback_3I;
    using CallbackDelegate_5INT = ::CarromCallback_5I;
    using CallbackDelegate_1BOOL_2INT = ::CarromCallback_1B2I;
    using CallbackDelegate_1BOOL_3INT = ::CarromCallback_1B3I;
    using CallbackDelegate_1BOOL_4INT = ::CarromCallback_1B4I;
    using CallbackDelegate_1BOOL_2INT_1LONG = ::CarromCallback_1B2I1L;
    using CallbackDelegate_1BOOL_3INT_1LONG = ::CarromCallback_1B3I1LL;
    using CallbackDelegate_1BOOL_2INT_1STRING = ::CarromCallback_1B2I1S;
    using CallbackDelegate_2STRING_2INT = ::CarromCallback_2S2I;
    using CallbackDelegate_1STRING = ::CarromCallback_1S;
    using CallbackDelegate_1STRING_1INT = ::CarromCallback_1S1I;
    using CallbackDelegate_1STRING_2INT = ::CarromCallback_1S2I;
    using CallbackDelegate_1STRING_4INT = ::CarromCallback_1S4I;
    using CallbackDelegate_1STRING_5INT = ::CarromCallback_1S5I;
    using CallbackDelegate_1STRING_1BOOL = ::CarromCallback_1S1B;
    using CallbackDelegate_1STRING_3FLOAT = ::CarromCallback_1S3F;
    using CallbackDelegate_1STRING_2INT_1STRING_1INT = ::CarromCallback_1S2I1S1I;

    // Makes this object the listener, registers every callback, clears the flag word, then calls
    // OnStart. Runs when the board starts, before anything initialises the solver.
    void PreInitPlugin();

    // One call of the client into the solver, as a test sees it: the entry point, its integer
    // arguments in order (bools as 1 or 0, pointers as their address) and its text argument.
    struct SolverCall {
        // A view, not a copy. The wrappers pass string literals, which last as long as the
        // program, so a test may keep a recorded call; a `SolverCall` built by hand from a
        // temporary string would be left with a dangling view.
        std::string_view entryPoint;
        // Held as 64 bits so that a formation fits in the same list as the 32-bit arguments.
        // `PluginCarrom_tryTurnForPlayer(2, true)` is recorded as 2, 1. Results are not recorded,
        // because the record is made before the solver is called.
        std::vector<std::int64_t> args;
        // Filled by the observer setters with the callback's name, and empty for the other entry
        // points.
        std::string text;
    };
    // Receives every call made through this class until replaced; an empty function stops it.
    static void SetCallRecorder(std::function<void(const SolverCall&)> recorder) {
        // The recorder is shared by all users of the class, and the one it replaces is destroyed
        // here. A test whose recorder captures its locals by reference has to set an empty
        // function before those locals go away, and a recorder must not replace itself while it is
        // running.
        CallRecorder() = std::move(recorder);
    }

    // The coin-info array copied out of the solver's memory and handed back at once:
    // 3 x the coins on the board + 1 ints, [0] not read, then id, x, y per coin.
    static std::vector<std::int32_t> CopyCoinInfoArray();
    // The seat's striker x, y and the force or velocity x, y of its shot, copied and handed back.
    static std::vector<std::int32_t> CopyStrickerPosAndForceOrVelx(std::int32_t player);

    // ---- Entry points ------------------------------------------------------------------------
    static std::int32_t entryPoint(CallbackDelegate_1INT callback) {
        // The callback is left out of the record, here and in the observer setters below, so a
        // test can see that a registration was made but not which function was given.
        Record("entryPoint", {});
        return ::entryPoint(callback);
    }
    // Takes no object: `PreInitPlugin` stores the listening object in `interfaceInstance` before
    // it makes this call.
    static void PluginCarrom_setListener() {
        Record("PluginCarrom_setListener", {});
        ::PluginCarrom_setListener();
    }
    // First of a family with one setter per callback shape. The suffix lists the parameters in
    // order, so 2S2I is two strings and then two ints. A function of the wrong shape fails to
    // compile, but a misspelt `funcName` does not.
    static void PluginCarrom_setObserverFunction_VOID(const char* funcName, CallBackDelegate_VOID fn) {
        Record("PluginCarrom_setObserverFunction_VOID", {}, funcName);
        ::PluginCarrom_setObserverFunction_VOID(funcName, fn);
    }
    // A B in the suffix is a 32-bit int in the callback type, so the function has to be declared
    // with that int; one that takes a C++ `bool` is a different type and is refused.
    static void PluginCarrom_setObserverFunction_1B(const char* funcName, CallBackDelegate_1BOOL fn) {
        Record("PluginCarrom_setObserverFunction_1B", {}, funcName);
        ::PluginCarrom_setObserverFunction_1B(funcName, fn);
    }
    static void PluginCarrom_setObserverFunction_1I(const char* funcName, CallbackDelegate_1INT fn) {
        Record("PluginCarrom_setObserverFunction_1I", {}, funcName);
        ::PluginCarrom_setObserverFunction_1I(funcName, fn);
    }
    static void PluginCarrom_setObserverFunction_3I(const char* funcName, CallbackDelegate_3INT fn) {
        Record("PluginCarrom_setObserverFunction_3I", {}, funcName);
        ::PluginCarrom_setObserverFunction_3I(funcName, fn);
    }
    static void PluginCarrom_setObserverFunction_5I(const char* funcName, CallbackDelegate_5INT fn) {
        Record("PluginCarrom_setObserverFunction_5I", {}, funcName);
        ::PluginCarrom_setObserverFunction_5I(funcName, fn);
    }
    static void PluginCarrom_setObserverFunction_1B2I(const char* funcName, CallbackDelegate_1BOOL_2INT fn) {
        Record("PluginCarrom_setObserverFunction_1B2I", {}, funcName);
        ::PluginCarrom_setObserverFunction_1B2I(funcName, fn);
    }
    static void PluginCarrom_setObserverFunction_1B3I(const char* funcName, CallbackDelegate_1BOOL_3INT fn) {
        Record("PluginCarrom_setObserverFunction_1B3I", {}, funcName);
        ::PluginCarrom_setObserverFunction_1B3I(funcName, fn);
    }
    static void PluginCarrom_setObserverFunction_1B4I(const char* funcName, CallbackDelegate_1BOOL_4INT fn) {
        Record("PluginCarrom_setObserverFunction_1B4I", {}, funcName);
        ::PluginCarrom_setObserverFunction_1B4I(funcName, fn);
    }
    // Takes the same callback type as the 1B2I1L setter that follows, so the compiler accepts one
    // function for either; what differs is the entry point reached and the name recorded.
    static void PluginCarrom_setObserverFunction_1B2I1LL(const char* funcName, CallbackDelegate_1BOOL_2INT_1LONG fn) {
        Record("PluginCarrom_setObserverFunction_1B2I1LL", {}, funcName);
        ::PluginCarrom_setObserverFunction_1B2I1LL(funcName, fn);
    }
    static void PluginCarrom_setObserverFunction_1B2I1L(const char* funcName, CallbackDelegate_1BOOL_2INT_1LONG fn) {
        Record("PluginCarrom_setObserverFunction_1B2I1L", {}, funcName);
        ::PluginCarrom_setObserverFunction_1B2I1L(funcName, fn);
    }
    // `PreInitPlugin` registers "onInit" through this one. The shape, a bool, three ints and a
    // long, is also that of the arguments of `PluginCarrom_init`.
    static void PluginCarrom_setObserverFunction_1B3I1LL(const char* funcName, CallbackDelegate_1BOOL_3INT_1LONG fn) {
        Record("PluginCarrom_setObserverFunction_1B3I1LL", {}, funcName);
        ::PluginCarrom_setObserverFunction_1B3I1LL(funcName, fn);
    }
    static void PluginCarrom_setObserverFunction_1B2I1S(const char* funcName, CallbackDelegate_1BOOL_2INT_1STRING fn) {
        Record("PluginCarrom_setObserverFunction_1B2I1S", {}, funcName);
        ::PluginCarrom_setObserverFunction_1B2I1S(funcName, fn);
    }
    static void PluginCarrom_setObserverFunction_2S2I(const char* funcName, CallbackDelegate_2STRING_2INT fn) {
        Record("PluginCarrom_setObserverFunction_2S2I", {}, funcName);
        ::PluginCarrom_setObserverFunction_2S2I(funcName, fn);
    }
    // `PreInitPlugin` registers eleven callbacks through this setter, all of one function type.
    // Swapping two of those functions would still compile, so each name and its function have to
    // be matched by eye.
    static void PluginCarrom_setObserverFunction_1S(const char* funcName, CallbackDelegate_1STRING fn) {
        Record("PluginCarrom_setObserverFunction_1S", {}, funcName);
        ::PluginCarrom_setObserverFunction_1S(funcName, fn);
    }
    static void PluginCarrom_setObserverFunction_1S1I(const char* funcName, CallbackDelegate_1STRING_1INT fn) {
        Record("PluginCarrom_setObserverFunction_1S1I", {}, funcName);
        ::PluginCarrom_setObserverFunction_1S1I(funcName, fn);
    }
    static void PluginCarrom_setObserverFunction_1S2I(const char* funcName, CallbackDelegate_1STRING_2INT fn) {
        Record("PluginCarrom_setObserverFunction_1S2I", {}, funcName);
        ::PluginCarrom_setObserverFunction_1S2I(funcName, fn);
    }
    static void PluginCarrom_setObserverFunction_1S4I(const char* funcName, CallbackDelegate_1STRING_4INT fn) {
        Record("PluginCarrom_setObserverFunction_1S4I", {}, funcName);
        ::PluginCarrom_setObserverFunction_1S4I(funcName, fn);
    }
    // One int more than the 1S4I setter: `PreInitPlugin` uses this shape for "OnStricker_Move" and
    // the shorter one for "OnCoin_Move", so the two move callbacks cannot share a function.
    static void PluginCarrom_setObserverFunction_1S5I(const char* funcName, CallbackDelegate_1STRING_5INT fn) {
        Record("PluginCarrom_setObserverFunction_1S5I", {}, funcName);
        ::PluginCarrom_setObserverFunction_1S5I(funcName, fn);
    }
    static void PluginCarrom_setObserverFunction_1S1B(const char* funcName, CallbackDelegate_1STRING_1BOOL fn) {
        Record("PluginCarrom_setObserverFunction_1S1B", {}, funcName);
        ::PluginCarrom_setObserverFunction_1S1B(funcName, fn);
    }
    static void PluginCarrom_setObserverFunction_1S3F(const char* funcName, CallbackDelegate_1STRING_3FLOAT fn) {
        Record("PluginCarrom_setObserverFunction_1S3F", {}, funcName);
        ::PluginCarrom_setObserverFunction_1S3F(funcName, fn);
    }
    // The second string sits between the ints, so the order is string, int, int, string, int. Both
    // collide callbacks, for coins and for strikers, use this shape.
    static void PluginCarrom_setObserverFunction_1S2I1S1I(const char* funcName, CallbackDelegate_1STRING_2INT_1STRING_1INT fn) {
        Record("PluginCarrom_setObserverFunction_1S2I1S1I", {}, funcName);
        ::PluginCarrom_setObserverFunction_1S2I1S1I(funcName, fn);
    }
    static void PluginCarrom_forceReset() {
        Record("PluginCarrom_forceReset", {});
        ::PluginCarrom_forceReset();
    }
    // A formation is 64 bits wide here, in `PluginCarrom_init` and in the recorded arguments.
    // Keeping it in a 32-bit variable on the way would drop its upper half.
    static void PluginCarrom_setFormation(std::int64_t formation) {
        Record("PluginCarrom_setFormation", {formation});
        ::PluginCarrom_setFormation(formation);
    }
    static void PluginCarrom_setDebugVariant(std::int32_t debugVariant) {
        Record("PluginCarrom_setDebugVariant", {debugVariant});
        ::PluginCarrom_setDebugVariant(debugVariant);
    }
    static void PluginCarrom_init(bool isMultiplayer, std::int32_t maxPlayerCount, std::int32_t cx, std::int32_t cy, std::int64_t formation) {
        // The bool is turned into 1 or 0 separately for the record and for the call, so both have
        // to be changed together. `PluginCarrom_init(true, 2, 0, 0, f)` is recorded as 1, 2, 0, 0,
        // f.
        Record("PluginCarrom_init", {isMultiplayer ? 1 : 0, maxPlayerCount, cx, cy, formation});
        ::PluginCarrom_init(isMultiplayer ? 1 : 0, maxPlayerCount, cx, cy, formation);
    }
    static std::int32_t PluginCarrom_getSolverVersion() {
        Record("PluginCarrom_getSolverVersion", {});
        return ::PluginCarrom_getSolverVersion();
    }
    // Recorded like the other calls, so a recorder that stores everything grows with each solver
    // step; a long test may want to filter on `entryPoint`.
    static void PluginCarrom_update() {
        Record("PluginCarrom_update", {});
        ::PluginCarrom_update();
    }
    static void PluginCarrom_resetCoins() {
        Record("PluginCarrom_resetCoins", {});
        ::PluginCarrom_resetCoins();
    }
    static void PluginCarrom_tryStartGame() {
        Record("PluginCarrom_tryStartGame", {});
        ::PluginCarrom_tryStartGame();
    }
    // The touch calls neither convert nor clamp: x and y have to be in the solver's units already
    // when they get here.
    static void PluginCarrom_touchBegan(std::int32_t x, std::int32_t y) {
        Record("PluginCarrom_touchBegan", {x, y});
        ::PluginCarrom_touchBegan(x, y);
    }
    static void PluginCarrom_touchMove(std::int32_t x, std::int32_t y) {
        Record("PluginCarrom_touchMove", {x, y});
        ::PluginCarrom_touchMove(x, y);
    }
    static void PluginCarrom_touchEnd(std::int32_t x, std::int32_t y) {
        Record("PluginCarrom_touchEnd", {x, y});
        ::PluginCarrom_touchEnd(x, y);
    }
    // In the remote calls the seat comes first and the position after it. The seat is not checked
    // here, so a value outside 0 to 3 reaches the solver as it is.
    static void PluginCarrom_remoteGrabx(std::int32_t player, std::int32_t px, std::int32_t py) {
        Record("PluginCarrom_remoteGrabx", {player, px, py});
        ::PluginCarrom_remoteGrabx(player, px, py);
    }
    static void PluginCarrom_remoteReleaseGrabx(std::int32_t player, std::int32_t px, std::int32_t py) {
        Record("PluginCarrom_remoteReleaseGrabx", {player, px, py});
        ::PluginCarrom_remoteReleaseGrabx(player, px, py);
    }
    static void PluginCarrom_remoteMovex(std::int32_t player, std::int32_t px, std::int32_t py) {
        Record("PluginCarrom_remoteMovex", {player, px, py});
        ::PluginCarrom_remoteMovex(player, px, py);
    }
    static void PluginCarrom_remoteAimx(std::int32_t player, std::int32_t px, std::int32_t py) {
        Record("PluginCarrom_remoteAimx", {player, px, py});
        ::PluginCarrom_remoteAimx(player, px, py);
    }
    // The order is seat, striker position, then the shot's x and y. All five are plain 32-bit
    // ints, so a swapped pair compiles and shows up only in how the solver behaves; the recorded
    // arguments are a way to catch it in a test.
    static void PluginCarrom_remoteFirex(std::int32_t player, std::int32_t px, std::int32_t py, std::int32_t fx, std::int32_t fy) {
        Record("PluginCarrom_remoteFirex", {player, px, py, fx, fy});
        ::PluginCarrom_remoteFirex(player, px, py, fx, fy);
    }
    // Returns nothing, so a caller cannot learn from this call whether the solver acted on it;
    // `force` is a bool here and an int in the library.
    static void PluginCarrom_tryTurnForPlayer(std::int32_t player, bool force) {
        Record("PluginCarrom_tryTurnForPlayer", {player, force ? 1 : 0});
        ::PluginCarrom_tryTurnForPlayer(player, force ? 1 : 0);
    }
    static void PluginCarrom_tryFinishTurn(bool expiredOnlineTimer) {
        Record("PluginCarrom_tryFinishTurn", {expiredOnlineTimer ? 1 : 0});
        ::PluginCarrom_tryFinishTurn(expiredOnlineTimer ? 1 : 0);
    }
    // Expects a `PLAYER_ORDER`, 1 to 4, and not a seat. `PLAYER_SELF` is 0, which is none of the
    // listed orders, yet it would compile.
    static void PluginCarrom_setPlayerPlayOrder(std::int32_t order) {
        Record("PluginCarrom_setPlayerPlayOrder", {order});
        ::PluginCarrom_setPlayerPlayOrder(order);
    }
    static std::int32_t PluginCarrom_getBoardState() {
        Record("PluginCarrom_getBoardState", {});
        return ::PluginCarrom_getBoardState();
    }
    static std::int32_t PluginCarrom_getPlayerPlayOrder() {
        Record("PluginCarrom_getPlayerPlayOrder", {});
        return ::PluginCarrom_getPlayerPlayOrder();
    }
    static bool PluginCarrom_isMyTurn() {
        Record("PluginCarrom_isMyTurn", {});
        // Compared with 0 and not with 1, so that another non-zero value from the library, such as
        // 2 or -1, still counts as true.
        return ::PluginCarrom_isMyTurn() != 0;
    }
    // Takes the same last four arguments as `PluginCarrom_remoteFirex` but no seat, so a call
    // copied from there has to lose its first argument.
    static void PluginCarrom_testPlayerFirex(std::int32_t px, std::int32_t py, std::int32_t fx, std::int32_t fy) {
        Record("PluginCarrom_testPlayerFirex", {px, py, fx, fy});
        ::PluginCarrom_testPlayerFirex(px, py, fx, fy);
    }
    static void PluginCarrom_clearAllCoins() {
        Record("PluginCarrom_clearAllCoins", {});
        ::PluginCarrom_clearAllCoins();
    }
    static void PluginCarrom_clearAllCoinsNotCoinObstacles() {
        Record("PluginCarrom_clearAllCoinsNotCoinObstacles", {});
        ::PluginCarrom_clearAllCoinsNotCoinObstacles();
    }
    static void PluginCarrom_clearAllHoles() {
        Record("PluginCarrom_clearAllHoles", {});
        ::PluginCarrom_clearAllHoles();
    }
    static void PluginCarrom_clearAllLineObstacles() {
        Record("PluginCarrom_clearAllLineObstacles", {});
        ::PluginCarrom_clearAllLineObstacles();
    }
    static void PluginCarrom_stopAllSticker() {
        Record("PluginCarrom_stopAllSticker", {});
        ::PluginCarrom_stopAllSticker();
    }
    static void PluginCarrom_addCoinToBoard(std::int32_t id) {
        Record("PluginCarrom_addCoinToBoard", {id});
        ::PluginCarrom_addCoinToBoard(id);
    }
    static void PluginCarrom_addCoinToBoardWithPosx(std::int32_t id, std::int32_t posXx, std::int32_t posYx) {
        Record("PluginCarrom_addCoinToBoardWithPosx", {id, posXx, posYx});
        ::PluginCarrom_addCoinToBoardWithPosx(id, posXx, posYx);
    }
    // The restitution comes between the id and the position, unlike
    // `PluginCarrom_addCoinToBoardWithPosx`, where the position follows the id directly. The size
    // goes last.
    static void PluginCarrom_addObstacleCoinToBoardWithPosx(std::int32_t id, std::int32_t restitutionFactorx, std::int32_t posXx, std::int32_t posYx, std::int32_t sizex) {
        Record("PluginCarrom_addObstacleCoinToBoardWithPosx", {id, restitutionFactorx, posXx, posYx, sizex});
        ::PluginCarrom_addObstacleCoinToBoardWithPosx(id, restitutionFactorx, posXx, posYx, sizex);
    }
    static void PluginCarrom_removeCoinFromBoard(std::int32_t id) {
        Record("PluginCarrom_removeCoinFromBoard", {id});
        ::PluginCarrom_removeCoinFromBoard(id);
    }
    static void PluginCarrom_removeCoinObstacleFromBoard(std::int32_t id) {
        Record("PluginCarrom_removeCoinObstacleFromBoard", {id});
        ::PluginCarrom_removeCoinObstacleFromBoard(id);
    }
    static void PluginCarrom_removeLineObstacleFromBoard(std::int32_t id) {
        Record("PluginCarrom_removeLineObstacleFromBoard", {id});
        ::PluginCarrom_removeLineObstacleFromBoard(id);
    }
    static void PluginCarrom_addCoinToPostUpdateRemoveList(std::int32_t id) {
        Record("PluginCarrom_addCoinToPostUpdateRemoveList", {id});
        ::PluginCarrom_addCoinToPostUpdateRemoveList(id);
    }
    static void PluginCarrom_addLineObstacleToPostUpdateRemoveList(std::int32_t id) {
        Record("PluginCarrom_addLineObstacleToPostUpdateRemoveList", {id});
        ::PluginCarrom_addLineObstacleToPostUpdateRemoveList(id);
    }
    // The radius comes before the index here, while the line obstacle call below starts with its
    // index. Both are 32-bit ints, so the wrong order compiles.
    static void PluginCarrom_reInitHoleWithIndexx(std::int32_t radiusx, std::int32_t index, std::int32_t x, std::int32_t y) {
        Record("PluginCarrom_reInitHoleWithIndexx", {radiusx, index, x, y});
        ::PluginCarrom_reInitHoleWithIndexx(radiusx, index, x, y);
    }
    // After the index and the restitution come two points, (ax, ay) and then (bx, by), six ints in
    // all.
    static void PluginCarrom_reInitLineObstacleWithIndexx(std::int32_t index, std::int32_t restitutionx, std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
        Record("PluginCarrom_reInitLineObstacleWithIndexx", {index, restitutionx, ax, ay, bx, by});
        ::PluginCarrom_reInitLineObstacleWithIndexx(index, restitutionx, ax, ay, bx, by);
    }
    // Takes no index, unlike `PluginCarrom_reInitHoleWithIndexx`, and has the radius second
    // instead of first.
    static void PluginCarrom_reInitHolesx(std::int32_t offsetx, std::int32_t radiusx) {
        Record("PluginCarrom_reInitHolesx", {offsetx, radiusx});
        ::PluginCarrom_reInitHolesx(offsetx, radiusx);
    }
    static void PluginCarrom_setCoinSetStartAngle(std::int32_t angle) {
        Record("PluginCarrom_setCoinSetStartAngle", {angle});
        ::PluginCarrom_setCoinSetStartAngle(angle);
    }
    static std::int32_t PluginCarrom_getCoinSetStartAngle() {
        Record("PluginCarrom_getCoinSetStartAngle", {});
        return ::PluginCarrom_getCoinSetStartAngle();
    }
    // The result is 64 bits wide, so a caller that keeps it should store it in a `std::int64_t`.
    static std::int64_t PluginCarrom_restoreCoinsPositionFromCache() {
        Record("PluginCarrom_restoreCoinsPositionFromCache", {});
        return ::PluginCarrom_restoreCoinsPositionFromCache();
    }
    // The striker settings are given per seat, so a value meant for the whole table takes four
    // calls, one for each seat from 0 to 3.
    static void PluginCarrom_setStrickerMassx(std::int32_t player, std::int32_t mass) {
        Record("PluginCarrom_setStrickerMassx", {player, mass});
        ::PluginCarrom_setStrickerMassx(player, mass);
    }
    static void PluginCarrom_setStrickerFrictionThresholdx(std::int32_t player, std::int32_t threshold) {
        Record("PluginCarrom_setStrickerFrictionThresholdx", {player, threshold});
        ::PluginCarrom_setStrickerFrictionThresholdx(player, threshold);
    }
    static void PluginCarrom_setStrickerBounceFactorx(std::int32_t player, std::int32_t factor) {
        Record("PluginCarrom_setStrickerBounceFactorx", {player, factor});
        ::PluginCarrom_setStrickerBounceFactorx(player, factor);
    }
    // The minimum goes before the maximum, and nothing here checks that it is the smaller one.
    static void PluginCarrom_setStrickerStrikePowerx(std::int32_t player, std::int32_t minPower, std::int32_t maxPower) {
        Record("PluginCarrom_setStrickerStrikePowerx", {player, minPower, maxPower});
        ::PluginCarrom_setStrickerStrikePowerx(player, minPower, maxPower);
    }
    static void PluginCarrom_setStrickerRadiusx(std::int32_t player, std::int32_t radius) {
        Record("PluginCarrom_setStrickerRadiusx", {player, radius});
        ::PluginCarrom_setStrickerRadiusx(player, radius);
    }
    // "Satic" is how the library spells this entry point, and the call is bound to that exact name
    // when the client is built. The wrapper and the recorded name keep the same spelling, so tests
    // have to use it too.
    static void PluginCarrom_setStrickerSaticFrictionVelocityThreshold(std::int32_t player, std::int32_t threshold) {
        Record("PluginCarrom_setStrickerSaticFrictionVelocityThreshold", {player, threshold});
        ::PluginCarrom_setStrickerSaticFrictionVelocityThreshold(player, threshold);
    }
    static void PluginCarrom_setStrickerStaticFrictionCoefficient(std::int32_t player, std::int32_t factor) {
        Record("PluginCarrom_setStrickerStaticFrictionCoefficient", {player, factor});
        ::PluginCarrom_setStrickerStaticFrictionCoefficient(player, factor);
    }
    static void PluginCarrom_setStrickerKineticFrictionCoefficient(std::int32_t player, std::int32_t factor) {
        Record("PluginCarrom_setStrickerKineticFrictionCoefficient", {player, factor});
        ::PluginCarrom_setStrickerKineticFrictionCoefficient(player, factor);
    }
    // The method and its power range travel together in one call, with the seat first and the
    // method second. `PluginCarrom_getFireMethod` gives back a single int, so the range does not
    // come back with it.
    static void PluginCarrom_setFireMethod(std::int32_t player, std::int32_t method, std::int32_t minPower, std::int32_t maxPower) {
        Record("PluginCarrom_setFireMethod", {player, method, minPower, maxPower});
        ::PluginCarrom_setFireMethod(player, method, minPower, maxPower);
    }
    static std::int32_t PluginCarrom_getStrickerMassx(std::int32_t player) {
        Record("PluginCarrom_getStrickerMassx", {player});
        return ::PluginCarrom_getStrickerMassx(player);
    }
    static std::int32_t PluginCarrom_getStrickerFrictionThresholdx(std::int32_t player) {
        Record("PluginCarrom_getStrickerFrictionThresholdx", {player});
        return ::PluginCarrom_getStrickerFrictionThresholdx(player);
    }
    static std::int32_t PluginCarrom_getStrickerBounceFactorx(std::int32_t player) {
        Record("PluginCarrom_getStrickerBounceFactorx", {player});
        return ::PluginCarrom_getStrickerBounceFactorx(player);
    }
    // `PluginCarrom_setStrickerStrikePowerx` sets both limits in one call, but reading them back
    // takes two: this one and the maximum below.
    static std::int32_t PluginCarrom_getStrickerMinStrikePowerx(std::int32_t player) {
        Record("PluginCarrom_getStrickerMinStrikePowerx", {player});
        return ::PluginCarrom_getStrickerMinStrikePowerx(player);
    }
    static std::int32_t PluginCarrom_getStrickerMaxStrikePowerx(std::int32_t player) {
        Record("PluginCarrom_getStrickerMaxStrikePowerx", {player});
        return ::PluginCarrom_getStrickerMaxStrikePowerx(player);
    }
    static std::int32_t PluginCarrom_getStrickerSaticFrictionVelocityThreshold(std::int32_t player) {
        Record("PluginCarrom_getStrickerSaticFrictionVelocityThreshold", {player});
        return ::PluginCarrom_getStrickerSaticFrictionVelocityThreshold(player);
    }
    static std::int32_t PluginCarrom_getStrickerStaticFrictionCoefficient(std::int32_t player) {
        Record("PluginCarrom_getStrickerStaticFrictionCoefficient", {player});
        return ::PluginCarrom_getStrickerStaticFrictionCoefficient(player);
    }
    static std::int32_t PluginCarrom_getStrickerKineticFrictionCoefficient(std::int32_t player) {
        Record("PluginCarrom_getStrickerKineticFrictionCoefficient", {player});
        return ::PluginCarrom_getStrickerKineticFrictionCoefficient(player);
    }
    static std::int32_t PluginCarrom_getFireMethod(std::int32_t player) {
        Record("PluginCarrom_getFireMethod", {player});
        return ::PluginCarrom_getFireMethod(player);
    }
    // The coin settings take neither an id nor a seat, so a value cannot be given to a single coin
    // this way.
    static void PluginCarrom_setCoinMassx(std::int32_t mass) {
        Record("PluginCarrom_setCoinMassx", {mass});
        ::PluginCarrom_setCoinMassx(mass);
    }
    static void PluginCarrom_setCoinFrictionThresholdx(std::int32_t threshold) {
        Record("PluginCarrom_setCoinFrictionThresholdx", {threshold});
        ::PluginCarrom_setCoinFrictionThresholdx(threshold);
    }
    static void PluginCarrom_setCoinBounceFactorx(std::int32_t factor) {
        Record("PluginCarrom_setCoinBounceFactorx", {factor});
        ::PluginCarrom_setCoinBounceFactorx(factor);
    }
    static void PluginCarrom_setCoinSaticFrictionVelocityThreshold(std::int32_t threshold) {
        Record("PluginCarrom_setCoinSaticFrictionVelocityThreshold", {threshold});
        ::PluginCarrom_setCoinSaticFrictionVelocityThreshold(threshold);
    }
    static void PluginCarrom_setCoinStaticFrictionCoefficient(std::int32_t factor) {
        Record("PluginCarrom_setCoinStaticFrictionCoefficient", {factor});
        ::PluginCarrom_setCoinStaticFrictionCoefficient(factor);
    }
    static void PluginCarrom_setCoinKineticFrictionCoefficient(std::int32_t factor) {
        Record("PluginCarrom_setCoinKineticFrictionCoefficient", {factor});
        ::PluginCarrom_setCoinKineticFrictionCoefficient(factor);
    }
    static void PluginCarrom_setCoinMaxVelocityLimit(std::int32_t maxLimit) {
        Record("PluginCarrom_setCoinMaxVelocityLimit", {maxLimit});
        ::PluginCarrom_setCoinMaxVelocityLimit(maxLimit);
    }
    static std::int32_t PluginCarrom_getCoinMassx() {
        Record("PluginCarrom_getCoinMassx", {});
        return ::PluginCarrom_getCoinMassx();
    }
    static std::int32_t PluginCarrom_getCoinFrictionThresholdx() {
        Record("PluginCarrom_getCoinFrictionThresholdx", {});
        return ::PluginCarrom_getCoinFrictionThresholdx();
    }
    static std::int32_t PluginCarrom_getCoinBounceFactorx() {
        Record("PluginCarrom_getCoinBounceFactorx", {});
        return ::PluginCarrom_getCoinBounceFactorx();
    }
    static std::int32_t PluginCarrom_getCoinSaticFrictionVelocityThreshold() {
        Record("PluginCarrom_getCoinSaticFrictionVelocityThreshold", {});
        return ::PluginCarrom_getCoinSaticFrictionVelocityThreshold();
    }
    static std::int32_t PluginCarrom_getCoinStaticFrictionCoefficient() {
        Record("PluginCarrom_getCoinStaticFrictionCoefficient", {});
        return ::PluginCarrom_getCoinStaticFrictionCoefficient();
    }
    static std::int32_t PluginCarrom_getCoinKineticFrictionCoefficient() {
        Record("PluginCarrom_getCoinKineticFrictionCoefficient", {});
        return ::PluginCarrom_getCoinKineticFrictionCoefficient();
    }
    static std::int32_t PluginCarrom_getCoinMaxVelocityLimit() {
        Record("PluginCarrom_getCoinMaxVelocityLimit", {});
        return ::PluginCarrom_getCoinMaxVelocityLimit();
    }
    static void PluginCarrom_setAccelerationFactor(std::int32_t factor) {
        Record("PluginCarrom_setAccelerationFactor", {factor});
        ::PluginCarrom_setAccelerationFactor(factor);
    }
    static std::int32_t PluginCarrom_getAccelerationFactor() {
        Record("PluginCarrom_getAccelerationFactor", {});
        return ::PluginCarrom_getAccelerationFactor();
    }
    // "Penitration" is the library's own spelling and has to stay, for the wrapper calls the C
    // function by that name. There is no seat argument here, unlike the other striker setters
    // above.
    static void PluginCarrom_setStrickerPenitrationDepth(std::int32_t penitration) {
        Record("PluginCarrom_setStrickerPenitrationDepth", {penitration});
        ::PluginCarrom_setStrickerPenitrationDepth(penitration);
    }
    static void PluginCarrom_setCoinPenitrationDepth(std::int32_t penitration) {
        Record("PluginCarrom_setCoinPenitrationDepth", {penitration});
        ::PluginCarrom_setCoinPenitrationDepth(penitration);
    }
    static std::int32_t PluginCarrom_getStrickerPenitrationDepth() {
        Record("PluginCarrom_getStrickerPenitrationDepth", {});
        return ::PluginCarrom_getStrickerPenitrationDepth();
    }
    static std::int32_t PluginCarrom_getCoinPenitrationDepth() {
        Record("PluginCarrom_getCoinPenitrationDepth", {});
        return ::PluginCarrom_getCoinPenitrationDepth();
    }
    // Takes a `SOLVER_FLAGS` value, which converts to int by itself.
    // `PluginCarrom_unSetSolverFlag` takes the same values, while
    // `PluginCarrom_resetAllSolverFlag` needs none.
    static void PluginCarrom_setSolverFlag(std::int32_t flag) {
        Record("PluginCarrom_setSolverFlag", {flag});
        ::PluginCarrom_setSolverFlag(flag);
    }
    static void PluginCarrom_unSetSolverFlag(std::int32_t flag) {
        Record("PluginCarrom_unSetSolverFlag", {flag});
        ::PluginCarrom_unSetSolverFlag(flag);
    }
    static void PluginCarrom_resetAllSolverFlag() {
        Record("PluginCarrom_resetAllSolverFlag", {});
        ::PluginCarrom_resetAllSolverFlag();
    }
    static bool PluginCarrom_isSolverFlag(std::int32_t flag) {
        Record("PluginCarrom_isSolverFlag", {flag});
        // The test against 0 also holds if the library answers with the matching bit itself
        // instead of 1.
        return ::PluginCarrom_isSolverFlag(flag) != 0;
    }
    // Gives the flag word as an int, so test a single flag with `&` and not with `==`, which fails
    // as soon as another bit is set as well.
    static std::int32_t PluginCarrom_getSolverFlag() {
        Record("PluginCarrom_getSolverFlag", {});
        return ::PluginCarrom_getSolverFlag();
    }
    // Checksums are compared as 64-bit values. Cut to 32 bits, 0x100000005 and 0x5 would look
    // equal, and two different boards could pass as the same.
    static std::int64_t PluginCarrom_getCurrentCheckSum() {
        Record("PluginCarrom_getCurrentCheckSum", {});
        return ::PluginCarrom_getCurrentCheckSum();
    }
    static std::int64_t PluginCarrom_getBoardResetChecksum() {
        Record("PluginCarrom_getBoardResetChecksum", {});
        return ::PluginCarrom_getBoardResetChecksum();
    }
    // `CopyCoinInfoArray` sizes its copy from this number, so the two reads have to see the same
    // board; do not put a call that adds or removes coins between them.
    static std::int32_t PluginCarrom_getCoinCountOnBoard() {
        Record("PluginCarrom_getCoinCountOnBoard", {});
        return ::PluginCarrom_getCoinCountOnBoard();
    }
    // The caller has to hand the pointer back through `PluginCarrom_releaseIntArray` once, and not
    // with `delete` or `free`, since the library supplied the memory. `CopyCoinInfoArray` does
    // this and also works out the length, so use it instead where a copy will do.
    static std::int32_t* PluginCarrom_getCoinInfoArray() {
        Record("PluginCarrom_getCoinInfoArray", {});
        return ::PluginCarrom_getCoinInfoArray();
    }
    // The same ownership rule holds as for the coin array, but the length is fixed at four ints.
    // `CopyStrickerPosAndForceOrVelx` wraps the get, the copy and the release.
    static std::int32_t* PluginCarrom_getStrickerPosAndForceOrVelx(std::int32_t player) {
        Record("PluginCarrom_getStrickerPosAndForceOrVelx", {player});
        return ::PluginCarrom_getStrickerPosAndForceOrVelx(player);
    }
    // After this call the pointer must not be read again, which is why both copy methods fill
    // their vector first.
    static void PluginCarrom_releaseIntArray(std::int32_t* array) {
        // `std::intptr_t` is signed, so on a 32-bit build an address from 0x80000000 up is
        // recorded as a negative number. The getters do not record the pointer they return, so a
        // test cannot pair the two from the records alone.
        Record("PluginCarrom_releaseIntArray", {reinterpret_cast<std::intptr_t>(array)});
        ::PluginCarrom_releaseIntArray(array);
    }
    // The library's int is returned as it is, not turned into a bool as in
    // `PluginCarrom_isMyTurn`, so no part of the answer is lost.
    static std::int32_t PluginCarrom_checkCollision(std::int32_t id, std::int32_t moveToXx, std::int32_t moveToYx) {
        Record("PluginCarrom_checkCollision", {id, moveToXx, moveToYx});
        return ::PluginCarrom_checkCollision(id, moveToXx, moveToYx);
    }
    // The radius comes first, then the start point and then the end point. No id is passed, so the
    // caller has to supply the size itself.
    static std::int32_t PluginCarrom_checkRayCollision(std::int32_t radiusx, std::int32_t startXx, std::int32_t startYx, std::int32_t moveToXx, std::int32_t moveToYx) {
        Record("PluginCarrom_checkRayCollision", {radiusx, startXx, startYx, moveToXx, moveToYx});
        return ::PluginCarrom_checkRayCollision(radiusx, startXx, startYx, moveToXx, moveToYx);
    }
    // Despite the "is" in its name this returns the raw int, so do not compare it with `true`: a
    // result of 2 is non-zero and yet not equal to `true`.
    static std::int32_t PluginCarrom_isOverlapWithRigidBodies(std::int32_t radiusx, std::int32_t posXx, std::int32_t posYx, bool onlyActiveRBs) {
        Record("PluginCarrom_isOverlapWithRigidBodies", {radiusx, posXx, posYx, onlyActiveRBs ? 1 : 0});
        return ::PluginCarrom_isOverlapWithRigidBodies(radiusx, posXx, posYx, onlyActiveRBs ? 1 : 0);
    }
    // Takes a seat where `PluginCarrom_checkCollision` takes an id. Both are 32-bit ints, so
    // mixing up the two calls compiles.
    static std::int32_t PluginCarrom_checkStrickerCollision(std::int32_t player, std::int32_t moveToXx, std::int32_t moveToYx) {
        Record("PluginCarrom_checkStrickerCollision", {player, moveToXx, moveToYx});
        return ::PluginCarrom_checkStrickerCollision(player, moveToXx, moveToYx);
    }
    static std::int32_t PluginCarrom_getStrickerBarMarginLeftX() {
        Record("PluginCarrom_getStrickerBarMarginLeftX", {});
        return ::PluginCarrom_getStrickerBarMarginLeftX();
    }
    static std::int32_t PluginCarrom_getStrickerBarMarginRightX() {
        Record("PluginCarrom_getStrickerBarMarginRightX", {});
        return ::PluginCarrom_getStrickerBarMarginRightX();
    }
    // The library's pointer is passed on without a copy, and this class offers no call to release
    // it. A caller that wants to keep the text should copy it into a `std::string` at once, after
    // checking for null.
    static const char* PluginCarrom_getTurnDebugInfo(std::int32_t info) {
        Record("PluginCarrom_getTurnDebugInfo", {info});
        return ::PluginCarrom_getTurnDebugInfo(info);
    }

  private:
    // The static local is created on first use and, being in an inline function, is the same
    // object in every source file that includes this header. It starts empty, so nothing is
    // recorded until a test sets a recorder.
    static std::function<void(const SolverCall&)>& CallRecorder() {
        static std::function<void(const SolverCall&)> recorder;
        return recorder;
    }
    // Runs before the solver call, so if that call leads to further calls through this class, the
    // outer one is recorded first. An exception thrown by a recorder also leaves before the solver
    // is reached. A recorder that itself calls a wrapper is entered again for that call.
    static void Record(std::string_view entryPoint, std::initializer_list<std::int64_t> args,
                       const char* text = nullptr) {
        auto& recorder = CallRecorder();
        // With no recorder set the cost ends here, before the vector and the string are built.
        if (!recorder) return;
        // The list's values are copied because they last only for this call, and a null text
        // becomes an empty string, since a `std::string` must not be built from null. Registering
        // "OnFinishTurn" gives the setter's name, no arguments and the text "OnFinishTurn". The
        // `SolverCall` is a temporary, so a recorder copies what it wants to keep.
        recorder(SolverCall{entryPoint, std::vector<std::int64_t>(args), text ? std::string(text) : std::string()});
    }
};
