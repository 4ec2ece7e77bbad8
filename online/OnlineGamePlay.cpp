#include "online/OnlineGamePlay.h"

#include "economy/EquipmentConfig.h"
#include "frame/clog.h"
#include "match/Board.h"
#include "match/CarromPlayer.h"

OnlineGamePlay::OnlineGamePlay(Board* boardValue, GAMEPLAY_TYPE type, std::string mode, std::string room,
                               std::string code, CallbackDelegateToScene_OnExitToLobby callback, bool progression)
    : GameplayHooks(boardValue, type, std::move(callback)),
      modeId(std::move(mode)),
      roomTypeId(std::move(room)),
      roomCode(std::move(code)),
      isProgressionGame(progression) {
    PreInitGamePlay(FORMATION::FORMATION0, 0);
}

void OnlineGamePlay::SetPlayerEquipment(const CarromGameStartContext& context) {
    if (!board) return;
    auto& equipment = EquipmentConfig::GetInstance();
    for (auto* panel : board->GetAllCarromPlayers()) {
        auto it = context.playerSpecificInfo.find(panel->sdkPlayer->pid);
        if (it != context.playerSpecificInfo.end()) {
            const auto& player = it->second;
            panel->SetMyStrickerPuckIDs(player.puckID, player.strikerID, panel->myPuckLevel, panel->myStrickerLevel);
            panel->myStrickerPhysics = player.strikerPhysics;
            panel->myPuckPhysics = player.puckPhysics;
            panel->strikerSize = player.strikerSize;
            panel->strikerAimLength = player.strikerAimLength;
        } else {
            const auto striker = equipment.GetDefaultStrickerID();
            const auto puck = equipment.GetDefaultPuckID();
            const std::string strikerId = striker.strikerId.value_or("default_striker");
            const std::string puckId = puck.puckId.value_or("default_puck");
            panel->SetMyStrickerPuckIDs(puckId, strikerId, puck.puckLevel, striker.strikerLevel);
            panel->myStrickerPhysics = equipment.GetStrickerPhysicsConfig(strikerId, striker.strikerLevel);
            panel->myPuckPhysics = equipment.GetPuckPhysicsConfig(puckId, puck.puckLevel);
            panel->strikerSize = equipment.GetStrikerMeta(strikerId, striker.strikerLevel).size;
            clog::error("CarromPlayerGameStartContext context == null, overriding with default.");
        }
    }
    board->solverVersion = context.solverVersion;
    board->spenitrationdepth = context.spenitrationdepth;
    board->cpenitrationdepth = context.cpenitrationdepth;
    board->simaccelerationfactor = context.simaccelerationfactor;
}
