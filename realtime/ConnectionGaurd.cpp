// The watchdog of one game-server connection. See ConnectionGaurd.h.
#include "realtime/ConnectionGaurd.h"

#include <cstdio>
#include <ctime>

#include "engine/Time.h"
#include "sdk/TWLogger.h"
#include "sdk/TWSDK.h"
#include "sdk/Utility.h"

namespace mg::sdk {

namespace {

const char* kModule = "Minigames";

std::string boolText(bool value) { return value ? "True" : "False"; }

// The UTC time of day, "HH:MM:SS".
std::string longTimeText(std::int64_t utcMilliseconds) {
    // Whole seconds are kept and the milliseconds dropped, so 3661999 becomes 3661 and prints as
    // "01:01:01". gmtime_r fills the local struct, so worker threads share no static buffer here.
    std::time_t seconds = static_cast<std::time_t>(utcMilliseconds / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

// Health marks are UTC milliseconds, while sleeps and measured durations use the engine clock's
// nanoseconds. The two must not be mixed in one subtraction.
std::int64_t nowMs() { return engine::Time::UtcNowMilliseconds(); }

}  // namespace

ConnectionGaurd::ConnectionGaurd(platform::WebSocketClient& ws, std::string socketId, Hooks hooks)
    : lastHealthyMark(nowMs()), ws_(ws), socketId_(std::move(socketId)), hooks_(std::move(hooks)) {}

// The workers capture this, so each one has to be joined before the members go. The list is moved
// out first and joined without mutex_, because a worker inside workStep may still need that mutex
// to finish.
ConnectionGaurd::~ConnectionGaurd() {
    std::vector<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        if (current_) current_->Cancel();
        current_.reset();
        workers = std::move(workers_);
    }
    for (auto& worker : workers)
        if (worker.thread.joinable()) worker.thread.join();
}

// Called with mutex_ held. Joining under the lock cannot deadlock because a worker sets its
// finished flag only after run has returned, when it no longer needs the mutex.
void ConnectionGaurd::reapFinished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->finished->load()) {
            if (it->thread.joinable()) it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

// Calling this again restarts the watch instead of adding a second one: the previous token is
// cancelled before a new source and worker replace it.
void ConnectionGaurd::Gaurd() {
    {
        std::lock_guard lock(mutex_);
        if (current_) current_->Cancel();
        reapFinished();
        current_ = std::make_unique<engine::CancellationTokenSource>();
        // Shared between the worker and its list entry, so the flag stays valid when the vector
        // reallocates or the entry is moved.
        auto finished = std::make_shared<std::atomic<bool>>(false);
        // A cancelled thread may still be inside a connect or ping (each bounded); it is joined
        // later instead of blocking the caller now.
        workers_.push_back({std::thread([this, token = current_->Token(), finished] {
                                run(token);
                                finished->store(true);
                            }),
                            finished});
    }
    TWLogger::info(kModule, "twl-game-client - mgsdk - Started gaurd duty");
}

// Only requests the stop and does not wait. The thread stays in workers_ until a later Gaurd reaps
// it or the destructor joins it.
void ConnectionGaurd::UnGaurd() {
    TWLogger::info(kModule, "twl-game-client - mgsdk - Stopping gaurd duty");
    std::lock_guard lock(mutex_);
    if (current_) current_->Cancel();
    current_.reset();
}

// Returns false when the token ends the wait early; callers then give up their remaining work.
bool ConnectionGaurd::sleep(std::int64_t milliseconds, const engine::CancellationToken& token) {
    engine::Clock& clock = engine::Time::clock();
    // The deadline is fixed before the sleep is announced, so a test that moves the manual clock
    // once it sees the announcement always wakes this sleep.
    const std::int64_t deadline = clock.NowNanoseconds() + milliseconds * 1000000;
    {
        std::lock_guard lock(sleepMutex_);
        ++sleepsBegun_;
    }
    sleepChanged_.notify_all();
    return clock.SleepUntil(deadline, token);
}

std::uint64_t ConnectionGaurd::SleepsBegun() const {
    std::lock_guard lock(sleepMutex_);
    return sleepsBegun_;
}

// The count is compared under the lock, so a sleep that began before this call still satisfies it.
// Returns false if the timeout passes first.
bool ConnectionGaurd::WaitForSleeps(std::uint64_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(sleepMutex_);
    return sleepChanged_.wait_for(lock, timeout, [&] { return sleepsBegun_ >= count; });
}

// The worker loop sleeps before its first check. An exception from a step is logged and the loop
// goes on, since one escaping the thread function would terminate the process.
void ConnectionGaurd::run(engine::CancellationToken token) {
    while (!token.IsCancellationRequested()) {
        if (!sleep(DEFAULT_CHK_INTERVAL, token) || token.IsCancellationRequested()) return;
        try {
            workStep();
        } catch (const std::exception& e) {
            TWLogger::error(kModule, std::string("twl-game-client - mgsdk - ConnectionGaurd - ") + e.what());
        }
        // The simulated delay of a bad disconnect happens inside the step, on the same token.
        (void)token;
    }
}

// Any status but CONNECTED stores kUnhealthy, which makes the next step ping an open socket
// without waiting for the quiet period.
void ConnectionGaurd::markHealth(HeartBeatStatus status) {
    lastHealthyMark = status == HeartBeatStatus::CONNECTED ? nowMs() : kUnhealthy;
    if (hooks_.onHeartBeatStatusUpdate) hooks_.onHeartBeatStatusUpdate(status);
}

void ConnectionGaurd::workStep() {
    const bool connected = ws_.IsOpen();
    // Read before being overwritten, so a network change is noticed by one step only.
    const int previous = lastCheckedNetworkState.load();
    const int reachability = static_cast<int>(TW::TWSDK::platformSpecificNetworkState.load());
    lastCheckedNetworkState = reachability;

    bool alive = true;
    bool pinged = false;
    std::int32_t pingSeconds = -1;
    // Integer division sets the limit below: a mark 7999 ms old gives 7 and is not quiet, one 8000
    // ms old gives 8 and is.
    const std::int64_t mark = lastHealthyMark.load();
    const std::int64_t now = nowMs();
    // A reset mark counts as very old.
    const bool quiet = mark == kUnhealthy || (now - mark) / 1000 > 7;
    // A move between 1 and 2 counts as well, so the socket is pinged after such a switch even if
    // its mark is fresh.
    const bool networkCameUp = reachability != previous && (reachability == 1 || reachability == 2);
    if ((connected && quiet) || networkCameUp) {
        TWLogger::debug("ConnectionGuard", "Before Ping: " + longTimeText(nowMs()));
        const std::int64_t started = engine::Time::clock().NowNanoseconds();
        alive = ws_.Ping();
        if (alive) markHealth(HeartBeatStatus::CONNECTED);
        // Truncated to whole seconds: a 900 ms ping reports 0, while -1 means no ping was made.
        pingSeconds = static_cast<std::int32_t>((engine::Time::clock().NowNanoseconds() - started) / 1000000000);
        TWLogger::debug("ConnectionGuard", "After Ping: " + longTimeText(nowMs()));
        pinged = true;
    }
    // Without a ping alive is still true, so the open state alone decides. A successful ping does
    // not spare a socket that was not open when the step began.
    if (alive && connected) return;

    markHealth(HeartBeatStatus::NOT_CONNECTED);
    const std::string room = hooks_.roomId ? hooks_.roomId() : "RoomNA";
    TW::Utility::sendStats("debug", pingSeconds, "MGSocket.OnGaurdIssue", socketId_,
                           boolText(alive) + (pinged ? "[Checked]" : "[UnChecked]"), room, boolText(connected));
    TWLogger::info(kModule, "twl-game-client - mgsdk - isAlive:[" + boolText(alive) +
                                (pinged ? "[Checked]" : "[UnChecked]") + "] :: isConnected :[" + boolText(connected) +
                                "]");
    ws_.Close(platform::WebSocketClient::kAbnormalClosure);

    // The exchange makes the delay apply to one reconnect only; it is in milliseconds.
    const std::int32_t delay = delayedReconnectionSimulationTime.exchange(0);
    if (delay > 0) {
        // The token is copied under the lock and the sleep runs outside it, so UnGaurd can take
        // the mutex and cancel the wait. A cancelled wait skips the reconnect.
        engine::CancellationToken token;
        {
            std::lock_guard lock(mutex_);
            if (current_) token = current_->Token();
        }
        if (!sleep(delay, token)) return;
    }
    // After a failed attempt the mark stays unhealthy, and the next step tries again because the
    // socket is not open.
    if (tryConnect()) markHealth(HeartBeatStatus::CONNECTED);
}

bool ConnectionGaurd::tryConnect() {
    const std::string room = hooks_.roomId ? hooks_.roomId() : "RoomNA";
    // Declared outside the try so that the error report can still say whether the socket had
    // opened before the exception.
    bool connected = false;
    try {
        const std::string previousUrl = ws_.Url();
        // A fresh URL is asked for on each attempt; without the hook the old one is reused. The
        // socket gets it unredacted, as the redact hook shapes only the log text.
        const std::string url = hooks_.urlGenerate ? hooks_.urlGenerate() : previousUrl;
        ws_.SetUrl(url);
        auto redact = [&](const std::string& u) { return hooks_.redact ? hooks_.redact(u) : u; };
        TWLogger::info(kModule,
                       "twl-game-client - mgsdk - Reconn attempt : " + redact(url) + " : : " + redact(previousUrl));
        const std::int64_t started = engine::Time::clock().NowNanoseconds();
        auto status = ws_.Connect();
        // Success is judged by the socket's open state, not by the status Connect returns.
        connected = ws_.IsOpen();
        const auto elapsedMs = (engine::Time::clock().NowNanoseconds() - started) / 1000000;
        TWLogger::info(kModule, "twl-game-client - mgsdk - Connect attempt finished cleanly. IsConnected : " +
                                    boolText(connected));
        TW::Utility::sendStats("debug", static_cast<std::int32_t>(elapsedMs), "MGSocket.OnGaurdTryConnect", socketId_,
                               boolText(connected), room, "");
        (void)status;
        return connected;
    } catch (const std::exception& e) {
        TW::Utility::sendStats("debug", 1, "MGSocket.OnGaurdTryConnectError", socketId_, boolText(connected), room,
                               e.what());
        TWLogger::error(kModule, std::string("twl-game-client - mgsdk - ") + e.what());
        return false;
    }
}

// Only logs. Reconnecting is left to the next workStep, which finds the socket no longer open.
void ConnectionGaurd::OnClose(const platform::WebSocketCloseEvent& event) {
    TWLogger::error("Minigame", "twl-game-client - mgsdk - ConnectionGaurd - ws.OnClose " + std::to_string(event.code) +
                                    "::" + event.reason + " : " + event.reason + " : " + boolText(event.wasClean));
}

}  // namespace mg::sdk
