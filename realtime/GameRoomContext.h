// mg::sdk::GameRoomContext: the state of the joined room and the routing of its records to the
// game's IGameRoom. Made by the player's own join acknowledgement; started at the first game start;
// finished at game end or when the player leaves. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "realtime/IGameRoom.h"
#include "realtime/Message.h"

namespace mg {
class MiniGame;
}

namespace mg::sdk {

class GameRoomContext {
  public:
    GameRoomContext(MiniGame& game, std::string roomId, std::shared_ptr<IGameRoom> gameRoom);

    MiniGame& game;
    std::string roomId;
    std::shared_ptr<IGameRoom> gameRoom;
    bool gameStarted = false;
    bool resultsAvailable = false;
    bool isFinished = false;
    std::map<std::string, common::PlayerDisplayInfo> currentPlayers;
    std::optional<common::PlayerDisplayInfo> currentPlayerDisplayInfo;
    common::RoomInfo roomInfo;
    std::map<std::string, std::string> currentPlayerAvlTalkKeys;
    std::string currentRoomAvTalkChannel;

    bool IsGameStarted() const { return gameStarted; }
    bool IsRoomCreated() const { return gameRoom != nullptr; }
    bool IsGameRunning() const { return !resultsAvailable; }
    bool IsFinished() const { return isFinished; }

    // Marks the room finished, tells the game its own player left, then tells the server.
    void LeaveRoom();
    void HandleServerRoomMessage(const std::shared_ptr<common::ServerRoomMessage>& message);

  private:
    void addPlayers(const std::vector<common::PlayerDisplayInfo>& players);
};

}  // namespace mg::sdk
