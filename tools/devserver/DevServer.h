// The stand-in server frame: an HTTP server on loopback (Boost.Beast over Asio) that tests start
// in-process on a free port and `devserver` runs as a program. Routes are registered by method and
// path; tests script one-shot replies (status, body, content type, delay, dropped connection) that
// take precedence over routes; every request is recorded with its method, target, headers and raw
// body; an in-memory store holds what routes keep. Later tools add backend routes, a WebSocket game
// server (through upgradeRoute) and a UDP rendezvous beside it.
// Thread safety: registration, scripting, the record and the store may be used from any thread;
// handlers run on the server's one I/O thread and must not block for long.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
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
#include <thread>
#include <vector>

#include "tools/devserver/Store.h"

namespace devserver {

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
    std::uint16_t port = 0;  // 0 = a free port chosen by the system; see port()
    std::size_t bodyLimit = 64 * 1024 * 1024;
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

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    // Waits until at least count requests were recorded; false when the timeout passed first.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    void clearRequests();

    Store& store() { return store_; }
    boost::asio::io_context& context() { return io_; }

  private:
    boost::asio::awaitable<void> acceptLoop();
    boost::asio::awaitable<void> serve(std::shared_ptr<boost::asio::ip::tcp::socket> socket);
    Reply replyFor(const RecordedRequest& request);
    void record(const RecordedRequest& request);

    // Everything the connection coroutines touch is declared before io_, so it outlives the
    // coroutine frames that io_ destroys when it goes.
    Options options_;
    mutable std::mutex mutex_;
    mutable std::condition_variable recorded_;
    std::map<std::pair<std::string, std::string>, Handler> routes_;  // (method, path)
    std::map<std::string, UpgradeHandler> upgrades_;
    std::map<std::string, UpgradeHandler> upgradePrefixes_;
    std::map<std::string, std::deque<Reply>> scripted_;
    std::vector<RecordedRequest> requests_;
    std::vector<std::function<void()>> stopCallbacks_;
    // Open connections, touched only on the I/O thread.
    std::map<void*, std::weak_ptr<boost::asio::ip::tcp::socket>> sockets_;
    Store store_;

    boost::asio::io_context io_;
    std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
    std::thread thread_;
    std::uint16_t port_ = 0;
    bool running_ = false;
};

}  // namespace devserver
