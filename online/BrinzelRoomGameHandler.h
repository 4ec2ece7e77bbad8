// `BrinzelRoomGameHandler`: the game's handler of the realtime client's events. So far it sets up no
// state: the connection events are logged, the client's configuration points at the game server of
// the current login, and no room object is made yet (the online match rules come later).
// Depends on realtime/IGameHandler.h and frame/Globals.h.
//
// Thread safety: the realtime client calls it on the main thread.
#pragma once

#include "realtime/IGameHandler.h"

class BrinzelRoomGameHandler : public mg::IGameHandler {
  public:
    BrinzelRoomGameHandler() = default;
    void OnConnect(const mg::common::SAuthSuccess& message) override;
    void OnReConnect(const mg::common::SAuthSuccess& message) override;
    void OnBetReject(const mg::common::SBetReject& message) override;
    void OnRematchRequest(const mg::common::SRematchRequestMg& message) override;
    void OnRematchReject(const mg::common::SRejectRematch& message) override;
    void OnKickPlayer(const mg::common::SKickPlayerMg& message) override;
    void OnBetAccept(const mg::common::SBetAccept& message) override;
    // The login reply's game-server root; empty before a login.
    mg::MiniGameConfig GetMiniGameConfig() override;
    // No room object yet: the client keeps the room's context without one.
    std::shared_ptr<mg::IGameRoom> CreateGameRoom() override { return nullptr; }
    void OnUnExpectedSocketDisconnect() override;
    void OnSocketConnect() override;
    void OnHeartBeatStatusUpdate(mg::sdk::HeartBeatStatus status) override;
};
