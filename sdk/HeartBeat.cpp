// The heartbeat timer's state. See HeartBeat.h.
#include "sdk/HeartBeat.h"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <string>

#include "sdk/ConfigFile.h"
#include "sdk/TWLogger.h"

namespace TW {

namespace {
std::int32_t period = 0;
bool isRunning = false;
}  // namespace

void HeartBeat::AddHeartbeatStats() {
    try {
        std::string text = ConfigFile::getInstance().Value("TW_Event", "HBRefreshRate", "0");
        std::int16_t seconds = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (error != std::errc() || end != text.data() + text.size())
            throw std::invalid_argument("HBRefreshRate is not a 16-bit number: \"" + text + "\"");
        if (seconds > 0) {
            period = seconds;
            isRunning = true;
        }
    } catch (const std::exception& error) {
        TWLogger::error("Heartbeat", std::string("Not able to add heartbeat Stats ") + error.what());
    }
}

void HeartBeat::PauseHeartBeat(bool paused) {
    if (period <= 0) return;
    isRunning = !paused;
}

std::int32_t HeartBeat::periodSeconds() { return period; }
bool HeartBeat::running() { return isRunning; }

void HeartBeat::Reset() {
    period = 0;
    isRunning = false;
}

}  // namespace TW
