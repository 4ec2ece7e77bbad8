// A player's raw WebSocket connection to the stand-in game server for tests: frames are sent as
// they are written, so tests can forge what a client library would never send.
#pragma once

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace gstest {

using namespace std::chrono_literals;
inline constexpr auto kBound = 10s;

// A player's own WebSocket connection, reading on a thread of its own; the newest frames are kept.
class Client {
  public:
    Client(std::uint16_t port, const std::string& target) : ws_(io_) {
        ws_.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port});
        ws_.handshake("127.0.0.1", target);
        read();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~Client() {
        boost::asio::post(io_, [this] {
            boost::beast::error_code ignored;
            ws_.next_layer().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
            ws_.next_layer().close(ignored);
        });
        thread_.join();
    }

    void sendText(const std::string& text) { sendTexts({text}); }
    // One frame per text, in order.
    void sendTexts(const std::vector<std::string>& texts) {
        std::promise<void> done;
        boost::asio::post(io_, [&] {
            boost::beast::error_code ignored;
            ws_.text(true);
            for (const auto& text : texts) ws_.write(boost::asio::buffer(text), ignored);
            done.set_value();
        });
        done.get_future().wait();
    }
    void send(const nlohmann::json& frame) { sendText(frame.dump()); }

    // The first kept frame of that type (and matching, when given) to arrive, waiting at most bound.
    std::optional<nlohmann::json> await(const std::string& type,
                                        const std::function<bool(const nlohmann::json&)>& match = nullptr,
                                        std::chrono::milliseconds bound = kBound) {
        std::unique_lock lock(mutex_);
        std::optional<nlohmann::json> found;
        changed_.wait_for(lock, bound, [&] {
            for (const auto& frame : frames_)
                if (frame.value("type", "") == type && (!match || match(frame))) {
                    found = frame;
                    return true;
                }
            return false;
        });
        return found;
    }
    // The close code once the server closed the connection, waiting at most kBound.
    std::optional<int> closeCode() {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, kBound, [&] { return ended_; })) return std::nullopt;
        return closeCode_;
    }
    std::size_t received() const {
        std::lock_guard lock(mutex_);
        return total_;
    }

  private:
    void read() {
        ws_.async_read(buffer_, [this](boost::beast::error_code ec, std::size_t) {
            std::lock_guard lock(mutex_);
            if (ec) {
                ended_ = true;
                closeCode_ = ws_.reason().code;
                changed_.notify_all();
                return;
            }
            nlohmann::json frame =
                nlohmann::json::parse(boost::beast::buffers_to_string(buffer_.data()), nullptr, false);
            buffer_.consume(buffer_.size());
            ++total_;
            if (frames_.size() >= 1000) frames_.pop_front();
            frames_.push_back(std::move(frame));
            changed_.notify_all();
            read();
        });
    }

    boost::asio::io_context io_;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
    boost::beast::flat_buffer buffer_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<nlohmann::json> frames_;
    std::size_t total_ = 0;
    bool ended_ = false;
    int closeCode_ = 0;
};

}  // namespace gstest
