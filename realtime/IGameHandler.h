// The game's side of the realtime connection; operations in slot order. Records and room
// callbacks run on the main thread; OnUnExpectedSocketDisconnect, OnSocketConnect and
// OnHeartBeatStatusUpdate run on the transport's threads (the game re-posts them).
#pragma once

#include <memory>

#include "realtime/HeartBeatStatus.h"
#include "realtime/IGameRoom.h"
#include "realtime/Message.h"
#include "realtime/MiniGameConfig.h"

namespace mg {

class IGameHandler {
  public:
    virtual ~IGameHandler() = default;
    virtual void OnConnect(const common::SAuthSuccess& message) = 0;
    virtual void OnReConnect(const common::SAuthSuccess& message) = 0;
    virtual void OnBetReject(const common::SBetReject& message) = 0;
    virtual void OnRematchRequest(const common::SRematchRequestMg& message) = 0;
    virtual void OnRematchReject(const common::SRejectRematch& message) = 0;
    virtual void OnKickPlayer(const common::SKickPlayerMg& message) = 0;
    virtual void OnBetAccept(const common::SBetAccept& message) = 0;
    virtual MiniGameConfig GetMiniGameConfig() = 0;
    virtual std::shared_ptr<IGameRoom> CreateGameRoom() = 0;
    virtual void OnUnExpectedSocketDisconnect() = 0;
    virtual void OnSocketConnect() = 0;
    virtual void OnHeartBeatStatusUpdate(sdk::HeartBeatStatus status) = 0;
};

}  // namespace mg
