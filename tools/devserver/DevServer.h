// The stand-in server frame: an HTTP server on loopback (Boost.Beast over Asio) that tests start
// in-process on a free port and `devserver` runs as a program. Routes are registered by method and
// path; tests script one-shot replies (status, body, content type, delay, dropped connection) that
// take precedence over routes; the newest requests are recorded with their method, target, headers
// and raw body (cut to a limit); an in-memory store holds what routes keep. Every connection is held
// to size and time limits (Options), since peers may be slow, silent or hostile. Later tools add backend routes, a WebSocket game
// server (through upgradeRoute) and a UDP rendezvous beside it.
// Thread safety: registration, scripting, the record and the store may be used from any thread;
// handlers run on the server's one I/O thread and must not block for long.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/devserver/Store.h"

namespace devserver {

// The nesting a JSON body may have, the client's own limit. Deeper bodies are refused with 400
// before any route sees them: nlohmann copies and prints recursively.
inline constexpr std::size_t kJsonDepthLimit = 256;

// Parses JSON text from a peer: malformed text and documents nested deeper than depthLimit give a
// discarded value (is_discarded()), never an exception. Routes parse texts inside requests (form
// fields, JSON in strings) and the game server its frames with this, never with
// nlohmann::json::parse.
nlohmann::json parseJson(std::string_view text, std::size_t depthLimit = kJsonDepthLimit);

struct Header {
    std::string name;
    std::string value;
};

struct RecordedRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::string path;
    std::string query;            // after "?", empty when none
    std::vector<Header> headers;  // in the order received
    std::string body;             // raw bytes, after removing any chunked transfer coding
    bool chunked = false;
    // In the record only: the body was longer than Options::recordBodyLimit and is cut there.
    bool bodyCut = false;

    // The first header of that name (case-insensitive), or nullopt.
    std::optional<std::string> header(const std::string& name) const;
};

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<Header> headers;
    std::chrono::milliseconds delay{0};  // waited before the reply is written
    bool dropConnection = false;         // close the connection instead of replying (after any delay)

    static Reply json(const nlohmann::json& value, int status = 200);
    static Reply text(std::string body, int status = 200);
};

using Handler = std::function<Reply(const RecordedRequest&)>;
// A JSON route gets the parsed body (null for an empty body); a body that is not JSON gets a 400.
using JsonHandler = std::function<nlohmann::json(const nlohmann::json& body, const RecordedRequest&)>;
// Takes over the connection of an HTTP upgrade request (a WebSocket handshake) on that path.
using UpgradeHandler = std::function<void(boost::asio::ip::tcp::socket socket,
                                          boost::beast::http::request<boost::beast::http::string_body> request,
                                          boost::beast::flat_buffer buffer)>;

struct Options {
    std::string host = "127.0.0.1";
    // 0 = a free port chosen by the system, whose UDP number is free too (the rendezvous shares it)
    std::uint16_t port = 0;
    std::size_t bodyLimit = 16 * 1024 * 1024;   // a longer body is answered 413
    std::size_t headerLimit = 64 * 1024;        // a longer header is answered 431
    // A connection is closed when it waits longer than idleTimeout for a request's first byte,
    // sends a header over more than headerTimeout (from its first byte), a body over more than
    // bodyTimeout (from the header's end), or takes more than writeTimeout to take a reply.
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(30)};
    std::chrono::milliseconds headerTimeout{std::chrono::seconds(10)};
    std::chrono::milliseconds bodyTimeout{std::chrono::seconds(30)};
    std::chrono::milliseconds writeTimeout{std::chrono::seconds(30)};
    std::size_t recordLimit = 256;              // requests kept in the record, the newest
    std::size_t recordBodyLimit = 64 * 1024;    // bytes of each recorded body kept
};

class DevServer {
  public:
    explicit DevServer(Options options = {});
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Binds and starts serving; returns the bound port. Throws std::runtime_error when binding fails.
    std::uint16_t start();
    // Closes the listener and every open connection and joins the I/O thread. Idempotent.
    void stop();

    std::uint16_t port() const { return port_; }
    // Between start() and stop(): the I/O thread runs.
    bool running() const { return running_; }
    std::string baseUrl() const;  // "http://127.0.0.1:<port>"

    // method "*" matches any method. A later registration of the same method and path replaces it.
    void route(const std::string& method, const std::string& path, Handler handler);
    void jsonRoute(const std::string& path, JsonHandler handler);  // POST
    void upgradeRoute(const std::string& path, UpgradeHandler handler);
    // The same for the prefix itself and every path below it ("/gs", "/gs/brinzel-3"); an exact
    // upgradeRoute wins, then the longest prefix.
    void upgradePrefixRoute(const std::string& prefix, UpgradeHandler handler);
    // Runs on the I/O thread while stopping, for components that took over connections.
    void onStop(std::function<void()> callback);

    // One-shot replies for a path, used in the order scripted, before any route.
    void script(const std::string& path, Reply reply);

    // The newest requests (at most Options::recordLimit), oldest first.
    std::vector<RecordedRequest> requests() const;
    // Requests received since the start or the last clearRequests(), also those the record dropped.
    std::size_t requestCount() const;
    // Waits until requestCount() reaches count; false when the timeout passed first.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    void clearRequests();

    Store& store() { return store_; }
    boost::asio::io_context& context() { return io_; }

  private:
    boost::asio::awaitable<void> acceptLoop();
    boost::asio::awaitable<void> serve(std::shared_ptr<boost::beast::tcp_stream> stream);
    Reply replyFor(const RecordedRequest& request);
    void record(RecordedRequest request);

    // Everything the connection coroutines touch is declared before io_, so it outlives the
    // coroutine frames that io_ destroys when it goes.
    Options options_;
    mutable std::mutex mutex_;
    mutable std::condition_variable recorded_;
    std::map<std::pair<std::string, std::string>, Handler> routes_;  // (method, path)
    std::map<std::string, UpgradeHandler> upgrades_;
    std::map<std::string, UpgradeHandler> upgradePrefixes_;
    std::map<std::string, std::deque<Reply>> scripted_;
    std::deque<RecordedRequest> requests_;
    std::size_t requestTotal_ = 0;
    std::vector<std::function<void()>> stopCallbacks_;
    // Open connections, touched only on the I/O thread.
    std::map<void*, std::weak_ptr<boost::beast::tcp_stream>> sockets_;
    Store store_;

    boost::asio::io_context io_;
    std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
    std::thread thread_;
    std::uint16_t port_ = 0;
    std::atomic<bool> running_ = false;
};

}  // namespace devserver
