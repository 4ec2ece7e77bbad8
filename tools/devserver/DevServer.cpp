// The stand-in HTTP server frame (tools/devserver/DevServer.h): one I/O thread running an accept
// loop and one coroutine per connection.
#include "tools/devserver/DevServer.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <array>
#include <stdexcept>

#include "platform/json/JsonRecord.h"

namespace devserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Listens on a TCP port and answers HTTP requests from one I/O thread, where an accept coroutine
// starts a serving coroutine per connection. A request is read under size and time limits, then
// goes to an upgrade handler, takes the next scripted reply for its path, or runs the registered
// route; it is recorded before the answer is sent. Routes, scripts, upgrades and records are
// shared with callers' threads under one mutex, which is released before a handler runs. The
// socket table belongs to the coroutines and the posted shutdown, so it has no lock.
bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The type is lower-cased first, so "Multipart/Form-Data; boundary=X" matches; rfind from position
// 0 is a prefix test.
bool isMultipart(const RecordedRequest& request) {
    std::string type = request.header("Content-Type").value_or("");
    for (auto& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return type.rfind("multipart/", 0) == 0;
}

// These errors leave nobody to answer or mean a deadline has passed, so serve() ends quietly on
// them instead of sending a 400.
bool closedByPeerOrUs(const beast::error_code& ec) {
    return ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::operation_aborted ||
           ec == asio::error::connection_reset || ec == beast::error::timeout;
}

// "/a?x=1" splits into path "/a" and query "x=1"; without a "?" the whole target is the path. The
// body is copied, not moved, because serve() may still hand the request to an upgrade handler.
RecordedRequest recordOf(const http::request<http::string_body>& req) {
    RecordedRequest r;
    r.method = std::string(req.method_string());
    r.target = std::string(req.target());
    auto q = r.target.find('?');
    r.path = r.target.substr(0, q);
    if (q != std::string::npos) r.query = r.target.substr(q + 1);
    for (const auto& field : req) r.headers.push_back({std::string(field.name_string()), std::string(field.value())});
    r.body = req.body();
    r.chunked = req.chunked();
    return r;
}

// Answers a request that cannot be served and closes the connection. The peer may still be
// sending: what it sends is read and dropped for a bounded time first, since closing with unread
// data resets the connection and the peer might never see the answer.
asio::awaitable<void> refuse(beast::tcp_stream& stream, const Options& options, http::status status,
                             std::string text) {
    http::response<http::string_body> bad{status, 11};
    bad.set(http::field::server, "brinzel-devserver");
    bad.set(http::field::content_type, "text/plain; charset=utf-8");
    bad.body() = std::move(text);
    bad.keep_alive(false);
    bad.prepare_payload();
    beast::error_code ec;
    stream.expires_after(options.writeTimeout);
    co_await http::async_write(stream, bad, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    // Only the sending half is closed: the peer sees the end of the answer while the loop below
    // can still read.
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    // This deadline is set once for the whole drain, not per read, so a peer that keeps sending is
    // cut off after a second at most.
    stream.expires_after(std::min<std::chrono::milliseconds>(options.bodyTimeout, std::chrono::seconds(1)));
    std::array<char, 16 * 1024> sink;
    while (!ec) co_await stream.async_read_some(asio::buffer(sink), asio::redirect_error(asio::use_awaitable, ec));
}

}  // namespace

// The depth is checked before parsing. Text that is too deep and text that is not JSON both come
// back as a discarded value, so callers test is_discarded() instead of catching an exception.
nlohmann::json parseJson(std::string_view text, std::size_t depthLimit) {
    if (platform::json::nestedDeeperThan(text, depthLimit)) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
}

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
    for (const auto& h : headers)
        if (equalsIgnoreCase(h.name, name)) return h.value;
    return std::nullopt;
}

Reply Reply::json(const nlohmann::json& value, int status) {
    Reply r;
    r.status = status;
    // The replace handler turns invalid UTF-8 in a string into the replacement character; the
    // default handler would throw.
    r.body = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return r;
}

Reply Reply::text(std::string body, int status) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = "text/plain; charset=utf-8";
    return r;
}

DevServer::DevServer(Options options) : options_(std::move(options)) {}

DevServer::~DevServer() { stop(); }

