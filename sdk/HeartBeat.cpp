// The heartbeat timer's state. See HeartBeat.h.
#include "sdk/HeartBeat.h"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/Singleton.h"
#include "sdk/ConfigFile.h"
#include "sdk/TWLogger.h"

namespace TW {

namespace {
struct State {
    std::int32_t period = 0;
    bool running = false;
};
State& TheState() {
    static platform::Singleton<State> state("TW::HeartBeat");
    return state.get([] { return std::make_shared<State>(); });
}
}  // namespace

void HeartBeat::AddHeartbeatStats() {
    try {
        std::string text = ConfigFile::getInstance().Value("TW_Event", "HBRefreshRate", "0");
        std::int16_t seconds = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (error != std::errc() || end != text.data() + text.size())
            throw std::invalid_argument("HBRefreshRate is not a 16-bit number: \"" + text + "\"");
        if (seconds > 0) {
            TheState().period = seconds;
            TheState().running = true;
        }
    } catch (const std::exception& error) {
        TWLogger::error("Heartbeat", std::string("Not able to add heartbeat Stats ") + error.what());
    }
}

void HeartBeat::PauseHeartBeat(bool paused) {
    if (TheState().period <= 0) return;
    TheState().running = !paused;
}

std::int32_t HeartBeat::periodSeconds() { return TheState().period; }
bool HeartBeat::running() { return TheState().running; }

void HeartBeat::Reset() { TheState() = State{}; }

}  // namespace TW
