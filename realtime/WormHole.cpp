// The peer channel's facade and its current instance. See WormHole.h.
#include "realtime/WormHole.h"

#include <charconv>
#include <mutex>
#include <utility>

#include "engine/Log.h"
#include "platform/Singleton.h"
#include "sdk/TWLogger.h"
#include "sdk/TWSDKServices.h"

namespace TW {

namespace {

constexpr const char* kModule = "WormHole";

// The process-wide slot for the current channel. It starts with a no-op instance and the swaps in
// this file put in a newly made one, so a reader can call through the pointer without a null test.
struct State {
    std::mutex mutex;
    std::shared_ptr<WormHole> current = std::make_shared<NoOpWormHole>();
};
State& TheState() {
    static platform::Singleton<State> state("TW::WormHole");
    return state.get([] { return std::make_shared<State>(); });
}

// Hands the previous instance back to the caller, so if that was its last owner its destructor
// runs after the lock is released.
std::shared_ptr<WormHole> Exchange(std::shared_ptr<WormHole> next) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    std::swap(state.current, next);
    return next;
}

// Goes by the dynamic type; a null pointer casts to null and so counts as not operational.
bool IsOperational(const std::shared_ptr<WormHole>& instance) {
    return dynamic_cast<const OperationalWormHole*>(instance.get()) != nullptr;
}

// Shuts the instance's pipe down (threads stopped, socket closed) after a no-op one took its place.
void Destroy(const std::shared_ptr<WormHole>& instance) {
    // The swap comes first so that GetSafe returns the no-op while the pipe shuts down. It drops
    // the slot's reference, so the caller must hold its own shared_ptr to the instance, as Init
    // and DestroyIfExists do.
    Exchange(std::make_shared<NoOpWormHole>());
    if (instance->udpPipe()) instance->udpPipe()->ShutdownAndDiscard();
    TWLogger::info(kModule, "twl-wormhole : WormHole DESTROYED for " + instance->config().playerId);
}

}  // namespace

std::optional<std::pair<std::string, std::uint16_t>> WormHole::SplitEndpoint(const std::string& endpoint) {
    const auto colon = endpoint.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == endpoint.size()) return std::nullopt;
    std::string host = endpoint.substr(0, colon);
    // A second colon means a bare IPv6 address or a malformed text: "::1:7001" leaves host "::1"
    // and is refused.
    if (host.find(':') != std::string::npos) return std::nullopt;
    const char* first = endpoint.data() + colon + 1;
    const char* last = endpoint.data() + endpoint.size();
    // Wider than 16 bits so that 65536 is seen as too large instead of wrapping to 0.
    unsigned port = 0;
    auto [end, error] = std::from_chars(first, last, port);
    // Requiring the parse to end at the last character refuses trailing text: "70x1" stops at the
    // x. A sign or a leading space fails to parse.
    if (error != std::errc() || end != last || port == 0 || port > 65535) return std::nullopt;
    return std::make_pair(std::move(host), static_cast<std::uint16_t>(port));
}

void WormHole::Init(const std::string& endpoint, const std::string& gameId, const std::string& playerId) {
    // Checked before the old channel is touched, so a bad endpoint leaves a running one in place.
    auto split = SplitEndpoint(endpoint);
    if (!split) {
        engine::Log::Error("twl-wormhole : endpoint is not host:port, the peer channel is not started: \"" +
                           endpoint + "\"");
        return;
    }
    if (auto old = GetSafe(); IsOperational(old)) {
        TWLogger::info(kModule, "twl-wormhole : Shutting down old wormhole, to start a new one");
        Destroy(old);
    }
    WormHoleConfig config;
    config.address = split->first;
    config.port = split->second;
    config.gameId = gameId;
    config.playerId = playerId;
    auto instance = std::make_shared<OperationalWormHole>(std::move(config));
    // Published before Start, so a caller can already get this instance from GetSafe while its
    // threads are being started.
    Exchange(instance);
    instance->udpPipe()->Start();
    TWLogger::info(kModule, "twl-wormhole : WormHole created for " + playerId);
    // Captures nothing, so the registry holding this callback doesn't keep the channel alive
    // through it. Listeners are reached through the shared TWObservable.
    instance->SetStatsUpdateCallback([] { TWObservable::Instance().ExecuteListener(std::any(), TWObservableType::WormHole); });
}

void WormHole::DestroyIfExists() {
    auto instance = GetSafe();
    if (IsOperational(instance))
        Destroy(instance);
    else
        Exchange(std::make_shared<NoOpWormHole>());
}

bool WormHole::Exists() { return IsOperational(GetSafe()); }

std::shared_ptr<WormHole> WormHole::GetSafe() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return state.current;
}

std::optional<WormHoleConfig> WormHole::current() {
    auto instance = GetSafe();
    if (!IsOperational(instance)) return std::nullopt;
    // Returns a copy, which stays valid after the channel is replaced.
    return instance->config();
}

// Only installs the hooks; a channel starts when the init hook is run.
void WormHole::RegisterWithSdk() {
    PeerChannelHooks hooks;
    hooks.init = [](const std::string& endpoint, const std::string& gameId, const std::string& playerId) {
        Init(endpoint, gameId, playerId);
    };
    hooks.prepare = [] {};
    TWSDKServices::SetPeerChannel(std::move(hooks));
}

void WormHole::Reset() {
    // Takes the old instance in the same locked step that replaces it, then shuts down exactly
    // that one. A no-op has no pipe and is just released.
    auto old = Exchange(std::make_shared<NoOpWormHole>());
    if (old && old->udpPipe()) old->udpPipe()->ShutdownAndDiscard();
}

// Registers with the process-wide observable, not with this instance, so a listener added on a
// no-op or an earlier channel also hears later ones.
void WormHole::AddStatsUpdateListener(const TWListener& listener) {
    TWObservable::Instance().RegisterListener(listener, TWObservableType::WormHole);
}

void WormHole::RemoveStatsUpdateListener(const TWListener& listener) {
    TWObservable::Instance().UnregisterListener(listener, TWObservableType::WormHole);
}

void WormHole::SetStatsUpdateCallback(std::function<void()> onStatsUpdate) {
    if (wormHoleRegistry_) wormHoleRegistry_->SetStatsUpdateCallback(std::move(onStatsUpdate));
}

// ---- the operational instance ----

OperationalWormHole::OperationalWormHole(WormHoleConfig config, UDPPipe::Poster poster) : WormHole(std::move(config)) {
    // Reads config_ because the parameter has been moved from. The registry must exist before the
    // pipe, which shares it.
    wormHoleRegistry_ = std::make_shared<WormHoleRegistry>(config_);
    udpPipe_ = std::make_shared<UDPPipe>(wormHoleRegistry_, std::move(poster));
}

// The channel must already be tuned in: otherwise the request is logged and no registration is
// sent.
void OperationalWormHole::RequestPair(const std::string& id, const std::string& channel, bool triggerRefreshImmediatly) {
    if (!wormHoleRegistry_->AddPairingRequest(channel, id)) {
        TWLogger::error(kModule, "Pairing request failed, no chnanel created yet " + channel);
        return;
    }
    if (triggerRefreshImmediatly) udpPipe_->RefreshRegisteration();
}

void OperationalWormHole::Send(const WormHoleMessage& message, const std::string& remoteId) {
    udpPipe_->sendMessageTo(message, remoteId);
}

void OperationalWormHole::TuneInChannel(const std::string& channel, const std::vector<std::string>& pairingIds,
                                        WormHoleChannelListener listener) {
    // The channel comes first because a pairing request for an unknown channel is refused. The
    // requests skip their own refresh, so three ids cost one registration, not three; an empty
    // list still sends one.
    wormHoleRegistry_->AddOrUpdateChannel(channel, std::move(listener));
    for (const auto& id : pairingIds) RequestPair(id, channel, false);
    udpPipe_->RefreshRegisteration();
}

void OperationalWormHole::CloseChannel(const std::string& channel, bool triggerRefreshImmediatly) {
    wormHoleRegistry_->RemoveChannel(channel);
    if (triggerRefreshImmediatly) udpPipe_->RefreshRegisteration();
}

void OperationalWormHole::RequestUnPair(const std::string& id, const std::string& channel, bool removeChannelIfEmtpy) {
    // An empty result is different from 0: only a reported count of zero closes the channel.
    // CloseChannel is told not to refresh, since the single registration below covers both
    // changes.
    auto left = wormHoleRegistry_->RemovePairingRequest(channel, id);
    if (left && *left == 0 && removeChannelIfEmtpy) CloseChannel(channel, false);
    udpPipe_->RefreshRegisteration();
}

bool OperationalWormHole::IsPairingWorking(const std::string& remoteId) {
    auto member = wormHoleRegistry_->GetPairedMember(remoteId);
    return member && member->isAnyWorking();
}

std::shared_ptr<WormHoleMember> OperationalWormHole::GetPaired(const std::string& remoteId) {
    return wormHoleRegistry_->GetPairedMember(remoteId);
}

// Null both for a player who isn't paired and for a paired one with no working address; GetPaired
// tells the two apart.
std::shared_ptr<WormHoleMember> OperationalWormHole::GetWorkingPaired(const std::string& remoteId) {
    auto member = wormHoleRegistry_->GetPairedMember(remoteId);
    return member && member->isAnyWorking() ? member : nullptr;
}

}  // namespace TW
