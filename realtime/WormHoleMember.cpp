// Peer members and their addresses' measurements. See WormHoleMember.h.
#include "realtime/WormHoleMember.h"

#include <charconv>
#include <numeric>

#include "engine/Time.h"

namespace TW {

namespace {

// Builds a peer member from one text line of the rendezvous server and ranks its addresses by
// measured round trips. Parse fills the address list once; afterwards pings and pongs change
// counters and latencies in place, so the index kept in preferred_ stays valid. A recorded pong
// leads to a new choice of preferred address, while a ping does not. State shared between threads
// is read and written under the member's lock, and readers receive copies.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// The whole text must be one number: "12x" fails because parsing stops before the end, and a
// leading space or plus sign fails too. A value too large for N is reported as an error, not
// wrapped.
template <class N>
std::optional<N> Decimal(const std::string& text) {
    N value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string WormHoleMemberAddr::key() const { return type + ":" + ip + ":" + std::to_string(port); }

bool WormHoleMemberAddr::isWorking() const { return isWorking(WormHoleMember::NowMs()); }

bool WormHoleMemberAddr::isWorking(std::int64_t nowMs) const {
    // The pong count is tested first, and lastPongTime before it is dereferenced. A pong exactly
    // 10000 ms old still counts. With 3 pongs, 5 pings sent leave 2 unanswered and pass; 6 leave 3
    // and fail.
    return pongsRecived >= 1 && lastPongTime && nowMs - *lastPongTime <= kPongFreshMs &&
           pingsSent - pongsRecived < kMaxUnanswered;
}

bool WormHoleMemberAddr::canCertifyQuality(std::int64_t nowMs) const {
    return isWorking(nowMs) && latencies.size() >= 2 && meanLatency() <= kCertifiableMeanMs;
}

std::int64_t WormHoleMemberAddr::meanLatency() const {
    if (latencies.empty()) return kNoLatencyMean;
    const std::int64_t sum = std::accumulate(latencies.begin(), latencies.end(), std::int64_t{0});
    // The cast keeps the division signed; dividing by the unsigned size would turn a negative sum
    // into a huge number. Latencies 100 and 201 give 150.
    return sum / static_cast<std::int64_t>(latencies.size());
}

void WormHoleMemberAddr::RecordPong(std::int64_t latencyMs, std::int64_t nowMs) {
    // Restarting both counters forgets old lost pings: with 12 sent and 10 answered, the next pong
    // makes 11, and both become 1, so nothing is unanswered. The latencies are kept.
    if (++pongsRecived > 10) {
        pingsSent = 1;
        pongsRecived = 1;
    }
    latencies.push_back(latencyMs);
    if (latencies.size() > kMaxLatencies) latencies.pop_front();
    lastPongTime = nowMs;
}

std::string WormHoleMemberAddr::ToString() const {
    return key() + ":" + std::to_string(pingsSent) + ":" + std::to_string(pongsRecived) + ":" +
           std::to_string(latencies.empty() ? -1 : latencies.back());
}

std::int64_t WormHoleMember::NowMs() { return engine::Time::clock().NowNanoseconds() / 1000000; }

platform::Result<std::shared_ptr<WormHoleMember>> WormHoleMember::Parse(const std::string& line) {
    using R = platform::Result<std::shared_ptr<WormHoleMember>>;
    const auto fields = Split(line, '|');
    // Fields beyond the fourth are ignored, and fields[0] is not read.
    if (fields.size() < 4) return R::failure("a member line needs four fields: \"" + line + "\"");
    std::shared_ptr<WormHoleMember> member(new WormHoleMember());
    member->id_ = fields[1];
    if (member->id_.empty()) return R::failure("a member line without a player id: \"" + line + "\"");
    auto since = Decimal<std::int64_t>(fields[3]);
    if (!since) return R::failure("the time since the last registration is not a number: \"" + fields[3] + "\"");
    member->timeSinceLastJNMsg_ = *since;
    member->lastMsg_ = line;
    // Splitting an empty text yields one empty part, which would fail as an address. The test lets
    // a member without addresses parse.
    if (!fields[2].empty()) {
        for (const auto& text : Split(fields[2], ',')) {
            const auto parts = Split(text, ':');
            // A text with more than two colons, such as an IPv6 address, has too many parts and
            // fails the whole line. Ports -1 and 70000 parse as numbers and are then refused by
            // the range check.
            std::optional<std::int32_t> port = parts.size() == 3 ? Decimal<std::int32_t>(parts[2]) : std::nullopt;
            if (!port || *port < 0 || *port > 65535)
                return R::failure("an address is not type:ip:port: \"" + text + "\"");
            WormHoleMemberAddr address(parts[0], parts[1], *port);
            bool repeated = false;
            // Keeps keys unique within a member, so a ping or pong is counted on exactly one
            // address.
            for (const auto& known : member->addrs_) repeated = repeated || known.key() == address.key();
            if (!repeated) member->addrs_.push_back(std::move(address));
        }
    }
    return member;
}

std::vector<WormHoleMemberAddr> WormHoleMember::addrs() const {
    std::lock_guard lock(mutex_);
    return addrs_;
}

std::optional<WormHoleMemberAddr> WormHoleMember::addr(const std::string& key) const {
    std::lock_guard lock(mutex_);
    for (const auto& address : addrs_)
        if (address.key() == key) return address;
    return std::nullopt;
}

bool WormHoleMember::HasAddress(const std::string& ip, std::int32_t port) const {
    std::lock_guard lock(mutex_);
    for (const auto& address : addrs_)
        if (address.ip == ip && address.port == port) return true;
    return false;
}

std::optional<WormHoleMemberAddr> WormHoleMember::GetPreferredAddr() {
    const std::int64_t now = NowMs();
    std::lock_guard lock(mutex_);
    if (!preferred_) return std::nullopt;
    if (!addrs_[*preferred_].isWorking(now)) {
        // The cleared choice stays empty until RecomputePreferredAddr runs again, even if another
        // address works meanwhile.
        preferred_.reset();
        return std::nullopt;
    }
    return addrs_[*preferred_];
}

std::optional<WormHoleMemberAddr> WormHoleMember::preferedAddr() const {
    std::lock_guard lock(mutex_);
    if (!preferred_) return std::nullopt;
    return addrs_[*preferred_];
}

bool WormHoleMember::isAnyWorking() const {
    const std::int64_t now = NowMs();
    std::lock_guard lock(mutex_);
    for (const auto& address : addrs_)
        if (address.isWorking(now)) return true;
    return false;
}

bool WormHoleMember::RecordPong(const std::string& key, std::int64_t latencyMs, std::int64_t nowMs) {
    {
        // The inner scope releases the lock before RecomputePreferredAddr takes it again;
        // std::mutex is not recursive, so holding it would deadlock.
        std::lock_guard lock(mutex_);
        bool found = false;
        for (auto& address : addrs_) {
            if (address.key() != key) continue;
            address.RecordPong(latencyMs, nowMs);
            found = true;
            break;
        }
        if (!found) return false;
    }
    RecomputePreferredAddr(nowMs);
    return true;
}

void WormHoleMember::RecordPing(const std::string& key) {
    std::lock_guard lock(mutex_);
    for (auto& address : addrs_)
        if (address.key() == key) ++address.pingsSent;
}

void WormHoleMember::RecomputePreferredAddr(std::int64_t nowMs) {
    std::lock_guard lock(mutex_);
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < addrs_.size(); ++i) {
        if (!addrs_[i].canCertifyQuality(nowMs)) continue;
        // Means of 80, 60 and 60 choose index 1, since an equal mean does not displace the earlier
        // one. If no address qualifies, best stays empty and the old preference is dropped.
        if (!best || addrs_[i].meanLatency() < addrs_[*best].meanLatency()) best = i;
    }
    preferred_ = best;
}

}  // namespace TW
