// `BrinzelRoomGameHandler`: the game's handler of the realtime client's events. A fresh
// authentication becomes the room join with the live online match's parameters; the server's bet,
// rematch and kick answers become dialogs, seat tooltips and the way back to the lobby; rooms are
// made for the online match that registered itself (`gamePlayToHandle`).
// Depends on realtime/IGameHandler.h; in the .cpp the online match, the popups and the frame.
//
// Thread safety: the realtime client calls it on the main thread, except OnSocketConnect,
// OnUnExpectedSocketDisconnect (log only) and OnHeartBeatStatusUpdate, which re-posts its work to
// the main thread.
#pragma once

#include "realtime/IGameHandler.h"

class OnlineGamePlay;

class BrinzelRoomGameHandler : public mg::IGameHandler {
  public:
    // The online match the handler serves: the match registers itself when made and is cleared
    // when destroyed.
    static inline OnlineGamePlay* gamePlayToHandle = nullptr;
    static void HandleGamePlay(OnlineGamePlay* onlineGamePlay) { gamePlayToHandle = onlineGamePlay; }

    // Seconds a seat's tooltip shows a rematch answer.
    static constexpr float kRematchTooltipSeconds = 12.0f;
    static constexpr float kOpponentLeftTooltipSeconds = 4.0f;

    BrinzelRoomGameHandler() = default;
    void OnSDKInit(const void* minigame);
    void OnConnect(const mg::common::SAuthSuccess& message) override;
    void OnReConnect(const mg::common::SAuthSuccess& message) override;
    void OnBetReject(const mg::common::SBetReject& message) override;
    void OnRematchRequest(const mg::common::SRematchRequestMg& message) override;
    void OnRematchReject(const mg::common::SRejectRematch& message) override;
    void OnKickPlayer(const mg::common::SKickPlayerMg& message) override;
    void OnBetAccept(const mg::common::SBetAccept& message) override;
    // The online match's game-server root.
    mg::MiniGameConfig GetMiniGameConfig() override;
    // A room for the match that registered itself.
    std::shared_ptr<mg::IGameRoom> CreateGameRoom() override;
    void OnUnExpectedSocketDisconnect() override;
    void OnSocketConnect() override;
    void OnHeartBeatStatusUpdate(mg::sdk::HeartBeatStatus status) override;

    // The registered match while it is the live one; null otherwise.
    static OnlineGamePlay* LiveMatch();
};
