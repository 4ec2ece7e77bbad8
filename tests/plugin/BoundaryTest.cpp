// The library as a client meets it: loaded by file name, every C name exported, observers kept by copied name
// under the right parameter list, and every parameter getter answering what its setter wrote.
#include <dlfcn.h>

#include <climits>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "tests/plugin/SolverHarness.h"

using namespace solvertest;

namespace {

struct Library {
    void* handle = dlopen(CARROM_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
    ~Library() {
        if (handle) dlclose(handle);
    }
    template <typename Fn>
    Fn Get(const char* name) const {
        return reinterpret_cast<Fn>(dlsym(handle, name));
    }
};

constexpr const char* kEntryPoints[] = {
    "entryPoint",
    "PluginCarrom_setListener",
    "PluginCarrom_setObserverFunction_VOID",
    "PluginCarrom_setObserverFunction_1B",
    "PluginCarrom_setObserverFunction_1I",
    "PluginCarrom_setObserverFunction_3I",
    "PluginCarrom_setObserverFunction_5I",
    "PluginCarrom_setObserverFunction_1B2I",
    "PluginCarrom_setObserverFunction_1B3I",
    "PluginCarrom_setObserverFunction_1B4I",
    "PluginCarrom_setObserverFunction_1B2I1LL",
    "PluginCarrom_setObserverFunction_1B2I1L",
    "PluginCarrom_setObserverFunction_1B3I1LL",
    "PluginCarrom_setObserverFunction_1B2I1S",
    "PluginCarrom_setObserverFunction_2S2I",
    "PluginCarrom_setObserverFunction_1S",
    "PluginCarrom_setObserverFunction_1S1I",
    "PluginCarrom_setObserverFunction_1S2I",
    "PluginCarrom_setObserverFunction_1S4I",
    "PluginCarrom_setObserverFunction_1S5I",
    "PluginCarrom_setObserverFunction_1S1B",
    "PluginCarrom_setObserverFunction_1S3F",
    "PluginCarrom_setObserverFunction_1S2I1S1I",
    "PluginCarrom_forceReset",
    "PluginCarrom_setFormation",
    "PluginCarrom_setDebugVariant",
    "PluginCarrom_init",
    "PluginCarrom_getSolverVersion",
    "PluginCarrom_resetAllSolverFlag",
    "PluginCarrom_update",
    "PluginCarrom_resetCoins",
    "PluginCarrom_tryStartGame",
    "PluginCarrom_touchBegan",
    "PluginCarrom_touchMove",
    "PluginCarrom_touchEnd",
    "PluginCarrom_remoteGrabx",
    "PluginCarrom_remoteReleaseGrabx",
    "PluginCarrom_remoteMovex",
    "PluginCarrom_remoteAimx",
    "PluginCarrom_remoteFirex",
    "PluginCarrom_tryTurnForPlayer",
    "PluginCarrom_tryFinishTurn",
    "PluginCarrom_setPlayerPlayOrder",
    "PluginCarrom_getBoardState",
    "PluginCarrom_getPlayerPlayOrder",
    "PluginCarrom_isMyTurn",
    "PluginCarrom_testPlayerFirex",
    "PluginCarrom_clearAllCoins",
    "PluginCarrom_clearAllCoinsNotCoinObstacles",
    "PluginCarrom_clearAllHoles",
    "PluginCarrom_clearAllLineObstacles",
    "PluginCarrom_stopAllSticker",
    "PluginCarrom_addCoinToBoard",
    "PluginCarrom_addCoinToBoardWithPosx",
    "PluginCarrom_addObstacleCoinToBoardWithPosx",
    "PluginCarrom_removeCoinFromBoard",
    "PluginCarrom_removeCoinObstacleFromBoard",
    "PluginCarrom_removeLineObstacleFromBoard",
    "PluginCarrom_addCoinToPostUpdateRemoveList",
    "PluginCarrom_addLineObstacleToPostUpdateRemoveList",
    "PluginCarrom_reInitHoleWithIndexx",
    "PluginCarrom_reInitLineObstacleWithIndexx",
    "PluginCarrom_reInitHolesx",
    "PluginCarrom_setCoinSetStartAngle",
    "PluginCarrom_getCoinSetStartAngle",
    "PluginCarrom_restoreCoinsPositionFromCache",
    "PluginCarrom_setStrickerMassx",
    "PluginCarrom_setStrickerFrictionThresholdx",
    "PluginCarrom_setStrickerBounceFactorx",
    "PluginCarrom_setStrickerStrikePowerx",
    "PluginCarrom_setStrickerRadiusx",
    "PluginCarrom_setStrickerSaticFrictionVelocityThreshold",
    "PluginCarrom_setStrickerStaticFrictionCoefficient",
    "PluginCarrom_setStrickerKineticFrictionCoefficient",
    "PluginCarrom_setFireMethod",
    "PluginCarrom_getStrickerMassx",
    "PluginCarrom_getStrickerFrictionThresholdx",
    "PluginCarrom_getStrickerBounceFactorx",
    "PluginCarrom_getStrickerMinStrikePowerx",
    "PluginCarrom_getStrickerMaxStrikePowerx",
    "PluginCarrom_getStrickerSaticFrictionVelocityThreshold",
    "PluginCarrom_getStrickerStaticFrictionCoefficient",
    "PluginCarrom_getStrickerKineticFrictionCoefficient",
    "PluginCarrom_getFireMethod",
    "PluginCarrom_setCoinMassx",
    "PluginCarrom_setCoinFrictionThresholdx",
    "PluginCarrom_setCoinBounceFactorx",
    "PluginCarrom_setCoinSaticFrictionVelocityThreshold",
    "PluginCarrom_setCoinStaticFrictionCoefficient",
    "PluginCarrom_setCoinKineticFrictionCoefficient",
    "PluginCarrom_setCoinMaxVelocityLimit",
    "PluginCarrom_getCoinMassx",
    "PluginCarrom_getCoinFrictionThresholdx",
    "PluginCarrom_getCoinBounceFactorx",
    "PluginCarrom_getCoinSaticFrictionVelocityThreshold",
    "PluginCarrom_getCoinStaticFrictionCoefficient",
    "PluginCarrom_getCoinKineticFrictionCoefficient",
    "PluginCarrom_getCoinMaxVelocityLimit",
    "PluginCarrom_setAccelerationFactor",
    "PluginCarrom_getAccelerationFactor",
    "PluginCarrom_setStrickerPenitrationDepth",
    "PluginCarrom_setCoinPenitrationDepth",
    "PluginCarrom_getStrickerPenitrationDepth",
    "PluginCarrom_getCoinPenitrationDepth",
    "PluginCarrom_setSolverFlag",
    "PluginCarrom_unSetSolverFlag",
    "PluginCarrom_isSolverFlag",
    "PluginCarrom_getSolverFlag",
    "PluginCarrom_getCurrentCheckSum",
    "PluginCarrom_getBoardResetChecksum",
    "PluginCarrom_getCoinCountOnBoard",
    "PluginCarrom_getCoinInfoArray",
    "PluginCarrom_getStrickerPosAndForceOrVelx",
    "PluginCarrom_releaseIntArray",
    "PluginCarrom_checkCollision",
    "PluginCarrom_checkRayCollision",
    "PluginCarrom_isOverlapWithRigidBodies",
    "PluginCarrom_checkStrickerCollision",
    "PluginCarrom_getStrickerBarMarginLeftX",
    "PluginCarrom_getStrickerBarMarginRightX",
    "PluginCarrom_getTurnDebugInfo",
};

}  // namespace

TEST(SolverLibrary, LoadsByFileNameAndExportsEveryEntryPoint) {
    const Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    for (const char* name : kEntryPoints) {
        EXPECT_NE(dlsym(lib.handle, name), nullptr) << name;
    }
    // Nothing of the library's insides leaks out under a C++ name.
    EXPECT_EQ(dlsym(lib.handle, "_ZN6carrom6Solver8InstanceEv"), nullptr);
}

TEST(SolverLibrary, LoadedAndLinkedCopiesShareTheOneBoard) {
    const Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    auto version = lib.Get<int32_t (*)()>("PluginCarrom_getSolverVersion");
    auto init = lib.Get<void (*)(int32_t, int32_t, int32_t, int32_t, int64_t)>("PluginCarrom_init");
    auto count = lib.Get<int32_t (*)()>("PluginCarrom_getCoinCountOnBoard");
    auto entry = lib.Get<int32_t (*)(CarromCallback_1I)>("entryPoint");
    ASSERT_TRUE(version && init && count && entry);
    EXPECT_EQ(version(), 10041);
    EXPECT_EQ(entry(nullptr), 0);

    PluginCarrom_forceReset();
    Recorder::RegisterAll();
    Recorder::Get().Clear();
    init(0, 2, 540, 540, 0x1FFF);  // through the loaded copy, observers registered through the linked one
    EXPECT_EQ(PluginCarrom_getCoinCountOnBoard(), 13);
    EXPECT_EQ(count(), 13);
    EXPECT_EQ(Recorder::Get().Count("OnCoinAddToBoard"), 13);
}

namespace {
int gLowerCaseInit = 0;
int gBeginInit = 0;
void onInitLower(int32_t, int32_t, int32_t, int32_t, int64_t) { ++gLowerCaseInit; }
void onBeginInit() { ++gBeginInit; }
}  // namespace

TEST(SolverObservers, KeptUnderACopiedNameAndOnlyForTheirOwnParameterList) {
    PluginCarrom_forceReset();
    PluginCarrom_setListener();
    gLowerCaseInit = gBeginInit = 0;
    // The caller's text goes away as soon as the call returns.
    auto name = std::make_unique<char[]>(32);
    std::strcpy(name.get(), "onInit");
    PluginCarrom_setObserverFunction_1B3I1LL(name.get(), onInitLower);
    std::strcpy(name.get(), "xxxxxx");
    name.reset();
    // Wrong names and wrong parameter lists are not stored.
    PluginCarrom_setObserverFunction_1B3I1LL("OnInit", onInitLower);
    PluginCarrom_setObserverFunction_VOID("onInit", onBeginInit);
    PluginCarrom_setObserverFunction_1B2I1LL("OnBoardBeginInit", reinterpret_cast<CarromCallback_1B2I1L>(onBeginInit));
    PluginCarrom_setObserverFunction_VOID(nullptr, onBeginInit);

    PluginCarrom_init(0, 2, 540, 540, 0x7FFFF);
    EXPECT_EQ(gLowerCaseInit, 1);
    EXPECT_EQ(gBeginInit, 0);

    // A new listener drops every registration.
    PluginCarrom_setListener();
    PluginCarrom_init(0, 2, 540, 540, 0x7FFFF);
    EXPECT_EQ(gLowerCaseInit, 1);
}

TEST(SolverObservers, UnusedVariantsAcceptCallsAndStoreNothing) {
    PluginCarrom_forceReset();
    Recorder::RegisterAll();
    Recorder::Get().Clear();
    PluginCarrom_setObserverFunction_1B2I("OnFinishTurn", nullptr);
    PluginCarrom_setObserverFunction_1B3I("OnHoleInitOnBoard", nullptr);
    PluginCarrom_setObserverFunction_1B4I("OnLineObstacleInitOnBoard", nullptr);
    PluginCarrom_setObserverFunction_1B2I1L("onInit", nullptr);
    PluginCarrom_setObserverFunction_1B2I1S("OnCoin_Destroy", nullptr);
    PluginCarrom_init(0, 2, 540, 540, 1);
    EXPECT_EQ(Recorder::Get().Count("onInit"), 1);
    EXPECT_EQ(Recorder::Get().Count("OnHoleInitOnBoard"), 4);
}

struct SeatParam {
    const char* name;
    void (*set)(int32_t, int32_t);
    int32_t (*get)(int32_t);
};

void setMin(int32_t p, int32_t v) {
    PluginCarrom_setStrickerStrikePowerx(p, v, PluginCarrom_getStrickerMaxStrikePowerx(p));
}
void setMax(int32_t p, int32_t v) {
    PluginCarrom_setStrickerStrikePowerx(p, PluginCarrom_getStrickerMinStrikePowerx(p), v);
}
void setMethod(int32_t p, int32_t v) {
    PluginCarrom_setFireMethod(p, v, PluginCarrom_getStrickerMinStrikePowerx(p),
                               PluginCarrom_getStrickerMaxStrikePowerx(p));
}

TEST(SolverParameters, EverySeatGetterAnswersWhatItsSetterWrote) {
    const SeatParam params[] = {
        {"mass", PluginCarrom_setStrickerMassx, PluginCarrom_getStrickerMassx},
        {"friction threshold", PluginCarrom_setStrickerFrictionThresholdx, PluginCarrom_getStrickerFrictionThresholdx},
        {"bounce", PluginCarrom_setStrickerBounceFactorx, PluginCarrom_getStrickerBounceFactorx},
        {"min power", setMin, PluginCarrom_getStrickerMinStrikePowerx},
        {"max power", setMax, PluginCarrom_getStrickerMaxStrikePowerx},
        {"static threshold", PluginCarrom_setStrickerSaticFrictionVelocityThreshold,
         PluginCarrom_getStrickerSaticFrictionVelocityThreshold},
        {"static coefficient", PluginCarrom_setStrickerStaticFrictionCoefficient,
         PluginCarrom_getStrickerStaticFrictionCoefficient},
        {"kinetic coefficient", PluginCarrom_setStrickerKineticFrictionCoefficient,
         PluginCarrom_getStrickerKineticFrictionCoefficient},
        {"fire method", setMethod, PluginCarrom_getFireMethod},
    };
    // Values the board must keep as written, guards or not: zero, negative, the force maximum, the int range.
    const int32_t values[] = {0, -4096, 1, 500000 * 4096, INT32_MAX, INT32_MIN};
    PluginCarrom_forceReset();
    for (const SeatParam& p : params) {
        for (int32_t v : values) {
            for (int32_t seat = 0; seat < 4; ++seat) {
                p.set(seat, v ^ seat);
                EXPECT_EQ(p.get(seat), v ^ seat) << p.name << " seat " << seat;
            }
        }
        // Seats beyond the four write nothing and read 0.
        p.set(4, 77);
        p.set(-1, 77);
        EXPECT_EQ(p.get(4), 0) << p.name;
        EXPECT_EQ(p.get(-1), 0) << p.name;
    }
    PluginCarrom_setFireMethod(2, 1, 10 * 4096, 2500 * 4096);
    EXPECT_EQ(PluginCarrom_getStrickerMinStrikePowerx(2), 10 * 4096);
    EXPECT_EQ(PluginCarrom_getStrickerMaxStrikePowerx(2), 2500 * 4096);
}

struct BoardParam {
    const char* name;
    void (*set)(int32_t);
    int32_t (*get)();
};

TEST(SolverParameters, EveryCoinAndBoardGetterAnswersWhatItsSetterWrote) {
    const BoardParam params[] = {
        {"coin mass", PluginCarrom_setCoinMassx, PluginCarrom_getCoinMassx},
        {"coin friction threshold", PluginCarrom_setCoinFrictionThresholdx, PluginCarrom_getCoinFrictionThresholdx},
        {"coin bounce", PluginCarrom_setCoinBounceFactorx, PluginCarrom_getCoinBounceFactorx},
        {"coin static threshold", PluginCarrom_setCoinSaticFrictionVelocityThreshold,
         PluginCarrom_getCoinSaticFrictionVelocityThreshold},
        {"coin static coefficient", PluginCarrom_setCoinStaticFrictionCoefficient,
         PluginCarrom_getCoinStaticFrictionCoefficient},
        {"coin kinetic coefficient", PluginCarrom_setCoinKineticFrictionCoefficient,
         PluginCarrom_getCoinKineticFrictionCoefficient},
        {"coin max velocity", PluginCarrom_setCoinMaxVelocityLimit, PluginCarrom_getCoinMaxVelocityLimit},
        {"acceleration factor", PluginCarrom_setAccelerationFactor, PluginCarrom_getAccelerationFactor},
        {"striker depth", PluginCarrom_setStrickerPenitrationDepth, PluginCarrom_getStrickerPenitrationDepth},
        {"coin depth", PluginCarrom_setCoinPenitrationDepth, PluginCarrom_getCoinPenitrationDepth},
    };
    const int32_t values[] = {0, -1, 3482, INT32_MAX, INT32_MIN};
    for (const BoardParam& p : params) {
        for (int32_t v : values) {
            p.set(v);
            EXPECT_EQ(p.get(), v) << p.name;
        }
    }
    // The reset keeps parameters: they are pushed again at every board reset anyway.
    PluginCarrom_setCoinMassx(12345);
    PluginCarrom_forceReset();
    EXPECT_EQ(PluginCarrom_getCoinMassx(), 12345);
}

TEST(SolverParameters, FlagWordSetsClearsAndTestsBits) {
    PluginCarrom_resetAllSolverFlag();
    EXPECT_EQ(PluginCarrom_getSolverFlag(), 0);
    PluginCarrom_setSolverFlag(CARROM_FLAG_FIRE_VELOCITY_CHANGE_METHOD);
    PluginCarrom_setSolverFlag(CARROM_FLAG_SWITCH_FRICTION_COEFF_IMMEDIATE);
    EXPECT_NE(PluginCarrom_isSolverFlag(CARROM_FLAG_FIRE_VELOCITY_CHANGE_METHOD), 0);
    EXPECT_NE(PluginCarrom_isSolverFlag(CARROM_FLAG_SWITCH_FRICTION_COEFF_IMMEDIATE), 0);
    EXPECT_EQ(PluginCarrom_isSolverFlag(0x1), 0);
    PluginCarrom_unSetSolverFlag(CARROM_FLAG_SWITCH_FRICTION_COEFF_IMMEDIATE);
    EXPECT_EQ(PluginCarrom_isSolverFlag(CARROM_FLAG_SWITCH_FRICTION_COEFF_IMMEDIATE), 0);
    EXPECT_EQ(PluginCarrom_getSolverFlag(), CARROM_FLAG_FIRE_VELOCITY_CHANGE_METHOD);
    PluginCarrom_resetAllSolverFlag();
    EXPECT_EQ(PluginCarrom_getSolverFlag(), 0);
}

TEST(SolverArrays, ReleaseTakesBackOnlyWhatTheSolverHandedOut) {
    PluginCarrom_forceReset();
    int32_t* empty = PluginCarrom_getCoinInfoArray();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], 0);  // no coins: the one count slot
    int32_t foreign[4] = {1, 2, 3, 4};
    PluginCarrom_releaseIntArray(foreign);  // not ours: ignored, not freed
    PluginCarrom_releaseIntArray(nullptr);
    PluginCarrom_releaseIntArray(empty);
    PluginCarrom_releaseIntArray(empty);  // twice: the second is ignored
    // A seat without a striker on this board reads zeros.
    EXPECT_EQ(StrikerPosAndForce(3), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(StrikerPosAndForce(9), (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST(SolverObservers, AListenerThatThrowsDoesNotBreakTheBoardOrCrossTheBoundary) {
    FreshBoard(2, 0);
    Recorder& r = Recorder::Get();
    r.hooks["OnCoinAddToBoard"] = [](const std::string&) { throw std::runtime_error("listener failed"); };
    PluginCarrom_addCoinToBoardWithPosx(1, 0, 0);  // the exception stops at the entry point
    EXPECT_EQ(PluginCarrom_getCoinCountOnBoard(), 1);
    r.hooks.clear();
    r.Clear();
    PluginCarrom_addCoinToBoardWithPosx(2, 100 * kUnit, 0);
    PluginCarrom_removeCoinFromBoard(1);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"OnCoinAddToBoard(CB,c2,409600,0)", "OnCoin_Destroy(c1)"}));
}

