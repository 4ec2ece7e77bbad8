// The heartbeat statistic: with setting "TW_Event"/"HBRefreshRate" (seconds, default "0", read
// as a 16-bit number) above 0 a repeating timer on the engine clock counts the row ("debug", 1,
// "hb", setting "TWSDK"/"GameName", the active scene's name) on the main thread, while a
// statistics controller exists; PauseHeartBeat stops and restarts it.
// Depends on sdk/RepeatingTimer.h, sdk/StatsService.h, sdk/ConfigFile.h, sdk/TWLogger.h and
// engine/SceneManager.h.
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
