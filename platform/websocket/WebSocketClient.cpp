// The platform's WebSocket client (platform/websocket/WebSocketClient.h): one I/O thread per
// client; each Connect makes a fresh connection object (plain or TLS stream) on that thread, whose
// read loop raises the message and close events and whose write queue sends texts, pings and the
// close frame one at a time (Beast allows one write at a time).
#include "platform/websocket/WebSocketClient.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace platform {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// Splits a URL into its parts and runs each connection as a chain of callbacks on the client's I/O
// thread. Public methods post lambdas to that thread, so connection state needs no lock; Connect
// and Ping then block their caller on a future or a condition variable. connectFlow resolves,
// connects, does TLS and upgrades before it publishes the connection in current and starts
// startRead, while push and writeNext drain the job queue. Later failures go through
// ConnBase::end, which acts once per connection. Shutdown silences the events before the
// destructor joins the thread.
Result<WebSocketUrl> WebSocketUrl::Parse(const std::string& url) {
    WebSocketUrl out;
    std::string rest;
    if (url.rfind("ws://", 0) == 0) {
        rest = url.substr(5);
    } else if (url.rfind("wss://", 0) == 0) {
        out.secure = true;
        rest = url.substr(6);
    } else {
        return Result<WebSocketUrl>::failure("not a ws:// or wss:// URL");
    }
    // The authority ends at the first of these characters: "host?x=1" gives the authority "host"
    // and the target "?x=1", which becomes "/?x=1" below because a request target must start with
    // a slash.
    auto targetStart = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, targetStart);
    out.target = targetStart == std::string::npos ? "/" : rest.substr(targetStart);
    // A fragment is never sent in an HTTP request. "#top" leaves an empty target here, which the
    // next line turns into "/".
    if (auto hash = out.target.find('#'); hash != std::string::npos) out.target.erase(hash);
    if (out.target.empty() || out.target[0] != '/') out.target = "/" + out.target;
    if (authority.find('@') != std::string::npos) return Result<WebSocketUrl>::failure("user information in URL");
    std::string portText;
    if (!authority.empty() && authority[0] == '[') {
        auto close = authority.find(']');
        if (close == std::string::npos) return Result<WebSocketUrl>::failure("bad IPv6 host");
        out.host = authority.substr(1, close - 1);
        std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return Result<WebSocketUrl>::failure("bad host");
            portText = after.substr(1);
        }
    } else {
        // An IPv6 host without brackets is refused on this path: its further colons land in
        // portText, which must be digits, or its leading colon leaves the host empty.
        auto colon = authority.find(':');
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos) portText = authority.substr(colon + 1);
    }
    if (out.host.empty()) return Result<WebSocketUrl>::failure("no host in URL");
    // "host:" with nothing after the colon gets the scheme's default port too.
    if (portText.empty()) {
        out.port = out.secure ? 443 : 80;
    } else {
        // With at most five digits stoul sees no more than 99999 and cannot throw; the range test
        // then refuses 0 and 65536 to 99999.
        if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos)
            return Result<WebSocketUrl>::failure("bad port");
        unsigned long port = std::stoul(portText);
        if (port == 0 || port > 65535) return Result<WebSocketUrl>::failure("bad port");
        out.port = static_cast<std::uint16_t>(port);
    }
    return out;
}

namespace {

// One queued write. text is the message of a Text job or the reason of a Close job, code matters
// for Close alone, and completed may be empty.
struct Job {
    enum class Kind { Text, Ping, Close } kind = Kind::Text;
    std::string text;
    std::function<void(bool)> completed;
    std::uint16_t code = 0;
};

// Parses the text without any name lookup. The answer decides how the certificate is matched and
// whether a server name is sent in the TLS handshake.
bool isIpLiteral(const std::string& host) {
    beast::error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

}  // namespace

// State shared by the client, the posted lambdas and the connections. Callers on other threads
// touch url and the ping counters under their mutexes and the two flags as atomics; settings are
// written before the thread starts and only read afterwards.
struct WebSocketClient::Impl : std::enable_shared_from_this<Impl> {
    struct ConnBase;

