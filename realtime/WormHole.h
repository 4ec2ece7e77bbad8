// The peer channel ("wormhole") as the rest of the app sees it: one process-wide current instance,
// a TW::NoOpWormHole (every operation does nothing) from process start and after a destroy, a
// TW::OperationalWormHole (registry and UDP pipe, UDPPipe.h) from Init until the next Init or
// DestroyIfExists. Named channels carry JSON messages (WormHoleMessage.h) between paired players;
// their listeners run on the main thread with the message and the sender's member record.
//
//     TW::WormHole::Init("127.0.0.1:7001", "brinzel", pid);
//     TW::WormHole::GetSafe()->TuneInChannel(roomId, {otherPid}, listener);
//     if (TW::WormHole::GetSafe()->GetWorkingPaired(otherPid)) TW::WormHole::GetSafe()->Send(msg, otherPid);
//
// Callers read the current instance afresh for every call (GetSafe); a caller that needs a working
// path checks Exists() or GetWorkingPaired and otherwise uses the game server.
// Depends on sdk/TWObservable.h, sdk/TWSDKServices.h, sdk/TWLogger.h.
//
// Thread safety: the current instance is swapped under a lock and may be read from any thread.
// Init, DestroyIfExists and the channel operations are called on the main thread; statistics
// listeners run on the channel's listening thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "realtime/UDPPipe.h"
#include "realtime/WormHoleChannel.h"
#include "realtime/WormHoleConfig.h"
#include "realtime/WormHoleMember.h"
#include "realtime/WormHoleMessage.h"
#include "realtime/WormHoleRegistry.h"
#include "sdk/TWObservable.h"

namespace TW {

class WormHole {
  public:
    virtual ~WormHole() = default;

    // Replaces an operational channel (logging "twl-wormhole : Shutting down old wormhole, to start
    // a new one") with a new one for the endpoint "host:port", and starts it. An endpoint that is
    // not host:port (no ":", an empty host, a port that is not a number in 1..65535) comes from the
    // server's reply: it is logged as an error and changes nothing.
    static void Init(const std::string& endpoint, const std::string& gameId, const std::string& playerId);
    // Shuts a working channel down; in every case leaves a channel that does nothing.
    static void DestroyIfExists();
    // Whether the current instance is operational.
    static bool Exists();
    static bool Active() { return Exists(); }
    // The current instance, never null.
    static std::shared_ptr<WormHole> GetSafe();

    // The host:port split of an endpoint, or nullopt when it is not one.
    static std::optional<std::pair<std::string, std::uint16_t>> SplitEndpoint(const std::string& endpoint);
    // The operational channel's configuration, or nullopt when the channel does nothing.
    static std::optional<WormHoleConfig> current();

    // Connects Init and the class's readiness to the SDK root: call at start-up.
    static void RegisterWithSdk();
    // Destroys an operational channel and leaves a no-op one, as in a fresh process (tests).
    static void Reset();

    // Statistics listeners (TWObservable type WormHole): run, with no data, whenever the server
    // refreshes the channel's registry, on the channel's listening thread.
    void AddStatsUpdateListener(const TWListener& listener);
    void RemoveStatsUpdateListener(const TWListener& listener);
    // Replaces the registry's refresh callback (nothing when the channel does nothing).
    void SetStatsUpdateCallback(std::function<void()> onStatsUpdate);

    virtual void RequestPair(const std::string& id, const std::string& channel, bool triggerRefreshImmediatly) = 0;
    virtual void Send(const WormHoleMessage& message, const std::string& remoteId) = 0;
    virtual void TuneInChannel(const std::string& channel, const std::vector<std::string>& pairingIds,
                               WormHoleChannelListener listener) = 0;
    virtual void CloseChannel(const std::string& channel, bool triggerRefreshImmediatly) = 0;
    virtual void RequestUnPair(const std::string& id, const std::string& channel, bool removeChannelIfEmtpy) = 0;
    virtual bool IsPairingWorking(const std::string& remoteId) = 0;
    virtual std::shared_ptr<WormHoleMember> GetPaired(const std::string& remoteId) = 0;
    virtual std::shared_ptr<WormHoleMember> GetWorkingPaired(const std::string& remoteId) = 0;

    const WormHoleConfig& config() const { return config_; }
    // Null for the no-op instance.
    const std::shared_ptr<WormHoleRegistry>& wormHoleRegistry() const { return wormHoleRegistry_; }
    const std::shared_ptr<UDPPipe>& udpPipe() const { return udpPipe_; }

  protected:
    WormHole() = default;
    explicit WormHole(WormHoleConfig config) : config_(std::move(config)) {}
    WormHoleConfig config_;
    std::shared_ptr<WormHoleRegistry> wormHoleRegistry_;
    std::shared_ptr<UDPPipe> udpPipe_;
};

class OperationalWormHole final : public WormHole {
  public:
    // Its registry for the config and its pipe for the registry (not started).
    explicit OperationalWormHole(WormHoleConfig config, UDPPipe::Poster poster = {});

    void RequestPair(const std::string& id, const std::string& channel, bool triggerRefreshImmediatly) override;
    void Send(const WormHoleMessage& message, const std::string& remoteId) override;
    void TuneInChannel(const std::string& channel, const std::vector<std::string>& pairingIds,
                       WormHoleChannelListener listener) override;
    void CloseChannel(const std::string& channel, bool triggerRefreshImmediatly) override;
    void RequestUnPair(const std::string& id, const std::string& channel, bool removeChannelIfEmtpy) override;
    bool IsPairingWorking(const std::string& remoteId) override;
    std::shared_ptr<WormHoleMember> GetPaired(const std::string& remoteId) override;
    std::shared_ptr<WormHoleMember> GetWorkingPaired(const std::string& remoteId) override;
};

class NoOpWormHole final : public WormHole {
  public:
    void RequestPair(const std::string&, const std::string&, bool) override {}
    void Send(const WormHoleMessage&, const std::string&) override {}
    void TuneInChannel(const std::string&, const std::vector<std::string>&, WormHoleChannelListener) override {}
    void CloseChannel(const std::string&, bool) override {}
    void RequestUnPair(const std::string&, const std::string&, bool) override {}
    bool IsPairingWorking(const std::string&) override { return false; }
    std::shared_ptr<WormHoleMember> GetPaired(const std::string&) override { return nullptr; }
    std::shared_ptr<WormHoleMember> GetWorkingPaired(const std::string&) override { return nullptr; }
};

}  // namespace TW
