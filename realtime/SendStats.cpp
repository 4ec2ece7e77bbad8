// Send statistics of one connection. See SendStats.h.
#include "realtime/SendStats.h"

#include "sdk/Utility.h"

namespace mg::sdk {

// Completes one RecordSendAttempt: it lowers the pending count, sorts the send by duration and
// reports slow ones. Durations are whole seconds, so 2 falls in the lowest group, 3 to 6 in the
// middle and 7 in the highest.
void SendStats::RecordLatency(std::int64_t seconds, bool success, const std::string& type,
                              const std::string& roomIdIfAvailable) {
    --pendingSends;
    if (seconds <= 2)
        ++countBelow3Sec;
    else if (seconds > 6)
        ++countAbove6Sec;
    else
        ++countBet3To6Sec;
    if (!success) ++errorCount;
    // The report starts inside the middle group: a send of 3 seconds is only counted, one of 4 is
    // also reported.
    if (seconds >= 4) {
        const std::string family = std::to_string(pendingSends.load()) + ":" + std::to_string(errorCount.load()) + ":" +
                                   std::to_string(countBelow3Sec.load()) + ":" + std::to_string(countBet3To6Sec.load()) +
                                   ":" + std::to_string(countAbove6Sec.load());
        TW::Utility::sendStats("debug", static_cast<std::int32_t>(seconds), "MGSocket.SendMsg.Delayed", roomIdIfAvailable,
                               type, family, "");
    }
}

}  // namespace mg::sdk
