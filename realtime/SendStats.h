// Counts of how long the sends of one connection took, and the report of slow ones.
// Thread safety: pendingSends is atomic; the other counters are updated on send-completion threads
// and are statistics only (atomics as well, so reading them is defined).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace mg::sdk {

class SendStats {
  public:
    std::atomic<std::int32_t> pendingSends{0};
    std::atomic<std::int32_t> countBelow3Sec{0};
    std::atomic<std::int32_t> countBet3To6Sec{0};
    std::atomic<std::int32_t> countAbove6Sec{0};
    std::atomic<std::int32_t> errorCount{0};

    void RecordSendAttempt() { ++pendingSends; }
    // seconds: whole seconds from the start of the send to its completion.
    void RecordLatency(std::int64_t seconds, bool success, const std::string& type,
                       const std::string& roomIdIfAvailable);
};

}  // namespace mg::sdk