// Binding and listening happen on the caller's thread, so a client may connect as soon as this
// returns. When already running it just returns the current port.
std::uint16_t DevServer::start() {
    if (running_) return port_;
    try {
        tcp::endpoint endpoint(asio::ip::make_address(options_.host), options_.port);
        // The rendezvous answers on UDP at the same port number, so a port the system chooses must
        // have its UDP twin free too: another process's UDP socket on that number is a retry, not
        // a rendezvous that cannot bind.
        for (int attempt = 0;; ++attempt) {
            acceptor_ = std::make_unique<tcp::acceptor>(io_);
            acceptor_->open(endpoint.protocol());
            acceptor_->set_option(asio::socket_base::reuse_address(true));
            acceptor_->bind(endpoint);
            acceptor_->listen();
            port_ = acceptor_->local_endpoint().port();
            // A fixed port is taken without a probe. With port 0 the endpoint still says 0, so
            // each pass gets a new choice from the system; the pass with attempt 50, the 51st,
            // keeps its port unprobed so that the loop ends.
            if (options_.port != 0 || attempt >= 50) break;
            // The probe closes at the end of its scope, which leaves the UDP port free again for
            // the rendezvous.
            asio::ip::udp::socket probe(io_);
            beast::error_code taken;
            probe.open(endpoint.address().is_v4() ? asio::ip::udp::v4() : asio::ip::udp::v6(), taken);
            if (!taken) probe.bind({endpoint.address(), port_}, taken);
            if (!taken) break;
            acceptor_->close(taken);
        }
    } catch (const std::exception& e) {
        acceptor_.reset();
        throw std::runtime_error("devserver cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
                                 ": " + e.what());
    }
    running_ = true;
    // Queued before the thread starts, since io_.run() returns at once when it finds no work.
    asio::co_spawn(io_, acceptLoop(), asio::detached);
    thread_ = std::thread([this] { io_.run(); });
    return port_;
}

// Call this from a thread other than the I/O thread, because it joins that thread. A repeated call
// does nothing.
void DevServer::stop() {
    if (!running_) return;
    running_ = false;
    // The acceptor and the streams are used on the I/O thread without a lock, so they are closed
    // there too.
    asio::post(io_, [this] {
        beast::error_code ignored;
        acceptor_->close(ignored);
        for (auto& [key, weak] : sockets_)
            if (auto stream = weak.lock()) {
                stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
                stream->socket().close(ignored);
            }
        // The callbacks are copied and run unlocked, so they may call methods that take the mutex.
        // Connections given to an upgrade handler have left the socket table and are not closed
        // above; a callback is the place to end them.
        std::vector<std::function<void()>> callbacks;
        {
            std::lock_guard lock(mutex_);
            callbacks = stopCallbacks_;
        }
        for (auto& callback : callbacks) callback();
        // Makes run() return even with operations pending, so the join does not wait out a long
        // reply delay.
        io_.stop();
    });
    if (thread_.joinable()) thread_.join();
}

std::string DevServer::baseUrl() const { return "http://" + options_.host + ":" + std::to_string(port_); }

// Registering the same method and path again replaces the handler. The method "*" serves any
// method that has no handler of its own on that path.
void DevServer::route(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[{method, path}] = std::move(handler);
}

void DevServer::jsonRoute(const std::string& path, JsonHandler handler) {
    route("POST", path, [handler = std::move(handler)](const RecordedRequest& request) {
        nlohmann::json body;
        // An empty body is not an error: the handler then gets a null value.
        if (!request.body.empty()) {
            body = parseJson(request.body);
            if (body.is_discarded()) return Reply::json({{"error", "request body is not JSON"}}, 400);
        }
        return Reply::json(handler(body, request));
    });
}

void DevServer::upgradeRoute(const std::string& path, UpgradeHandler handler) {
    std::lock_guard lock(mutex_);
    upgrades_[path] = std::move(handler);
}

void DevServer::upgradePrefixRoute(const std::string& prefix, UpgradeHandler handler) {
    std::lock_guard lock(mutex_);
    upgradePrefixes_[prefix] = std::move(handler);
}

void DevServer::onStop(std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    stopCallbacks_.push_back(std::move(callback));
}

// Replies queue up per path and are used once each, in order, ahead of any route and whatever the
// request's method.
void DevServer::script(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    scripted_[path].push_back(std::move(reply));
}

