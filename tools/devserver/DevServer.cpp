// The stand-in HTTP server frame (tools/devserver/DevServer.h): one I/O thread running an accept
// loop and one coroutine per connection.
#include "tools/devserver/DevServer.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <stdexcept>

namespace devserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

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

}  // namespace

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
    for (const auto& h : headers)
        if (equalsIgnoreCase(h.name, name)) return h.value;
    return std::nullopt;
}

Reply Reply::json(const nlohmann::json& value, int status) {
    Reply r;
    r.status = status;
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

std::uint16_t DevServer::start() {
    if (running_) return port_;
    try {
        tcp::endpoint endpoint(asio::ip::make_address(options_.host), options_.port);
        acceptor_ = std::make_unique<tcp::acceptor>(io_);
        acceptor_->open(endpoint.protocol());
        acceptor_->set_option(asio::socket_base::reuse_address(true));
        acceptor_->bind(endpoint);
        acceptor_->listen();
        port_ = acceptor_->local_endpoint().port();
    } catch (const std::exception& e) {
        acceptor_.reset();
        throw std::runtime_error("devserver cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
                                 ": " + e.what());
    }
    running_ = true;
    asio::co_spawn(io_, acceptLoop(), asio::detached);
    thread_ = std::thread([this] { io_.run(); });
    return port_;
}

void DevServer::stop() {
    if (!running_) return;
    running_ = false;
    asio::post(io_, [this] {
        beast::error_code ignored;
        acceptor_->close(ignored);
        for (auto& [key, weak] : sockets_)
            if (auto socket = weak.lock()) {
                socket->shutdown(tcp::socket::shutdown_both, ignored);
                socket->close(ignored);
            }
        std::vector<std::function<void()>> callbacks;
        {
            std::lock_guard lock(mutex_);
            callbacks = stopCallbacks_;
        }
        for (auto& callback : callbacks) callback();
        io_.stop();
    });
    if (thread_.joinable()) thread_.join();
}

std::string DevServer::baseUrl() const { return "http://" + options_.host + ":" + std::to_string(port_); }

void DevServer::route(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[{method, path}] = std::move(handler);
}

void DevServer::jsonRoute(const std::string& path, JsonHandler handler) {
    route("POST", path, [handler = std::move(handler)](const RecordedRequest& request) {
        nlohmann::json body;
        if (!request.body.empty()) {
            body = nlohmann::json::parse(request.body, nullptr, false);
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

void DevServer::script(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    scripted_[path].push_back(std::move(reply));
}

std::vector<RecordedRequest> DevServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t DevServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

bool DevServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return recorded_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void DevServer::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void DevServer::record(const RecordedRequest& request) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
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
        auto socket = std::make_shared<tcp::socket>(io_);
        beast::error_code ec;
        co_await acceptor_->async_accept(*socket, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            if (!acceptor_->is_open()) co_return;
            continue;
        }
        sockets_[socket.get()] = socket;
        asio::co_spawn(io_, serve(socket), asio::detached);
    }
}

asio::awaitable<void> DevServer::serve(std::shared_ptr<tcp::socket> socket) {
    struct Forget {
        DevServer* server;
        void* key;
        ~Forget() { server->sockets_.erase(key); }
    } forget{this, socket.get()};

    beast::flat_buffer buffer;
    for (;;) {
        http::request_parser<http::string_body> parser;
        parser.body_limit(options_.bodyLimit);
        parser.header_limit(64 * 1024);
        beast::error_code ec;
        co_await http::async_read(*socket, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
        if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::operation_aborted ||
            ec == asio::error::connection_reset || !socket->is_open())
            co_return;
        if (ec) {
            http::response<http::string_body> bad{http::status::bad_request, 11};
            bad.set(http::field::content_type, "text/plain");
            bad.body() = "bad request: " + ec.message();
            bad.keep_alive(false);
            bad.prepare_payload();
            co_await http::async_write(*socket, bad, asio::redirect_error(asio::use_awaitable, ec));
            co_return;
        }
        auto request = parser.release();
        RecordedRequest recorded = recordOf(request);

        if (beast::websocket::is_upgrade(request)) {
            UpgradeHandler upgrade;
            {
                std::lock_guard lock(mutex_);
                auto it = upgrades_.find(recorded.path);
                if (it != upgrades_.end()) upgrade = it->second;
                if (!upgrade) {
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
                upgrade(std::move(*socket), std::move(request), std::move(buffer));
                co_return;
            }
        }

        Reply reply = replyFor(recorded);
        // Recorded before the reply goes out, so a client that has its answer finds the request here.
        record(recorded);
        if (reply.delay.count() > 0) {
            asio::steady_timer timer(io_);
            timer.expires_after(reply.delay);
            co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            if (!socket->is_open()) co_return;
        }
        if (reply.dropConnection) {
            socket->shutdown(tcp::socket::shutdown_both, ec);
            socket->close(ec);
            co_return;
        }
        http::response<http::string_body> response;
        response.version(request.version());
        response.result(static_cast<unsigned>(reply.status));
        response.set(http::field::server, "brinzel-devserver");
        response.set(http::field::content_type, reply.contentType);
        for (const auto& h : reply.headers) response.set(h.name, h.value);
        response.body() = std::move(reply.body);
        response.keep_alive(request.keep_alive());
        response.prepare_payload();
        co_await http::async_write(*socket, response, asio::redirect_error(asio::use_awaitable, ec));
        if (ec || !response.keep_alive()) {
            socket->shutdown(tcp::socket::shutdown_send, ec);
            co_return;
        }
    }
}

}  // namespace devserver