    WebSocketClient* owner = nullptr;  // null once the client is going away
    WebSocketSettings settings;
    asio::io_context io;
    // Keeps io.run() from returning while no connection has work pending. Must be declared after
    // io, whose executor it takes.
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    std::thread thread;

    mutable std::mutex urlMutex;
    std::string url;

    std::atomic<bool> open{false};
    std::atomic<bool> shutDown{false};
    // An ended connection stays here until the next Connect or Shutdown, so users must also test
    // open or ended. It forms an ownership cycle with ConnBase::impl, which those two break by
    // resetting it.
    std::shared_ptr<ConnBase> current;  // I/O thread only

    std::mutex pongMutex;
    std::condition_variable pongChanged;
    // Counters rather than flags, so that a pong or drop arriving before Ping starts to wait is
    // still seen as a change from its snapshot.
    std::uint64_t pongs = 0;
    std::uint64_t drops = 0;

    bool onIoThread() const { return std::this_thread::get_id() == thread.get_id(); }

    // Like the other raise methods, runs on the I/O thread; Shutdown clears owner there, which
    // silences them without a lock.
    void raiseOpen() {
        if (owner && owner->OnOpen) owner->OnOpen();
    }
    void raiseMessage(const std::string& text) {
        if (owner && owner->OnMessage) owner->OnMessage(text);
    }
    void raiseError(const std::string& message, const std::string& exception) {
        if (owner && owner->OnError) owner->OnError(message, exception);
    }
    void raiseClose(const WebSocketCloseEvent& event) {
        if (owner && owner->OnClose) owner->OnClose(event);
    }
    void notifyPong(bool dropped) {
        {
            std::lock_guard lock(pongMutex);
            if (dropped)
                ++drops;
            else
                ++pongs;
        }
        pongChanged.notify_all();
    }

    // One connection; lives on the I/O thread.
    struct ConnBase : std::enable_shared_from_this<ConnBase> {
        std::shared_ptr<Impl> impl;
        // A TLS stream refers to its context: held here, so it outlives the stream of the subclass.
        std::shared_ptr<ssl::context> tlsContext;
        bool ended = false;  // the close event was raised (or the connection never opened)
        bool closing = false;  // our close frame is on its way; its completion reports the close
        // True while a write is outstanding; push then just queues and the write's completion
        // picks up the next job.
        bool writing = false;
        std::deque<Job> queue;

        ConnBase(std::shared_ptr<Impl> owner, std::shared_ptr<ssl::context> tls)
            : impl(std::move(owner)), tlsContext(std::move(tls)) {}
        virtual ~ConnBase() = default;
        // The stream type differs between ws and wss, so the steps that touch the stream are
        // virtual, while the queue and the ending are shared here.
        virtual void startRead() = 0;
        virtual void writeNext() = 0;
        virtual void closeSocket() = 0;

        void push(Job job) {
            if (ended) {
                if (job.completed) job.completed(false);
                return;
            }
            queue.push_back(std::move(job));
            if (!writing) writeNext();
        }
        void failQueued() {
            // Emptied before the callbacks run, so the completion of a write still in flight finds
            // no job and cannot report one a second time.
            auto jobs = std::move(queue);
            queue.clear();
            for (auto& job : jobs)
                if (job.completed) job.completed(false);
        }
        // Ends the connection once: closes the socket, fails waiting sends, raises OnClose.
        void end(const WebSocketCloseEvent& event, bool raise = true) {
            if (ended) return;
            // Set before the socket is closed: the read that the close aborts then returns
            // silently, and push refuses new jobs, so nothing refills the queue.
            ended = true;
            closeSocket();
            // A connection that was already replaced must not clear the flag of its successor.
            if (impl->current.get() == this) impl->open = false;
            // Wakes a waiting Ping at once instead of letting it run into its time limit.
            impl->notifyPong(true);
            failQueued();
            if (raise) impl->raiseClose(event);
        }
    };

    template <class WS>
    struct Conn final : ConnBase {
        WS ws;
        beast::flat_buffer buffer;

        explicit Conn(std::shared_ptr<Impl> owner) : ConnBase(std::move(owner), nullptr), ws(impl->io) {}
        Conn(std::shared_ptr<Impl> owner, std::shared_ptr<ssl::context> tls)
            : ConnBase(std::move(owner), std::move(tls)), ws(impl->io, *tlsContext) {}

