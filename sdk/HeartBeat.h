// The heartbeat statistic: with setting "TW_Event"/"HBRefreshRate" (seconds, default "0", read
// as a 16-bit number) above 0 a repeating timer writes the heartbeat row; PauseHeartBeat stops and
// restarts it. This form keeps the timer's state; the row's columns come with the analytics work.
// Depends on sdk/ConfigFile.h and sdk/TWLogger.h.
//
// Thread safety: main thread.
#pragma once

#include <cstdint>

namespace TW {

class HeartBeat {
  public:
    // Reads the period; above 0 starts the timer. A failure logs "Not able to add heartbeat Stats"
    // (module "Heartbeat") and leaves the heartbeat off.
    static void AddHeartbeatStats();
    // Stops (true) or restarts (false) the timer; nothing when the heartbeat is off.
    static void PauseHeartBeat(bool paused);

    // 0 when off.
    static std::int32_t periodSeconds();
    static bool running();
    static void Reset();
};

}  // namespace TW
