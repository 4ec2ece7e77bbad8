// mg::sdk::MGSocket: one game-server connection of a MiniGame: the WebSocket client, the frame
// codec, the watchdog and the send statistics, with authentication in the connect URL. Replaced,
// never reopened, when the requested server changes.
//
// Thread safety: connect, disconnect and SendMessage are called on the main thread (connect of a
// reconnect on the watchdog's thread through the WebSocket client). The WebSocket's events run on
// its own thread: decoding, the storage of the reconnect values and the hand-off to the main thread
// happen there. reAuthToken and server_id are guarded, since the watchdog reads them.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/websocket/WebSocketClient.h"
#include "realtime/ConnectionGaurd.h"
#include "realtime/Message.h"
#include "realtime/SendStats.h"
#include "realtime/SerDe.h"

namespace mg {
class MiniGame;
}

namespace mg::sdk {

class MGSocket : public std::enable_shared_from_this<MGSocket> {
  public:
    MGSocket(MiniGame& miniGame, std::int32_t requestedHash, const platform::WebSocketSettings& settings);
    ~MGSocket();

    // Registers the WebSocket listeners; called once right after construction (they need this
    // object's shared pointer).
    void Start();

    // Yields false only when the connection was already open. Blocks until open or failed.
    bool connect();
    void disconnect();
    void SendMessage(const common::Message& record);
    bool IsOpen() const { return ws_.IsOpen(); }

    // The connect URL from a fresh configuration, the bridge and the reconnect values.
    std::string GenerateUrl();
    // The URL with the values of accessToken and authtoken left out, for logs and statistics.
    static std::string RedactUrl(const std::string& url);
    // Unreserved characters stay, every other byte becomes %XX.
    static std::string PercentEncode(const std::string& value);

    std::optional<std::string> reAuthToken() const;
    std::optional<std::string> serverId() const;
    std::int32_t requestedServerHashId() const { return requestedServerHashId_; }
    const std::string& socketId() const { return socketId_; }
    ConnectionGaurd& connectionGaurd() { return *connectionGaurd_; }
    SendStats& sendStats() { return sendStats_; }
    platform::WebSocketClient& ws() { return ws_; }

  private:
    void onOpen();
    void onMessage(const std::string& text);
    void onError(const std::string& message, const std::string& exception);
    void onClose(const platform::WebSocketCloseEvent& event);

    MiniGame& miniGame_;
    std::string socketId_;
    std::int32_t requestedServerHashId_ = -1;
    SendStats sendStats_;
    SerDe serDe_;
    mutable std::mutex tokenMutex_;
    std::optional<std::string> reAuthToken_;
    std::optional<std::string> server_id_;
    std::string urlAtCreation_;
    // Declared last but one and last: the watchdog stops before the client it uses goes, and the
    // client (whose thread runs the listeners) goes before everything they touch.
    platform::WebSocketClient ws_;
    std::unique_ptr<ConnectionGaurd> connectionGaurd_;
};

}  // namespace mg::sdk