        void closeSocket() override {
            beast::error_code ignored;
            // Errors are ignored because this also runs after a failed connect, when there may be
            // nothing to shut down. No close frame or TLS goodbye is sent.
            beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
            beast::get_lowest_layer(ws).socket().close(ignored);
        }

        void startRead() override {
            // The handler's copy keeps the connection alive while the read is pending, even after
            // current has been reset.
            auto self = std::static_pointer_cast<Conn>(shared_from_this());
            ws.async_read(buffer, [self](beast::error_code ec, std::size_t) {
                if (self->ended) return;
                if (ec) {
                    if (ec == websocket::error::closed) {
                        const auto& reason = self->ws.reason();
                        self->end({true, static_cast<std::uint16_t>(reason.code), std::string(reason.reason.c_str())});
                    } else if (self->closing) {
                        return;  // the close handshake's completion tells how it ended
                    } else {
                        self->end({false, kAbnormalClosure, ec.message()});
                    }
                    return;
                }
                std::string text = beast::buffers_to_string(self->buffer.data());
                // async_read appends to the buffer, so without this the next message would begin
                // with the text of this one.
                self->buffer.consume(self->buffer.size());
                self->impl->raiseMessage(text);
                // The next read starts after the handler has returned, which keeps messages in
                // order; a slow OnMessage delays the ones behind it.
                if (!self->ended) self->startRead();
            });
        }

        void writeNext() override {
            if (queue.empty() || ended) {
                writing = false;
                return;
            }
            writing = true;
            auto self = std::static_pointer_cast<Conn>(shared_from_this());
            // The job stays at the front of the queue until its write completes, because the write
            // refers to its text without copying it. Adding to the back of a deque leaves
            // references to its elements valid.
            Job& job = queue.front();
            // The trailing auto... lets one handler serve text writes, which also report a byte
            // count, and pings and closes, which do not.
            auto done = [self](beast::error_code ec, auto...) {
                if (self->queue.empty()) return;  // failed and cleared by end()
                Job finished = std::move(self->queue.front());
                self->queue.pop_front();
                if (finished.completed) finished.completed(!ec);
                if (finished.kind == Job::Kind::Close) {
                    // A reply without a code is reported with the code we sent: CloseAsync(1000)
                    // answered by an empty close frame gives 1000.
                    const auto& reason = self->ws.reason();
                    if (ec)
                        self->end({false, kAbnormalClosure, ec.message()});
                    else
                        self->end({true, reason.code ? static_cast<std::uint16_t>(reason.code) : finished.code,
                                   std::string(reason.reason.c_str())});
                    return;
                }
                if (ec && finished.kind != Job::Kind::Close) {
                    self->end({false, kAbnormalClosure, ec.message()});
                    return;
                }
                self->writeNext();
            };
            switch (job.kind) {
                case Job::Kind::Text:
                    ws.text(true);
                    ws.async_write(asio::buffer(job.text), done);
                    break;
                case Job::Kind::Ping:
                    // Completion means that the ping was written. The answer arrives through the
                    // control callback, which runs as part of a pending read.
                    ws.async_ping({}, done);
                    break;
                case Job::Kind::Close:
                    closing = true;
                    // A control frame carries at most 125 bytes and the code takes two, so a
                    // reason of 200 bytes is cut to its first 123.
                    ws.async_close(websocket::close_reason(static_cast<websocket::close_code>(job.code),
                                                           beast::string_view(job.text.data(), std::min<std::size_t>(job.text.size(), 123))),
                                   done);
                    break;
            }
        }
    };

    // The outcome of one Connect, shared by the waiting caller and connectFlow. The first settle
    // wins; a second set_value on the promise would throw.
    struct Attempt {
        std::promise<Status> promise;
        std::atomic<bool> settled{false};
        void settle(Status status) {
            if (!settled.exchange(true)) promise.set_value(std::move(status));
        }
    };