std::vector<RecordedRequest> DevServer::requests() const {
    std::lock_guard lock(mutex_);
    return {requests_.begin(), requests_.end()};
}

// Counts requests since the last clearRequests(), including those already dropped from the kept
// list, so it can exceed the size of requests().
std::size_t DevServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requestTotal_;
}

// Returns at once when the total is already reached, and false when the time runs out first.
bool DevServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return recorded_.wait_for(lock, timeout, [&] { return requestTotal_ >= count; });
}

void DevServer::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    requestTotal_ = 0;
}

void DevServer::record(RecordedRequest request) {
    if (request.body.size() > options_.recordBodyLimit) {
        request.body.resize(options_.recordBodyLimit);
        request.body.shrink_to_fit();
        request.bodyCut = true;
    }
    {
        std::lock_guard lock(mutex_);
        ++requestTotal_;
        if (options_.recordLimit == 0) return;
        while (requests_.size() >= options_.recordLimit) requests_.pop_front();
        // The loop above has made room: with a recordLimit of 3, the fourth request pushes out the
        // first.
        requests_.push_back(std::move(request));
    }
    recorded_.notify_all();
}

Reply DevServer::replyFor(const RecordedRequest& request) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        auto scripted = scripted_.find(request.path);
        if (scripted != scripted_.end() && !scripted->second.empty()) {
            Reply reply = std::move(scripted->second.front());
            scripted->second.pop_front();
            return reply;
        }
        auto it = routes_.find({request.method, request.path});
        if (it == routes_.end()) it = routes_.find({"*", request.path});
        // The handler is copied so that it runs without the lock: it may call the server's own
        // methods, and replacing the route meanwhile cannot destroy it.
        if (it != routes_.end()) handler = it->second;
    }
    if (!handler) return Reply::json({{"error", "no route for " + request.method + " " + request.path}}, 404);
    try {
        return handler(request);
    } catch (const std::exception& e) {
        return Reply::json({{"error", std::string("route failed: ") + e.what()}}, 500);
    }
}

asio::awaitable<void> DevServer::acceptLoop() {
    for (;;) {
        tcp::socket socket(io_);
        beast::error_code ec;
        co_await acceptor_->async_accept(socket, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            // A closed acceptor means stop() has run; after any other error the loop accepts
            // again.
            if (!acceptor_->is_open()) co_return;
            continue;
        }
        auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
        // The table holds a weak pointer, so the serving coroutine alone decides how long the
        // stream lives.
        sockets_[stream.get()] = stream;
        asio::co_spawn(io_, serve(stream), asio::detached);
    }
}

