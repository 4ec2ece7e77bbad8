// Shared pieces of the peer channel's tests: a test engine on the manual clock, a peer socket on
// loopback that keeps what it receives, and bounded waits that run main-thread frames without
// moving the clock.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/testing/TestEngine.h"
#include "platform/udp/UdpSocket.h"
#include "realtime/WormHole.h"
#include "sdk/TWLogger.h"
#include "sdk/TWObservable.h"
#include "sdk/TWSDK.h"

namespace whtest {

using namespace std::chrono_literals;
inline constexpr auto kBound = 5s;

// A UDP socket on 127.0.0.1 whose datagrams a thread of its own collects.
class Peer {
  public:
    Peer() {
        if (auto bound = socket_.Bind("127.0.0.1", 0); !bound) throw std::runtime_error(bound.error());
        port_ = *socket_.LocalPort();
        thread_ = std::thread([this] {
            for (;;) {
                auto datagram = socket_.Receive();
                if (!datagram) return;
                std::lock_guard lock(mutex_);
                received_.push_back(datagram->data);
            }
        });
    }
    ~Peer() {
        socket_.Close();
        thread_.join();
    }
    std::uint16_t port() const { return port_; }
    platform::UdpEndpoint endpoint() const { return {"127.0.0.1", port_}; }
    void send(const std::string& text, std::uint16_t to) { ASSERT_TRUE(socket_.SendTo(text, "127.0.0.1", to)); }
    std::vector<std::string> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::size_t countStartingWith(const std::string& prefix) const {
        std::size_t n = 0;
        for (const auto& text : received()) n += text.rfind(prefix, 0) == 0;
        return n;
    }

  private:
    platform::UdpSocket socket_;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
    std::thread thread_;
};

class NoGameBridge : public TW::ITWSDKBridge {
  public:
    std::int32_t GetGamesPlayed() const override { return 0; }
    std::int32_t GetGamesWon() const override { return 0; }
};

class WormHoleTestBase : public ::testing::Test {
  protected:
    WormHoleTestBase() {
        TWLogger::Reset();
        TWLogger::Init(0);
        TW::WormHole::Reset();
        TW::TWObservable::Instance().Reset();
    }
    ~WormHoleTestBase() override {
        TW::WormHole::Reset();
        TW::TWObservable::Instance().Reset();
        TWLogger::Reset();
    }

    // Runs frames of zero length (the manual clock stands still) until pred holds, within kBound.
    bool Until(const std::function<bool()>& pred) {
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine_.StepWith(0.0);
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    engine::testing::TestEngine engine_{[] {
        engine::testing::TestEngineOptions options;
        options.logToStderr = false;
        return options;
    }()};
};

}  // namespace whtest