TEST(SolverLog, IgnoredCallsWriteTheirFirstLinesThenOnlyACount) {
    FreshBoard();  // a reset starts a new budget
    testing::internal::CaptureStderr();
    for (int k = 0; k < 1000; ++k) PluginCarrom_removeLineObstacleFromBoard(900 + k);
    PluginCarrom_forceReset();
    PluginCarrom_removeLineObstacleFromBoard(5);  // a new board: written again
    const std::string err = testing::internal::GetCapturedStderr();
    std::vector<std::string> lines;
    for (size_t pos = 0, end; (end = err.find('\n', pos)) != std::string::npos; pos = end + 1) {
        lines.push_back(err.substr(pos, end - pos));
    }
    ASSERT_EQ(lines.size(), 20u + 1u + 2u + 1u + 1u);
    EXPECT_EQ(lines[0], "[CarromPlugin] no line obstacle 900 to remove");
    EXPECT_EQ(lines[19], "[CarromPlugin] no line obstacle 919 to remove");
    EXPECT_EQ(lines[20], "[CarromPlugin] further messages left out; a count follows");
    EXPECT_EQ(lines[21], "[CarromPlugin] 10 messages left out so far");
    EXPECT_EQ(lines[22], "[CarromPlugin] 100 messages left out so far");
    EXPECT_EQ(lines[23], "[CarromPlugin] 980 messages left out");
    EXPECT_EQ(lines[24], "[CarromPlugin] no line obstacle 5 to remove");
    FreshBoard();
}
