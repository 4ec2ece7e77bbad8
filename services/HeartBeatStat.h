// The heartbeat row that closes every counter upload, and the session's counters behind it. Its
// thirteen fields line up with a counter row: "heartbeat", sequence number, kind, session total,
// n, "Foreground", an empty field, epoch seconds, then the controller's country, city, isp,
// client version and session id as stored. Depends on services/StatsController.h and
// engine/Time.h.
//
// Thread safety: any thread; a row's sequence number and total are raised together.
#pragma once

#include <cstdint>
#include <string>

namespace TW {

class HeartBeatStat {
  public:
    // Raises the counters of the kind ("counter", anything else counts as open) by one row of n
    // and returns the row with the new values. Without a controller the last five fields are
    // "''" each (the failure goes to the log and the crash reporter).
    static std::string GenerateHeartBeatStat(std::int32_t n, const std::string& kind);

    static std::int32_t heartBeatOpenSeqNo();
    static std::int32_t heartBeatCounterSeqNo();
    static std::int32_t totalSessionOpenStatCount();
    static std::int32_t totalSessionCounterStatCount();
    // All four back to 0, as in a fresh process.
    static void Reset();
};

}  // namespace TW
