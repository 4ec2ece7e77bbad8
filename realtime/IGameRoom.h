// The game's side of one joined room; operations in slot order. Called on the main thread.
#pragma once

#include <vector>

#include "realtime/Message.h"

namespace mg {
namespace sdk {
class GameRoomContext;
}

class IGameRoom {
  public:
    virtual ~IGameRoom() = default;
    virtual void OnRoomStart(sdk::GameRoomContext& context, const common::SGameStartMg& message) = 0;
    virtual void OnRoomEnd(const common::SGameEndMg& message) = 0;
    virtual void OnPlayerJoin(const common::PlayerDisplayInfo& player,
                              const std::vector<common::PlayerDisplayInfo>& players) = 0;
    // message: the leave record, or null (the transport always passes null).
    virtual void OnPlayerLeave(const common::PlayerDisplayInfo& player, const common::SRoomLeaveMg* message) = 0;
    virtual void OnRoomMessage(const common::ServerRoomMessage& message) = 0;
    virtual void OnReconnectStateReset(const common::SReconnectMg& message) = 0;
};

}  // namespace mg
