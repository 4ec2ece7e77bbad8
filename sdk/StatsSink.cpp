// The relay between the SDK core and the statistics controller. See StatsSink.h.
#include "sdk/StatsSink.h"

#include <deque>
#include <mutex>

#include "platform/Singleton.h"
#include "sdk/TWLogger.h"

namespace TW {

namespace {

struct Relay {
    std::mutex mutex;
    std::shared_ptr<StatsSink> sink;
    std::deque<StatsRow> waiting;
    std::size_t dropped = 0;
};

Relay& TheRelay() {
    static platform::Singleton<Relay> relay("TW::StatsSink");
    return relay.get([] { return std::make_shared<Relay>(); });
}

}  // namespace

void StatsSink::Connect(std::shared_ptr<StatsSink> sink) {
    auto& relay = TheRelay();
    std::lock_guard lock(relay.mutex);
    relay.sink = std::move(sink);
    if (!relay.sink) return;
    // Under the lock, so a row sent meanwhile cannot overtake the waiting ones.
    while (!relay.waiting.empty()) {
        relay.sink->AcceptRow(relay.waiting.front());
        relay.waiting.pop_front();
    }
}

void StatsSink::Disconnect(const StatsSink* sink) {
    auto& relay = TheRelay();
    std::lock_guard lock(relay.mutex);
    if (relay.sink.get() == sink) relay.sink.reset();
}

void StatsSink::Send(StatsRow row) {
    auto& relay = TheRelay();
    std::lock_guard lock(relay.mutex);
    if (relay.sink) {
        relay.sink->AcceptRow(row);
        return;
    }
    if (relay.waiting.size() >= kMaxWaitingRows) {
        relay.waiting.pop_front();
        // Once per process: the rows go on being pushed out silently after it.
        if (++relay.dropped == 1)
            TWLogger::warn("Stats", "No statistics controller yet: " + std::to_string(kMaxWaitingRows) +
                                        " rows wait, the oldest are dropped");
    }
    relay.waiting.push_back(std::move(row));
}

std::string StatsSink::SessionId() {
    auto& relay = TheRelay();
    std::lock_guard lock(relay.mutex);
    return relay.sink ? relay.sink->CurrentSessionId() : std::string();
}

std::string StatsSink::Pid() {
    auto& relay = TheRelay();
    std::lock_guard lock(relay.mutex);
    return relay.sink ? relay.sink->CurrentPid() : std::string();
}

std::vector<StatsRow> StatsSink::WaitingRows() {
    auto& relay = TheRelay();
    std::lock_guard lock(relay.mutex);
    return {relay.waiting.begin(), relay.waiting.end()};
}

std::size_t StatsSink::DroppedRows() {
    auto& relay = TheRelay();
    std::lock_guard lock(relay.mutex);
    return relay.dropped;
}

}  // namespace TW