    // Builds a new context for each wss connect. Null, with error filled in, when the extra CA
    // text cannot be loaded. With useSystemTrust false and extraCaPem set, the given CA is the
    // sole trust anchor.
    std::shared_ptr<ssl::context> makeTlsContext(std::string& error) {
        auto ctx = std::make_shared<ssl::context>(ssl::context::tls_client);
        beast::error_code ec;
        ctx->set_verify_mode(ssl::verify_peer, ec);
        if (settings.useSystemTrust) ctx->set_default_verify_paths(ec);
        if (!settings.extraCaPem.empty()) {
            ctx->add_certificate_authority(asio::buffer(settings.extraCaPem), ec);
            if (ec) {
                error = "bad extra CA certificate: " + ec.message();
                return nullptr;
            }
        }
        SSL_CTX_set_min_proto_version(ctx->native_handle(), TLS1_2_VERSION);
        return ctx;
    }

    // The arguments are taken by value because the lambda that spawns the coroutine returns long
    // before it ends; its frame keeps the connection, and through it Impl, alive.
    template <class WS>
    static asio::awaitable<void> connectFlow(std::shared_ptr<Conn<WS>> conn, WebSocketUrl url,
                                             std::shared_ptr<Attempt> attempt, std::string hostHeader) {
        Impl& impl = *conn->impl;
        auto& lowest = beast::get_lowest_layer(conn->ws);
        beast::error_code ec;
        std::string stage = "resolve";
        // Sets ended directly instead of calling end(), so a connection that never opened raises
        // OnError but no OnClose. Settling last means that Connect returns after OnError has run.
        auto fail = [&](const std::string& message) {
            conn->ended = true;
            conn->closeSocket();
            impl.raiseError(message, ec ? ec.message() : message);
            attempt->settle(Status::failure(message + (ec ? ": " + ec.message() : std::string())));
        };

        // Name resolution has no timeout of its own: a timer cancels it.
        tcp::resolver resolver(impl.io);
        asio::steady_timer resolveTimer(impl.io);
        resolveTimer.expires_after(impl.settings.connectTimeout);
        bool resolveTimedOut = false;
        resolveTimer.async_wait([&resolver, &resolveTimedOut](beast::error_code timerEc) {
            if (!timerEc) {
                resolveTimedOut = true;
                resolver.cancel();
            }
        });
        auto results = co_await resolver.async_resolve(url.host, std::to_string(url.port),
                                                       asio::redirect_error(asio::use_awaitable, ec));
        resolveTimer.cancel();
        if (ec || resolveTimedOut) {
            fail(resolveTimedOut ? "name resolution timed out" : "cannot resolve " + url.host);
            co_return;
        }

        // This limit starts afresh after name resolution and spans the attempts on all resolved
        // addresses together.
        lowest.expires_after(impl.settings.connectTimeout);
        co_await lowest.async_connect(results, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            fail(ec == beast::error::timeout ? "connect timed out" : "cannot connect");
            co_return;
        }

        // The plain stream has no TLS layer, so this block must be left out at compile time for
        // it.
        if constexpr (!std::is_same_v<WS, websocket::stream<beast::tcp_stream>>) {
            SSL* native = conn->ws.next_layer().native_handle();
            X509_VERIFY_PARAM* param = SSL_get0_param(native);
            X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            // An IP address is matched against the certificate's IP entries and a name against its
            // DNS names. Must be set before the handshake, which does the check.
            int hostSet = isIpLiteral(url.host) ? X509_VERIFY_PARAM_set1_ip_asc(param, url.host.c_str())
                                                : X509_VERIFY_PARAM_set1_host(param, url.host.c_str(), 0);
            // The server name extension carries DNS names only, so it is left out for IP
            // addresses.
            if (!isIpLiteral(url.host)) SSL_set_tlsext_host_name(native, url.host.c_str());
            if (hostSet != 1) {
                fail("cannot verify host " + url.host);
                co_return;
            }
            lowest.expires_after(impl.settings.tlsTimeout);
            co_await conn->ws.next_layer().async_handshake(ssl::stream_base::client,
                                                           asio::redirect_error(asio::use_awaitable, ec));
            if (ec) {
                fail(ec == beast::error::timeout ? "TLS handshake timed out" : "TLS handshake failed");
                co_return;
            }
        }

        // The limit set for the earlier stages would otherwise still be running and cut the open
        // connection; from here the WebSocket layer does its own timing.
        lowest.expires_never();
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = impl.settings.handshakeTimeout;
        // An open connection may stay silent for any length of time; callers find a dead one with
        // Ping.
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        conn->ws.set_option(timeouts);
        conn->ws.read_message_max(impl.settings.maxMessageBytes);
        conn->ws.set_option(websocket::stream_base::decorator(
            [](websocket::request_type& req) { req.set(beast::http::field::user_agent, "brinzel"); }));
        std::weak_ptr<Impl> weakImpl = conn->impl;
        conn->ws.control_callback([weakImpl](websocket::frame_type kind, beast::string_view) {
            if (kind != websocket::frame_type::pong) return;
            if (auto strong = weakImpl.lock()) strong->notifyPong(false);
        });
        co_await conn->ws.async_handshake(hostHeader, url.target, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            fail(ec == beast::error::timeout ? "WebSocket handshake timed out" : "WebSocket handshake failed");
            co_return;
        }
        // From here on the close handshake has its own limit.
        timeouts.handshake_timeout = impl.settings.closeTimeout;
        conn->ws.set_option(timeouts);

        // Connect has already returned an error, or nobody is listening, so the finished
        // connection is dropped without any event.
        if (attempt->settled || impl.shutDown) {  // the caller gave up, or the client is going away
            conn->ended = true;
            conn->closeSocket();
            co_return;
        }
        // Published before OnOpen so that a send posted by the handler finds an open connection.
        // Reading starts after OnOpen, so no message can overtake it, and Connect is released once
        // the handler has returned.
        impl.current = conn;
        impl.open = true;
        impl.raiseOpen();
        attempt->settle(Status::success());
        if (!conn->ended) conn->startRead();
    }
};

WebSocketClient::WebSocketClient(std::string url, WebSocketSettings settings) : impl_(std::make_shared<Impl>()) {
    impl_->owner = this;
    impl_->settings = std::move(settings);
    impl_->url = std::move(url);
    // Started last, when the fields above are set. The raw pointer holds because the destructor
    // joins the thread before it lets go of impl_.
    impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

void WebSocketClient::Shutdown() {
    if (impl_->shutDown.exchange(true)) return;
    std::promise<void> done;
    auto finished = done.get_future();
    // Capturing done by reference works because this call waits below until the lambda has run.
    // The wait also lets a handler already running finish first, so calling this from a handler
    // would wait for itself.
    asio::post(impl_->io, [impl = impl_, &done] {
        impl->owner = nullptr;  // no more events
        if (impl->current) impl->current->end({false, kAbnormalClosure, ""}, false);
        impl->current.reset();
        impl->open = false;
        done.set_value();
    });
    finished.wait();
}

WebSocketClient::~WebSocketClient() {
    Shutdown();
    impl_->work.reset();
    // Makes run() return even when operations are pending, such as a name lookup still under way.
    impl_->io.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

void WebSocketClient::SetUrl(std::string url) {
    std::lock_guard lock(impl_->urlMutex);
    impl_->url = std::move(url);
}

std::string WebSocketClient::Url() const {
    std::lock_guard lock(impl_->urlMutex);
    return impl_->url;
}

bool WebSocketClient::IsOpen() const { return impl_->open.load(); }

Status WebSocketClient::Connect() {
    if (impl_->onIoThread()) return Status::failure("Connect called on the WebSocket's own thread");
    if (impl_->shutDown) return Status::failure("the WebSocket client was shut down");
    auto parsed = WebSocketUrl::Parse(Url());
    if (!parsed) {
        auto message = "bad WebSocket URL: " + parsed.error();
        asio::post(impl_->io, [impl = impl_, message] { impl->raiseError(message, message); });
        return Status::failure(message);
    }
    WebSocketUrl url = *parsed;
    auto attempt = std::make_shared<Impl::Attempt>();
    auto result = attempt->promise.get_future();
    // Parse took the brackets off an IPv6 host; the Host header needs them back, or its colons
    // would run into the port. The port is always written, as in "host:443".
    std::string hostHeader = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
    hostHeader += ":" + std::to_string(url.port);

    asio::post(impl_->io, [impl = impl_, url, attempt, hostHeader] {
        // Replacing a connection raises no OnClose, but its waiting sends complete with false and
        // a waiting Ping returns.
        if (impl->current) {
            impl->current->end({false, kAbnormalClosure, ""}, false);
            impl->current.reset();
        }
        impl->open = false;
        if (url.secure) {
            std::string error;
            auto ctx = impl->makeTlsContext(error);
            if (!ctx) {
                impl->raiseError(error, error);
                attempt->settle(Status::failure(error));
                return;
            }
            using WS = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
            auto conn = std::make_shared<Impl::Conn<WS>>(impl, std::move(ctx));
            asio::co_spawn(impl->io, Impl::connectFlow<WS>(conn, url, attempt, hostHeader), asio::detached);
        } else {
            using WS = websocket::stream<beast::tcp_stream>;
            auto conn = std::make_shared<Impl::Conn<WS>>(impl);
            asio::co_spawn(impl->io, Impl::connectFlow<WS>(conn, url, attempt, hostHeader), asio::detached);
        }
    });

    const auto& s = impl_->settings;
    // A backstop above the stage limits, for when a handler holds up the I/O thread.
    // connectTimeout counts twice because resolving and connecting each get it in full: the
    // defaults give 2 * 10 + 10 + 10 + 1 = 41 seconds.
    auto bound = s.connectTimeout * 2 + s.tlsTimeout + s.handshakeTimeout + std::chrono::seconds(1);
    if (result.wait_for(bound) != std::future_status::ready) {
        // Tells connectFlow that the caller gave up, so a handshake that finishes later is
        // discarded.
        attempt->settle(Status::failure("connect timed out"));
        return Status::failure("connect timed out");
    }
    return result.get();
}

// Snapshots both counters before posting the ping, then waits for either to move. From 4 pongs and
// 1 drop, a fifth pong gives true, while a second drop or the time limit gives false.
bool WebSocketClient::Ping() {
    if (!IsOpen() || impl_->onIoThread()) return false;
    std::uint64_t pongsBefore, dropsBefore;
    {
        std::lock_guard lock(impl_->pongMutex);
        pongsBefore = impl_->pongs;
        dropsBefore = impl_->drops;
    }
    asio::post(impl_->io, [impl = impl_] {
        if (impl->current) impl->current->push(Job{Job::Kind::Ping, "", nullptr, 0});
    });
    std::unique_lock lock(impl_->pongMutex);
    impl_->pongChanged.wait_for(lock, impl_->settings.pingTimeout,
                                [&] { return impl_->pongs != pongsBefore || impl_->drops != dropsBefore; });
    return impl_->pongs != pongsBefore;
}

void WebSocketClient::SendAsync(std::string text, std::function<void(bool)> completed) {
    asio::post(impl_->io, [impl = impl_, text = std::move(text), completed = std::move(completed)]() mutable {
        // current may still hold an ended connection, so open is tested as well.
        if (!impl->current || !impl->open) {
            if (completed) completed(false);
            return;
        }
        impl->current->push(Job{Job::Kind::Text, std::move(text), std::move(completed), 0});
    });
}

void WebSocketClient::Close(std::uint16_t code) {
    if (code != kAbnormalClosure) {
        CloseAsync(code);
        return;
    }
    asio::post(impl_->io, [impl = impl_] {
        if (impl->current) {
            // The copy keeps the connection alive until end() has returned. If it had already
            // ended, end() does nothing and no second OnClose is raised.
            auto conn = impl->current;
            conn->end({false, kAbnormalClosure, ""});
        }
        impl->open = false;
    });
}

void WebSocketClient::CloseAsync(std::uint16_t code, std::string reason) {
    asio::post(impl_->io, [impl = impl_, code, reason = std::move(reason)]() mutable {
        if (!impl->current || impl->current->ended) return;
        // Queued behind texts already waiting, so those are written before the close frame.
        impl->current->push(Job{Job::Kind::Close, std::move(reason), nullptr, code});
    });
}

}  // namespace platform
