// TW::WormHoleRegistry: what one open peer channel knows: this device and the members it is paired
// with as the rendezvous server last described them (the JA lines), and the open channels with
// their pairing requests and listeners. A JA replaces the paired members; a member whose line did
// not change keeps its record and measurements, one whose line changed is replaced.
//
// A JA that names one member twice keeps the first line (logged): a member map cannot hold two.
//
// Thread safety: every operation may be called from any thread (the channel's threads and the main
// thread share the registry); the state is guarded by one lock that is never held while a callback
// runs. Members are shared records with their own lock (WormHoleMember.h).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/Result.h"
#include "realtime/WormHoleChannel.h"
#include "realtime/WormHoleConfig.h"
#include "realtime/WormHoleMember.h"

namespace TW {

class WormHoleRegistry {
  public:
    using Members = std::map<std::string, std::shared_ptr<WormHoleMember>>;
    using Channels = std::map<std::string, WormHoleChannel>;

    explicit WormHoleRegistry(WormHoleConfig config) : config_(std::move(config)) {}

    const WormHoleConfig& config() const { return config_; }
    // This device as the last JA described it; null before the first.
    std::shared_ptr<WormHoleMember> me() const;

    std::shared_ptr<WormHoleMember> GetPairedMember(const std::string& memberId) const;
    bool IsPaired(const std::string& memberId) const;
    Members pairedMembers() const;

    std::optional<WormHoleChannel> GetChannel(const std::string& channelId) const;
    // Creates the channel or replaces its listener (its pairing requests stay).
    void AddOrUpdateChannel(const std::string& channelId, WormHoleChannelListener listener);
    // Ignored for a blank name.
    void RemoveChannel(const std::string& channelId);
    // Adds a pairing request to an existing channel; false when there is no such channel.
    bool AddPairingRequest(const std::string& channelId, const std::string& memberId);
    // Removes a pairing request; the requests left, or nullopt when there is no such channel.
    std::optional<std::size_t> RemovePairingRequest(const std::string& channelId, const std::string& memberId);
    Channels channels() const;
    // The union of every channel's pairing requests.
    std::set<std::string> AllPairingRequests() const;

    // Handles one JA text. Yields whether a member was added or replaced (the caller then pings),
    // or the parse failure (nothing changed).
    platform::Result<bool> HandleJA(const std::string& text);
    std::string lastJAMsg() const;

    // The refresh callback, run after every JA handled (changed or not).
    void SetStatsUpdateCallback(std::function<void()> onStatsUpdate);
    void RunStatsUpdate() const;

  private:
    const WormHoleConfig config_;
    mutable std::mutex mutex_;
    std::shared_ptr<WormHoleMember> me_;
    Members pairedMembers_;
    Channels channels_;
    std::string lastJAMsg_;
    std::function<void()> onStatsUpdate_;
};

}  // namespace TW
