// mg::MiniGame: the realtime client of one game id. Owns the current connection (MGSocket) and the
// joined room (GameRoomContext); joins, leaves and rematches rooms; turns every received server
// record into a call on the game's IGameHandler or the room's IGameRoom. The transport never throws
// into the game: failures are logged, counted and reported as heartbeat statuses.
//
// Thread safety: every operation is called on the main thread, except getRoomIdForStats (any
// thread) and the bridge and handler getters the watchdog calls while it rebuilds the URL.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/websocket/WebSocketClient.h"
#include "realtime/GameRoomContext.h"
#include "realtime/IContainerBridge.h"
#include "realtime/IGameHandler.h"
#include "realtime/MGSocket.h"

namespace mg {

class MiniGame : public std::enable_shared_from_this<MiniGame> {
  public:
    MiniGame(std::string gameId, std::shared_ptr<IGameHandler> handler, std::shared_ptr<IContainerBridge> bridge);
    ~MiniGame();

    const std::string gameId;
    const std::shared_ptr<IGameHandler> gameHandler;
    const std::shared_ptr<IContainerBridge> containerBridge;
    std::shared_ptr<sdk::MGSocket> mgSocket;
    std::shared_ptr<sdk::GameRoomContext> currentGameRoomContext;
    std::shared_ptr<const common::SAuthSuccess> lastAuthSuccessMsg;
    std::int64_t connectStartTime = 0;  // UTC ms of the last connect request

    // Time limits and trust of the connections made from now on.
    platform::WebSocketSettings webSocketSettings;

    void ConnectIfNotConnected(std::int32_t serverHashId);
    void Disconnect();
    void StartGame(std::int64_t betAmt, const std::string& modeId, const std::map<std::string, std::string>& labels,
                   const std::string& roomCode, const std::string& roomJoinSpecLabel);
    void RemetchCurrentroom(std::int64_t betAmt, const std::string& modeId,
                            const std::map<std::string, std::string>& labels);
    void LeaveCurrentGame(const std::string& reason);
    void RejectRematchForCurrentRoom();
    // Sends one client record without waiting; dropped without a connection.
    void SendMessage(const common::Message& message);
    std::string GetPid();
    std::string getRoomIdIfAvailable() const;
    // The same, readable from any thread (statistics of the watchdog and send completions).
    std::string getRoomIdForStats() const;
    void SimulateBadDisconnect(std::int32_t delayMs);

    // A received record, on the main thread; from is the connection it arrived on.
    void OnMessage(const std::shared_ptr<common::Message>& message, const sdk::MGSocket* from);
    // Hands an action to the main thread: the SDK's main-thread queue (TW::TWSDK::EnqueueOnMainThread),
    // drained by the SDK root once a frame.
    static void HandOffToMainThread(std::function<void()> action);

    // Whether a re-login asked for after a refused authentication is still running.
    bool IsReloadingAccessToken() const { return reloadingToken_->load(); }

  private:
    void setRoomContext(std::shared_ptr<sdk::GameRoomContext> context);
    void handleJoinAck(const std::shared_ptr<common::SJoinRoomAckMg>& ack);
    void count(const std::string& kingdom, const std::string& classs = "", const std::string& family = "",
               const std::string& genus = "");
    std::int32_t elapsed() const;

    mutable std::mutex roomIdMutex_;
    std::string roomIdForStats_ = "RoomNA";
    // Shared with the reload's completion, which may outlive this client.
    std::shared_ptr<std::atomic<bool>> reloadingToken_ = std::make_shared<std::atomic<bool>>(false);
    // Closed connections whose close handshake is still running; dropped when they report closed.
    std::vector<std::shared_ptr<sdk::MGSocket>> closing_;
    friend class sdk::MGSocket;
};

}  // namespace mg
