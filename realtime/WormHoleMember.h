// TW::WormHoleMember and TW::WormHoleMemberAddr: a device of the peer channel as the rendezvous
// server describes it in one JA line ("<ignored>|<pid>|<type:ip:port,...>|<ms since its last JN>"),
// with the measurements of each of its addresses: the latest ping-to-pong times, the pings sent and
// pongs received, the time of the last pong. An address works while pongs keep coming (the last at
// most 10 s ago) and fewer than 3 pings are unanswered; it can vouch for its quality when it works
// with at least 2 latencies of integer mean at most 4200 ms; the member prefers the lowest mean of
// those, the earlier address on a tie.
//
// Times: lastPongTime is on the engine clock's monotonic time (milliseconds), latencies are
// differences of its UTC milliseconds, so tests drive both with the manual clock.
// Thread safety: a member is shared between the channel's threads and the game; its addresses are
// guarded by the member's own lock, and the accessors hand out copies.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace TW {

class WormHoleMemberAddr {
  public:
    static constexpr std::size_t kMaxLatencies = 10;
    static constexpr std::int64_t kPongFreshMs = 10000;
    static constexpr std::int64_t kMaxUnanswered = 3;
    static constexpr std::int64_t kCertifiableMeanMs = 4200;
    static constexpr std::int64_t kNoLatencyMean = 10000;

    WormHoleMemberAddr() = default;
    WormHoleMemberAddr(std::string type, std::string ip, std::int32_t port)
        : type(std::move(type)), ip(std::move(ip)), port(port) {}

    std::string type;
    std::string ip;
    std::int32_t port = 0;
    std::deque<std::int64_t> latencies;
    std::int64_t pingsSent = 0;
    std::int64_t pongsRecived = 0;
    std::optional<std::int64_t> lastPongTime;  // engine monotonic milliseconds

    // type + ":" + ip + ":" + port
    std::string key() const;
    // At the engine clock's present, or at nowMs (engine monotonic milliseconds).
    bool isWorking() const;
    bool isWorking(std::int64_t nowMs) const;
    bool canCertifyQuality(std::int64_t nowMs) const;
    // Integer mean of the latencies (toward zero); kNoLatencyMean without any.
    std::int64_t meanLatency() const;
    // One more pong: the counters start again at 1 and 1 once more than 10 pongs were counted.
    void RecordPong(std::int64_t latencyMs, std::int64_t nowMs);
    // "type:ip:port:pingsSent:pongsRecived:lastLatency" (-1 without latencies), for the debug view.
    std::string ToString() const;
};

class WormHoleMember {
  public:
    // A member from its JA line; fails on a line without its four fields, a blank id, an address that
    // is not type:ip:port with a decimal port, or a time that is not a decimal number.
    static platform::Result<std::shared_ptr<WormHoleMember>> Parse(const std::string& line);

    const std::string& ID() const { return id_; }
    std::int64_t timeSinceLastJNMsg() const { return timeSinceLastJNMsg_; }
    const std::string& lastMsg() const { return lastMsg_; }

    // Copies of the addresses, in the order of the JA line.
    std::vector<WormHoleMemberAddr> addrs() const;
    std::optional<WormHoleMemberAddr> addr(const std::string& key) const;
    // Whether ip:port is one of the member's addresses (the sender checks).
    bool HasAddress(const std::string& ip, std::int32_t port) const;

    // The preferred address while it works; otherwise clears it and yields none.
    std::optional<WormHoleMemberAddr> GetPreferredAddr();
    // As last chosen, without checking it still works.
    std::optional<WormHoleMemberAddr> preferedAddr() const;
    bool isAnyWorking() const;

    // A pong on the address with that key, then the preference chosen again; false without such key.
    bool RecordPong(const std::string& key, std::int64_t latencyMs, std::int64_t nowMs);
    // A ping sent to the address with that key.
    void RecordPing(const std::string& key);
    // Chooses the preferred address among those that can vouch for their quality at nowMs.
    void RecomputePreferredAddr(std::int64_t nowMs);

    // The engine clock's monotonic time in milliseconds, which lastPongTime is measured on.
    static std::int64_t NowMs();

  private:
    WormHoleMember() = default;
    std::string id_;
    std::int64_t timeSinceLastJNMsg_ = 0;
    std::string lastMsg_;
    mutable std::mutex mutex_;
    std::vector<WormHoleMemberAddr> addrs_;
    std::optional<std::size_t> preferred_;  // index into addrs_
};

}  // namespace TW
