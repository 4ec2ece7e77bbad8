// The WebSocket client of the platform (Boost.Beast over Asio, OpenSSL for wss://): a synchronous
// connect, a ping that says whether the server answered, asynchronous text sends with a completion
// flag, an abnormal close (1006: the connection is dropped without a close frame) and an
// asynchronous normal close, and open, message, error and close events. The same client object may
// be pointed at a new URL and connected again; each connect makes a fresh connection.
//
// Every blocking step has a time limit from WebSocketSettings (connect, TLS, handshake, ping, close),
// so a server that accepts and then stays silent freezes no caller. wss:// always verifies the
// server's certificate chain and that the certificate names the URL's host (DNS name or IP address).
//
// Thread safety: every operation may be called from any thread except the client's own event thread
// for Connect and Ping (which wait for that thread; called there they fail at once). Events are
// raised on the client's own I/O thread, one at a time, in the order things happened; handlers
// are set before the first Connect. Destroying the client closes the connection and joins its
// thread (not from inside one of its handlers).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Result.h"

namespace platform {

struct WebSocketSettings {
    std::chrono::milliseconds connectTimeout{10000};    // name resolution and the TCP connect
    std::chrono::milliseconds tlsTimeout{10000};        // the TLS handshake (wss)
    std::chrono::milliseconds handshakeTimeout{10000};  // the HTTP upgrade
    std::chrono::milliseconds pingTimeout{5000};        // a ping without a pong by then failed
    std::chrono::milliseconds closeTimeout{5000};       // the close handshake of a normal close
    // Extra trust anchors for wss (PEM text), beside the system's unless useSystemTrust is false.
    std::string extraCaPem;
    bool useSystemTrust = true;
    // Largest message accepted; a larger one drops the connection.
    std::size_t maxMessageBytes = 16 * 1024 * 1024;
};

struct WebSocketCloseEvent {
    bool wasClean = false;
    std::uint16_t code = 1006;
    std::string reason;
};

// The parts of a ws:// or wss:// URL. Fails on other schemes, a missing host or a bad port.
struct WebSocketUrl {
    bool secure = false;
    std::string host;  // without brackets for IPv6
    std::uint16_t port = 0;
    std::string target;  // path and query, "/" at least
    static Result<WebSocketUrl> Parse(const std::string& url);
};

class WebSocketClient {
  public:
    static constexpr std::uint16_t kNormalClosure = 1000;
    static constexpr std::uint16_t kAbnormalClosure = 1006;

    explicit WebSocketClient(std::string url, WebSocketSettings settings = {});
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // Handlers, raised on the client's I/O thread.
    std::function<void()> OnOpen;
    std::function<void(const std::string& text)> OnMessage;
    // message: what failed; exception: the underlying error text.
    std::function<void(const std::string& message, const std::string& exception)> OnError;
    std::function<void(const WebSocketCloseEvent& event)> OnClose;

    // Points the client at another URL; the next Connect uses it. An open connection stays as it is.
    void SetUrl(std::string url);
    std::string Url() const;

    // Connects (closing any earlier connection first) and waits until the connection is open or has
    // failed. On success OnOpen has been raised; on failure OnError, and the error is returned.
    Status Connect();
    bool IsOpen() const;
    // Sends a ping and waits for the pong, at most pingTimeout. False when not open or no answer.
    bool Ping();
    // Queues one text frame; completed(true) once written, completed(false) when it could not be
    // (not open, dropped). Exactly one call, on the I/O thread. Never blocks.
    void SendAsync(std::string text, std::function<void(bool)> completed);
    // With kAbnormalClosure: drops the connection at once without a close frame and raises OnClose
    // {wasClean false, 1006}. Any other code: the same as CloseAsync with that code.
    void Close(std::uint16_t code);
    // Starts a close handshake; OnClose follows (clean when the server answered in time).
    void CloseAsync(std::uint16_t code = kNormalClosure, std::string reason = "");
    // Drops the connection without raising events and refuses later connects; when it returns no
    // handler is running or will run. For owners whose handlers use state that goes first.
    // Idempotent; the destructor does it too.
    void Shutdown();

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform
