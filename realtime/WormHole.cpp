// The peer channel's recording first form. See WormHole.h.
#include "realtime/WormHole.h"

#include <charconv>
#include <utility>

#include "engine/Log.h"
#include "sdk/TWSDKServices.h"

namespace TW {

namespace {
struct State {
    std::optional<WormHoleConfig> operational;
    std::vector<std::string> journal;
};
State& TheState() {
    static State state;
    return state;
}
}  // namespace

std::optional<std::pair<std::string, std::uint16_t>> WormHole::SplitEndpoint(const std::string& endpoint) {
    const auto colon = endpoint.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == endpoint.size()) return std::nullopt;
    std::string host = endpoint.substr(0, colon);
    if (host.find(':') != std::string::npos) return std::nullopt;
    const char* first = endpoint.data() + colon + 1;
    const char* last = endpoint.data() + endpoint.size();
    unsigned port = 0;
    auto [end, error] = std::from_chars(first, last, port);
    if (error != std::errc() || end != last || port == 0 || port > 65535) return std::nullopt;
    return std::make_pair(std::move(host), static_cast<std::uint16_t>(port));
}

void WormHole::Init(const std::string& endpoint, const std::string& gameId, const std::string& playerId) {
    auto split = SplitEndpoint(endpoint);
    if (!split) {
        engine::Log::Error("twl-wormhole : endpoint is not host:port, the peer channel is not started: \"" +
                           endpoint + "\"");
        return;
    }
    State& state = TheState();
    if (state.operational) {
        engine::Log::Info("twl-wormhole : Shutting down old wormhole, to start a new one");
        state.journal.push_back("shutdown");
        state.operational.reset();
    }
    WormHoleConfig config;
    config.address = split->first;
    config.port = split->second;
    config.gameId = gameId;
    config.playerId = playerId;
    state.journal.push_back("init " + endpoint + " " + gameId + " " + playerId);
    state.operational = std::move(config);
}

void WormHole::DestroyIfExists() {
    State& state = TheState();
    if (state.operational) state.journal.push_back("shutdown");
    state.operational.reset();
    state.journal.push_back("destroy");
}

std::optional<WormHoleConfig> WormHole::current() { return TheState().operational; }

std::vector<std::string> WormHole::journal() { return TheState().journal; }

void WormHole::RegisterWithSdk() {
    PeerChannelHooks hooks;
    hooks.init = [](const std::string& endpoint, const std::string& gameId, const std::string& playerId) {
        Init(endpoint, gameId, playerId);
    };
    hooks.prepare = [] {};
    TWSDKServices::SetPeerChannel(std::move(hooks));
}

void WormHole::Reset() { TheState() = State{}; }

}  // namespace TW
