// The heartbeat row and its counters. See HeartBeatStat.h.
#include "services/HeartBeatStat.h"

#include <mutex>
#include <stdexcept>

#include "engine/Time.h"
#include "sdk/TWLogger.h"
#include "services/StatsController.h"

namespace TW {

namespace {
struct Counters {
    std::mutex mutex;
    std::int32_t openSeq = 0;
    std::int32_t counterSeq = 0;
    std::int32_t openTotal = 0;
    std::int32_t counterTotal = 0;
};
Counters& TheCounters() {
    static Counters counters;
    return counters;
}
}  // namespace

// Two "counter" calls with n = 3 and then n = 5 give sequence 1 with total 3, then sequence 2 with
// total 8.
std::string HeartBeatStat::GenerateHeartBeatStat(std::int32_t n, const std::string& kind) {
    std::int32_t seq = 0;
    std::int32_t total = 0;
    {
        // The lock covers just the counters. It is released before the controller's getters below
        // take their own lock.
        Counters& c = TheCounters();
        std::lock_guard lock(c.mutex);
        if (kind == "counter") {
            seq = ++c.counterSeq;
            total = c.counterTotal += n;
        } else {
            seq = ++c.openSeq;
            total = c.openTotal += n;
        }
    }
    // The two commas after Foreground form the empty field, and the division drops the
    // milliseconds.
    std::string row = "heartbeat," + std::to_string(seq) + "," + kind + "," + std::to_string(total) + "," +
                      std::to_string(n) + ",Foreground,," + std::to_string(engine::Time::UtcNowMilliseconds() / 1000);
    try {
        auto stats = StatsController::GetInstance();
        // Thrown to share the fallback below with any failure of the getters. The counters raised
        // above stay raised.
        if (!stats) throw std::runtime_error("Stats controller not available for the heartbeat row");
        row += "," + stats->GetCountry() + "," + stats->GetCity() + "," + stats->GetIsp() + "," +
               stats->GetClientVersion() + "," + stats->GetSessoinId();
    } catch (const std::exception& error) {
        TWLogger::sendCrashException(error);
        TWLogger::error("Stats", error.what());
        // The five values above are joined completely before they are appended, so a throw leaves
        // the row untouched and these five placeholders keep the field count right.
        row += ",'','','','',''";
    }
    return row;
}

std::int32_t HeartBeatStat::heartBeatOpenSeqNo() {
    std::lock_guard lock(TheCounters().mutex);
    return TheCounters().openSeq;
}
std::int32_t HeartBeatStat::heartBeatCounterSeqNo() {
    std::lock_guard lock(TheCounters().mutex);
    return TheCounters().counterSeq;
}
std::int32_t HeartBeatStat::totalSessionOpenStatCount() {
    std::lock_guard lock(TheCounters().mutex);
    return TheCounters().openTotal;
}
std::int32_t HeartBeatStat::totalSessionCounterStatCount() {
    std::lock_guard lock(TheCounters().mutex);
    return TheCounters().counterTotal;
}

void HeartBeatStat::Reset() {
    Counters& c = TheCounters();
    std::lock_guard lock(c.mutex);
    // One lock for the four, so a row being generated sees them before or after the reset.
    c.openSeq = c.counterSeq = c.openTotal = c.counterTotal = 0;
}

}  // namespace TW