asio::awaitable<void> DevServer::serve(std::shared_ptr<beast::tcp_stream> stream) {
    // Removes the table entry on every way out of the coroutine. It goes before the stream
    // parameter does, so the address used as key cannot yet belong to a new stream.
    struct Forget {
        DevServer* server;
        void* key;
        ~Forget() { server->sockets_.erase(key); }
    } forget{this, stream.get()};
    auto redirect = [](beast::error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); };

    // Kept across requests, because one read may also bring the start of the next request. Those
    // bytes are then parsed on the next pass, which skips the idle wait.
    beast::flat_buffer buffer;
    for (;;) {
        // A parser handles a single message, so each request needs a new one.
        http::request_parser<http::string_body> parser;
        parser.body_limit(options_.bodyLimit);
        // The parser takes a 32-bit limit; a larger option is clamped instead of wrapping round to
        // a small number.
        parser.header_limit(static_cast<std::uint32_t>(std::min<std::size_t>(options_.headerLimit, UINT32_MAX)));
        beast::error_code ec;
        // Idle until a request's first byte arrives; the header's limit counts from there and the
        // body's from the header's end, so a peer sending a byte now and then is still cut off.
        if (buffer.size() == 0) {
            stream->expires_after(options_.idleTimeout);
            std::size_t n = co_await stream->async_read_some(buffer.prepare(16 * 1024), redirect(ec));
            buffer.commit(n);
            if (ec || !stream->socket().is_open()) co_return;
        }
        stream->expires_after(options_.headerTimeout);
        co_await http::async_read_header(*stream, buffer, parser, redirect(ec));
        // A request without a body is complete after its header, and no body read is started for
        // it.
        if (!ec && !parser.is_done()) {
            stream->expires_after(options_.bodyTimeout);
            co_await http::async_read(*stream, buffer, parser, redirect(ec));
        }
        if (closedByPeerOrUs(ec) || !stream->socket().is_open()) co_return;
        if (ec == http::error::body_limit) {
            co_await refuse(*stream, options_, http::status::payload_too_large,
                            "request body larger than " + std::to_string(options_.bodyLimit) + " bytes");
            co_return;
        }
        if (ec == http::error::header_limit) {
            co_await refuse(*stream, options_, http::status::request_header_fields_too_large, "request header too large");
            co_return;
        }
        if (ec) {
            co_await refuse(*stream, options_, http::status::bad_request, "bad request: " + ec.message());
            co_return;
        }
        auto request = parser.release();
        RecordedRequest recorded = recordOf(request);

        // An upgrade request whose path has no handler falls through and is answered like any
        // other request.
        if (beast::websocket::is_upgrade(request)) {
            UpgradeHandler upgrade;
            {
                std::lock_guard lock(mutex_);
                auto it = upgrades_.find(recorded.path);
                if (it != upgrades_.end()) upgrade = it->second;
                if (!upgrade) {
                    // An exact path wins over prefixes, and among these the longest wins: "/a/b/c"
                    // takes "/a/b" over "/a". The added slash keeps "/ab" from matching "/a", and
                    // ">=" lets an empty prefix match.
                    std::size_t longest = 0;
                    for (const auto& [prefix, handler] : upgradePrefixes_) {
                        const bool below = recorded.path == prefix || recorded.path.rfind(prefix + "/", 0) == 0;
                        if (below && prefix.size() >= longest) {
                            longest = prefix.size();
                            upgrade = handler;
                        }
                    }
                }
            }
            if (upgrade) {
                record(recorded);
                // The stream's deadline is lifted because the handler takes over the socket. The
                // buffer goes along, as it may already hold bytes the peer sent after the upgrade
                // request.
                stream->expires_never();
                upgrade(stream->release_socket(), std::move(request), std::move(buffer));
                co_return;
            }
        }

        // Refused before any route, so no route ever holds a tree that copying or printing
        // would recurse through too deeply. Form parts are parsed by the routes with parseJson.
        Reply reply = !isMultipart(recorded) && platform::json::nestedDeeperThan(recorded.body, kJsonDepthLimit)
                          ? Reply::json({{"error", "request body nested deeper than " +
                                                       std::to_string(kJsonDepthLimit)}},
                                        400)
                          : replyFor(recorded);
        // Recorded before the reply goes out, so a client that has its answer finds the request here.
        record(std::move(recorded));
        // The wait suspends only this coroutine, so other connections are still served. The socket
        // may be closed by stop() meanwhile, hence the check afterwards.
        if (reply.delay.count() > 0) {
            asio::steady_timer timer(io_);
            timer.expires_after(reply.delay);
            co_await timer.async_wait(redirect(ec));
            if (!stream->socket().is_open()) co_return;
        }
        // The client sees its connection close without an answer, though the request has been
        // recorded.
        if (reply.dropConnection) {
            stream->socket().shutdown(tcp::socket::shutdown_both, ec);
            stream->socket().close(ec);
            co_return;
        }
        http::response<http::string_body> response;
        response.version(request.version());
        response.result(static_cast<unsigned>(reply.status));
        response.set(http::field::server, "brinzel-devserver");
        response.set(http::field::content_type, reply.contentType);
        // Set after the defaults, so a reply's own headers can override Server and Content-Type;
        // of a repeated name the last value stays.
        for (const auto& h : reply.headers) response.set(h.name, h.value);
        response.body() = std::move(reply.body);
        response.keep_alive(request.keep_alive());
        // Needs the final body, since it derives Content-Length from it.
        response.prepare_payload();
        stream->expires_after(options_.writeTimeout);
        co_await http::async_write(*stream, response, redirect(ec));
        // Without keep-alive the connection ends here; otherwise the loop reads the next request
        // on it.
        if (ec || !response.keep_alive()) {
            stream->socket().shutdown(tcp::socket::shutdown_send, ec);
            co_return;
        }
    }
}

}  // namespace devserver
