/*
 * Connects the board object to the native solver and copies the solver's int arrays into vectors
 * the client owns. Start-up stores the object, sets the listener, ties solver event names to
 * static functions, clears the flag word and then hands over to `OnStart`. Both copy methods take
 * a raw pointer, copy and release it when it is not null, and return an empty vector when it is
 * null. The unqualified calls resolve to the class's own static wrappers, so a call recorder sees
 * start-up too.
 */
#include "match/solver/CarromPlugin.h"

#include <string>

#include "engine/Log.h"

void CarromPlugin::PreInitPlugin() {
    // Stored before the first registration, because the functions handed over below are static and
    // bring no object with them.
    interfaceInstance = this;
    engine::Log::Info("+++++++++++++++ Carrom plugin INIT START +++++++++++++++");
    PluginCarrom_setListener();
    engine::Log::Info("Solver version code - " + std::to_string(PluginCarrom_getSolverVersion()));

    using I = ICarromPluginInterface;
    // The name is plain text the compiler cannot check, while the function's parameters are
    // checked against the setter's callback type: 1S2I stands for a string and then two ints.
    PluginCarrom_setObserverFunction_1I("OnTypeLineObstacleDestroy", &I::static_OnTypeLineObstacleDestroy);
    // The solver knows this one by its lower-case name.
    PluginCarrom_setObserverFunction_1B3I1LL("onInit", &I::static_OnInit);
    PluginCarrom_setObserverFunction_VOID("OnBoardBeginInit", &I::static_OnBoardBeginInit);
    PluginCarrom_setObserverFunction_VOID("OnBoardEndInit", &I::static_OnBoardEndInit);
    PluginCarrom_setObserverFunction_VOID("OnBoardCoinReset", &I::static_OnBoardCoinReset);
    PluginCarrom_setObserverFunction_3I("OnHoleInitOnBoard", &I::static_OnHoleInitOnBoard);
    PluginCarrom_setObserverFunction_5I("OnLineObstacleInitOnBoard", &I::static_OnLineObstacleInitOnBoard);
    PluginCarrom_setObserverFunction_2S2I("OnCoinAddToBoard", &I::static_OnCoinAddToBoard);
    PluginCarrom_setObserverFunction_2S2I("OnStrickerAddToBoard", &I::static_OnStrickerAddToBoard);
    PluginCarrom_setObserverFunction_2S2I("OnStrickerToBoardPit", &I::static_OnStrickerToBoardPit);
    PluginCarrom_setObserverFunction_1S2I("OnPocketed", &I::static_OnPocketed);
    PluginCarrom_setObserverFunction_1B("OnFinishTurn", &I::static_OnFinishTurn);
    PluginCarrom_setObserverFunction_1S("OnCoinAdjustedOnOverlap", &I::static_OnCoinAdjustedOnOverlap);
    PluginCarrom_setObserverFunction_1S2I("OnWallCollision", &I::static_OnWallCollision);
    PluginCarrom_setObserverFunction_1S4I("OnCoin_Move", &I::static_OnCoin_Move);
    PluginCarrom_setObserverFunction_1S2I1S1I("OnCoin_Collide", &I::static_OnCoin_Collide);
    PluginCarrom_setObserverFunction_1S("OnCoin_Destroy", &I::static_OnCoin_Destroy);
    PluginCarrom_setObserverFunction_1S("OnStricker_StateChangeTo_Grab", &I::static_OnStricker_StateChangeTo_Grab);
    PluginCarrom_setObserverFunction_1S("OnStricker_StateChangeTo_ReleaseGrab",
                                        &I::static_OnStricker_StateChangeTo_ReleaseGrab);
    PluginCarrom_setObserverFunction_1S1B("OnStricker_StateChangeTo_Aim", &I::static_OnStricker_StateChangeTo_Aim);
    PluginCarrom_setObserverFunction_1S("OnStricker_StateChangeTo_Move", &I::static_OnStricker_StateChangeTo_Move);
    PluginCarrom_setObserverFunction_1S("OnStricker_StateChangeTo_Shoot", &I::static_OnStricker_StateChangeTo_Shoot);
    PluginCarrom_setObserverFunction_1S("OnCoin_StartMoving", &I::static_OnCoin_StartMoving);
    PluginCarrom_setObserverFunction_1S("OnCoin_CameToHalt", &I::static_OnCoin_CameToHalt);
    PluginCarrom_setObserverFunction_1S("OnStricker_StartedMoving", &I::static_OnStricker_StartedMoving);
    PluginCarrom_setObserverFunction_1S("OnStricker_CameToHalt", &I::static_OnStricker_CameToHalt);
    PluginCarrom_setObserverFunction_1S5I("OnStricker_Move", &I::static_OnStricker_Move);
    PluginCarrom_setObserverFunction_1S2I1S1I("OnStricker_Collide", &I::static_OnStricker_Collide);
    PluginCarrom_setObserverFunction_1S("OnStricker_StateChangeTo_PlaceStricker",
                                        &I::static_OnStricker_StateChangeTo_PlaceStricker);
    PluginCarrom_setObserverFunction_1S1I("OnStricker_OverlapWithCoinStateChange",
                                          &I::static_OnStricker_OverlapWithCoinStateChange);
    PluginCarrom_setObserverFunction_1S3F("OnStricker_Aim", &I::static_OnStricker_Aim);

    PluginCarrom_resetAllSolverFlag();
    engine::Log::Info("+++++++++++++++ Carrom plugin INIT END +++++++++++++++");
    // Comes last so that flags set in `OnStart` are not wiped by the reset above.
    OnStart();
}

std::vector<std::int32_t> CarromPlugin::CopyCoinInfoArray() {
    // The array carries no length of its own, so the count is read right before it, with no solver
    // step in between.
    const std::int32_t count = PluginCarrom_getCoinCountOnBoard();
    std::int32_t* array = PluginCarrom_getCoinInfoArray();
    std::vector<std::int32_t> copy;
    if (array) {
        // With 2 coins this is 3 * 2 + 1 = 7, ids at [1] and [4]. A negative count is taken as 0,
        // since the cast would turn it into a huge size; the copy then holds one int.
        const std::size_t size = 3 * static_cast<std::size_t>(count > 0 ? count : 0) + 1;
        copy.assign(array, array + size);
        PluginCarrom_releaseIntArray(array);
    }
    return copy;
}

std::vector<std::int32_t> CarromPlugin::CopyStrickerPosAndForceOrVelx(std::int32_t player) {
    std::int32_t* array = PluginCarrom_getStrickerPosAndForceOrVelx(player);
    std::vector<std::int32_t> copy;
    if (array) {
        // Exactly four ints are read. A null pointer leaves the vector empty, so callers check the
        // size before indexing.
        copy.assign(array, array + 4);
        PluginCarrom_releaseIntArray(array);
    }
    return copy;
}
