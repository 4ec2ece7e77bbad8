// `OnlineGamePlay`: the online classic match. So far its first form: the fields other parts read
// (the own-connection flag, the voice-channel host), the game-server root kept at login and the
// per-player equipment of the server's game-start record; the room, turn and replay rules come
// later. Depends on match/GameplayHooks.h and online/CarromGameStartContext.h.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "match/GameplayHooks.h"
#include "online/CarromGameStartContext.h"

class OnlineGamePlay : public GameplayHooks {
  public:
    // The login reply's game-server root.
    static inline std::string debugGameServerURL;

    OnlineGamePlay(Board* board, GAMEPLAY_TYPE type, std::string modeId, std::string roomTypeId, std::string roomCode,
                   CallbackDelegateToScene_OnExitToLobby onExitToLobbyCallback, bool isProgressionGame);

    // The local player's own connection has a problem (no streak texts then).
    bool selfConnectionIssue = false;
    // The player id of the host of the room's voice channel.
    std::string voiceChannelHostPid;
    std::string modeId;
    std::string roomTypeId;
    std::string roomCode;
    bool isProgressionGame = false;

    bool IsMultiplayer() override { return true; }

    // Each seat with a network player takes its equipment and physics from the record (the
    // default equipment when the record lacks the player); then the board takes the record's
    // solver values, pushed at its next reset.
    void SetPlayerEquipment(const CarromGameStartContext& context);
};
