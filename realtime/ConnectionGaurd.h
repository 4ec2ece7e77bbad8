// mg::sdk::ConnectionGaurd: the watchdog of one game-server connection. One thread of its own
// sleeps DEFAULT_CHK_INTERVAL on the engine's clock (the manual clock in tests), then checks: it
// pings a connection that has been quiet for more than 7 whole seconds or whose device network has
// just come up, and when the connection is lost reports NOT_CONNECTED, closes it abnormally and
// reconnects the same WebSocket client with a freshly built URL. No back-off, no attempt limit.
// Every sign of life or failure is turned into a heartbeat status for the game.
//
// Thread safety: Gaurd/UnGaurd from any thread but the watchdog's own; markHealth from any thread
// (the status callback runs on the calling thread). lastHealthyMark and the simulated delay are
// atomics. Destroying the watchdog stops it and joins its threads.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/CancellationToken.h"
#include "platform/websocket/WebSocketClient.h"
#include "realtime/HeartBeatStatus.h"

namespace mg::sdk {

class ConnectionGaurd {
  public:
    static constexpr std::int64_t DEFAULT_CHK_INTERVAL = 2000;  // ms between checks
    static constexpr std::int64_t kUnhealthy = std::numeric_limits<std::int64_t>::min();

    struct Hooks {
        std::function<std::string()> roomId;  // current room id or "RoomNA", for statistics
        std::function<std::string()> urlGenerate;
        std::function<std::string(const std::string&)> redact;  // URL with the token values left out
        std::function<void(HeartBeatStatus)> onHeartBeatStatusUpdate;
    };

    ConnectionGaurd(platform::WebSocketClient& ws, std::string socketId, Hooks hooks);
    ~ConnectionGaurd();
    ConnectionGaurd(const ConnectionGaurd&) = delete;
    ConnectionGaurd& operator=(const ConnectionGaurd&) = delete;

    // Cancels the running check thread, if any, and starts a new one.
    void Gaurd();
    // Cancels the running check thread and forgets it.
    void UnGaurd();
    void markHealth(HeartBeatStatus status);
    // One reconnect attempt; whether the connection is open afterwards.
    bool tryConnect();
    // One check (normally run by the check thread).
    void workStep();
    void DelayReconnectionForSimulation(std::int32_t timeInMs) { delayedReconnectionSimulationTime = timeInMs; }
    // The close event's log line; the connection forwards its close events here.
    void OnClose(const platform::WebSocketCloseEvent& event);

    std::atomic<std::int64_t> lastHealthyMark;  // UTC ms, kUnhealthy for a connection not healthy
    std::atomic<std::int32_t> delayedReconnectionSimulationTime{0};
    std::atomic<int> lastCheckedNetworkState{0};

    // For tests on the manual clock: the number of sleeps the check threads have begun, and a
    // bounded wait until at least count have begun.
    std::uint64_t SleepsBegun() const;
    bool WaitForSleeps(std::uint64_t count, std::chrono::milliseconds timeout) const;

  private:
    void run(engine::CancellationToken token);
    bool sleep(std::int64_t milliseconds, const engine::CancellationToken& token);
    void reapFinished();

    platform::WebSocketClient& ws_;
    const std::string socketId_;
    Hooks hooks_;

    std::mutex mutex_;
    std::unique_ptr<engine::CancellationTokenSource> current_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::vector<Worker> workers_;

    mutable std::mutex sleepMutex_;
    mutable std::condition_variable sleepChanged_;
    std::uint64_t sleepsBegun_ = 0;
};

}  // namespace mg::sdk
