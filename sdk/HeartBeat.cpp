// The heartbeat timer and its row. See HeartBeat.h.
#include "sdk/HeartBeat.h"

#include <charconv>
#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/SceneManager.h"
#include "platform/Singleton.h"
#include "sdk/ConfigFile.h"
#include "sdk/RepeatingTimer.h"
#include "sdk/StatsService.h"
#include "sdk/TWLogger.h"

namespace TW {

namespace {
struct State {
    std::int32_t period = 0;
    std::unique_ptr<RepeatingTimer> timer;
};
State& TheState() {
    static platform::Singleton<State> state("TW::HeartBeat");
    return state.get([] { return std::make_shared<State>(); });
}

std::string GameName() {
    try {
        return ConfigFile::getInstance().Value("TWSDK", "GameName", "");
    } catch (const std::exception&) {
        return "";
    }
}

void Tick() {
    if (!StatsServiceSlot::Get()) return;
    StatsSink::Send(StatsRow{"debug", 1, "hb", GameName(), engine::SceneManager::GetActiveSceneName(), "", "", false});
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
            State& state = TheState();
            state.period = seconds;
            state.timer = std::make_unique<RepeatingTimer>(std::chrono::milliseconds(seconds * 1000),
                                                           RepeatingTimer::Runs::OnMainThread, Tick);
            state.timer->Start();
        }
    } catch (const std::exception& error) {
        TWLogger::error("Heartbeat", std::string("Not able to add heartbeat Stats ") + error.what());
    }
}

void HeartBeat::PauseHeartBeat(bool paused) {
    State& state = TheState();
    if (!state.timer) return;
    if (paused)
        state.timer->Stop();
    else
        state.timer->Start();
}

std::int32_t HeartBeat::periodSeconds() { return TheState().period; }
bool HeartBeat::running() { return TheState().timer && TheState().timer->running(); }

void HeartBeat::Reset() {
    State& state = TheState();
    state.timer.reset();
    state.period = 0;
}

}  // namespace TW
