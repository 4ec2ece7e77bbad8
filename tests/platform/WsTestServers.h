// Loopback servers for the WebSocket client's tests: an echo WebSocket server with knobs (stop
// reading, so pings go unanswered), a TCP listener that accepts and never answers (a half-open
// server), and a TLS terminator that forwards decrypted bytes to a plain server (wss over any
// plain stand-in), with the checked-in test certificates. Each runs one I/O thread of its own and
// stops in its destructor.
#pragma once

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace wstest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

inline std::string certFile(const std::string& name) {
    std::ifstream in(std::string(BRINZEL_SOURCE_DIR) + "/tests/platform/certs/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ServerBase {
  public:
    ServerBase() : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {}
    virtual ~ServerBase() { stop(); }
    std::uint16_t port() const { return port_; }
    void stop() {
        if (!thread_.joinable()) return;
        asio::post(io_, [this] {
            beast::error_code ignored;
            acceptor_.close(ignored);
            for (auto& weak : sockets_)
                if (auto socket = weak.lock()) socket->close(ignored);
            io_.stop();
        });
        thread_.join();
    }

  protected:
    void run() {
        port_ = acceptor_.local_endpoint().port();
        acceptNext();
        thread_ = std::thread([this] { io_.run(); });
    }
    virtual void accepted(std::shared_ptr<tcp::socket> socket) = 0;
    void track(const std::shared_ptr<tcp::socket>& socket) { sockets_.push_back(socket); }

    asio::io_context io_;
    tcp::acceptor acceptor_;

  private:
    void acceptNext() {
        auto socket = std::make_shared<tcp::socket>(io_);
        acceptor_.async_accept(*socket, [this, socket](beast::error_code ec) {
            if (ec) return;
            track(socket);
            accepted(socket);
            acceptNext();
        });
    }
    std::thread thread_;
    std::uint16_t port_ = 0;
    std::vector<std::weak_ptr<tcp::socket>> sockets_;
};

// Accepts TCP connections and never writes a byte.
class SilentServer : public ServerBase {
  public:
    SilentServer() { run(); }
    ~SilentServer() override { stop(); }

  protected:
    void accepted(std::shared_ptr<tcp::socket> socket) override { held_.push_back(socket); }
    std::vector<std::shared_ptr<tcp::socket>> held_;
};

// Echoes every text message; records what it saw at the end of each connection.
class EchoServer : public ServerBase {
  public:
    EchoServer() { run(); }
    ~EchoServer() override { stop(); }
    std::atomic<bool> stopReading{false};
    std::atomic<int> cleanCloses{0};
    std::atomic<int> abruptEnds{0};
    std::atomic<int> connections{0};
    std::string lastTarget() {
        std::lock_guard lock(mutex_);
        return lastTarget_;
    }

  protected:
    struct Conn {
        explicit Conn(tcp::socket s) : ws(std::move(s)) {}
        websocket::stream<tcp::socket> ws;
        beast::flat_buffer buffer;
        std::string out;
    };
    void accepted(std::shared_ptr<tcp::socket> socket) override {
        auto conn = std::make_shared<Conn>(std::move(*socket));
        auto request = std::make_shared<beast::http::request<beast::http::string_body>>();
        auto buffer = std::make_shared<beast::flat_buffer>();
        beast::http::async_read(conn->ws.next_layer(), *buffer, *request,
                                [this, conn, request, buffer](beast::error_code ec, std::size_t) {
                                    if (ec) return;
                                    {
                                        std::lock_guard lock(mutex_);
                                        lastTarget_ = std::string(request->target());
                                    }
                                    conn->ws.async_accept(*request, [this, conn](beast::error_code ec2) {
                                        if (ec2) return;
                                        ++connections;
                                        read(conn);
                                    });
                                });
        conns_.push_back(conn);
    }
    void read(std::shared_ptr<Conn> conn) {
        if (stopReading) return;
        conn->ws.async_read(conn->buffer, [this, conn](beast::error_code ec, std::size_t) {
            if (ec) {
                if (ec == websocket::error::closed)
                    ++cleanCloses;
                else
                    ++abruptEnds;
                return;
            }
            conn->out = beast::buffers_to_string(conn->buffer.data());
            conn->buffer.consume(conn->buffer.size());
            conn->ws.text(true);
            conn->ws.async_write(asio::buffer(conn->out), [this, conn](beast::error_code ec2, std::size_t) {
                if (!ec2) read(conn);
            });
        });
    }
    std::mutex mutex_;
    std::string lastTarget_;
    std::vector<std::shared_ptr<Conn>> conns_;
};

// Terminates TLS with the named certificate and forwards the bytes to a plain server on loopback.
class TlsProxy : public ServerBase {
  public:
    TlsProxy(std::uint16_t backendPort, const std::string& certName = "server")
        : tls_(asio::ssl::context::tls_server), backendPort_(backendPort) {
        const std::string cert = certFile(certName + ".pem");
        const std::string key = certFile(certName + ".key");
        tls_.use_certificate_chain(asio::buffer(cert));
        tls_.use_private_key(asio::buffer(key), asio::ssl::context::pem);
        run();
    }
    ~TlsProxy() override { stop(); }
    std::atomic<int> handshakesFailed{0};

  protected:
    struct Pipe {
        Pipe(tcp::socket s, asio::ssl::context& ctx, asio::io_context& io) : front(std::move(s), ctx), back(io) {}
        asio::ssl::stream<tcp::socket> front;
        tcp::socket back;
        std::array<char, 16384> up{}, down{};
    };
    void accepted(std::shared_ptr<tcp::socket> socket) override {
        auto pipe = std::make_shared<Pipe>(std::move(*socket), tls_, io_);
        pipes_.push_back(pipe);
        pipe->front.async_handshake(asio::ssl::stream_base::server, [this, pipe](beast::error_code ec) {
            if (ec) {
                ++handshakesFailed;
                return;
            }
            pipe->back.async_connect({asio::ip::make_address("127.0.0.1"), backendPort_}, [this, pipe](beast::error_code ec2) {
                if (ec2) return;
                pumpUp(pipe);
                pumpDown(pipe);
            });
        });
    }
    void pumpUp(std::shared_ptr<Pipe> pipe) {
        pipe->front.async_read_some(asio::buffer(pipe->up), [this, pipe](beast::error_code ec, std::size_t n) {
            if (ec) {
                beast::error_code ignored;
                pipe->back.close(ignored);
                return;
            }
            asio::async_write(pipe->back, asio::buffer(pipe->up.data(), n), [this, pipe](beast::error_code ec2, std::size_t) {
                if (!ec2) pumpUp(pipe);
            });
        });
    }
    void pumpDown(std::shared_ptr<Pipe> pipe) {
        pipe->back.async_read_some(asio::buffer(pipe->down), [this, pipe](beast::error_code ec, std::size_t n) {
            if (ec) {
                beast::error_code ignored;
                pipe->front.lowest_layer().close(ignored);
                return;
            }
            asio::async_write(pipe->front, asio::buffer(pipe->down.data(), n), [this, pipe](beast::error_code ec2, std::size_t) {
                if (!ec2) pumpDown(pipe);
            });
        });
    }
    asio::ssl::context tls_;
    std::uint16_t backendPort_;
    std::vector<std::shared_ptr<Pipe>> pipes_;
};

}  // namespace wstest
