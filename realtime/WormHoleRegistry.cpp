// The peer channel's registry of members and channels. See WormHoleRegistry.h.
#include "realtime/WormHoleRegistry.h"

#include <vector>

#include "sdk/TWLogger.h"

namespace TW {

namespace {
// Keeps the current picture of one peer channel: this device, its paired members and the open
// channels. HandleJA is the main path: it skips a repeated text, parses the new one without the
// lock, then swaps in the merged result under the lock. Lookups return copies or shared pointers
// taken under that same lock, so callers never hold references into the maps. Channels and their
// pairing requests are changed separately and are untouched by a JA.
constexpr const char* kModule = "WormHole";

// Yields at least one element, even for empty text, which is why HandleJA may read lines[0]
// unchecked. A trailing newline adds an empty last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find('\n', start);
        lines.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return lines;
        start = at + 1;
    }
}
}  // namespace

std::shared_ptr<WormHoleMember> WormHoleRegistry::me() const {
    std::lock_guard lock(mutex_);
    return me_;
}

std::shared_ptr<WormHoleMember> WormHoleRegistry::GetPairedMember(const std::string& memberId) const {
    std::lock_guard lock(mutex_);
    auto it = pairedMembers_.find(memberId);
    return it == pairedMembers_.end() ? nullptr : it->second;
}

bool WormHoleRegistry::IsPaired(const std::string& memberId) const { return GetPairedMember(memberId) != nullptr; }

WormHoleRegistry::Members WormHoleRegistry::pairedMembers() const {
    std::lock_guard lock(mutex_);
    // The map is copied but its members are shared, so measurements recorded later show through
    // the copy.
    return pairedMembers_;
}

std::optional<WormHoleChannel> WormHoleRegistry::GetChannel(const std::string& channelId) const {
    std::lock_guard lock(mutex_);
    auto it = channels_.find(channelId);
    if (it == channels_.end()) return std::nullopt;
    return it->second;
}

void WormHoleRegistry::AddOrUpdateChannel(const std::string& channelId, WormHoleChannelListener listener) {
    std::lock_guard lock(mutex_);
    auto& channel = channels_[channelId];
    channel.channelId = channelId;
    channel.channelListener = std::move(listener);
}

void WormHoleRegistry::RemoveChannel(const std::string& channelId) {
    // Also true for an empty name, so neither kind of blank name reaches the map.
    if (channelId.find_first_not_of(" \t\r\n") == std::string::npos) return;
    std::lock_guard lock(mutex_);
    channels_.erase(channelId);
}

bool WormHoleRegistry::AddPairingRequest(const std::string& channelId, const std::string& memberId) {
    std::lock_guard lock(mutex_);
    auto it = channels_.find(channelId);
    if (it == channels_.end()) return false;
    it->second.channelPairingRequests.insert(memberId);
    return true;
}

std::optional<std::size_t> WormHoleRegistry::RemovePairingRequest(const std::string& channelId,
                                                                  const std::string& memberId) {
    std::lock_guard lock(mutex_);
    auto it = channels_.find(channelId);
    if (it == channels_.end()) return std::nullopt;
    // Erasing an absent id does nothing and the count is still returned. Zero means the channel
    // exists with no requests left, unlike nullopt.
    it->second.channelPairingRequests.erase(memberId);
    return it->second.channelPairingRequests.size();
}

WormHoleRegistry::Channels WormHoleRegistry::channels() const {
    std::lock_guard lock(mutex_);
    return channels_;
}

std::set<std::string> WormHoleRegistry::AllPairingRequests() const {
    std::lock_guard lock(mutex_);
    std::set<std::string> all;
    for (const auto& [id, channel] : channels_) all.insert(channel.channelPairingRequests.begin(), channel.channelPairingRequests.end());
    return all;
}

platform::Result<bool> WormHoleRegistry::HandleJA(const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        // The stored text starts empty, so an empty first JA counts as unchanged. A text that
        // fails to parse is not stored, and sending it again repeats the failure.
        if (text == lastJAMsg_) return false;
    }
    const auto lines = Lines(text);
    // The first line describes this device; the remaining lines are the paired members.
    auto me = WormHoleMember::Parse(lines[0]);
    if (!me) return me.propagate();
    // Parsed in full before anything is replaced, so a bad line leaves the registry as it was.
    std::vector<std::shared_ptr<WormHoleMember>> parsed;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        auto member = WormHoleMember::Parse(lines[i]);
        if (!member) return member.propagate();
        parsed.push_back(std::move(*member));
    }
    Members fresh;
    bool changed = false;
    std::vector<std::string> repeated;
    {
        std::lock_guard lock(mutex_);
        for (auto& member : parsed) {
            if (fresh.count(member->ID())) {
                repeated.push_back(member->lastMsg());
                continue;
            }
            auto old = pairedMembers_.find(member->ID());
            // The whole line is compared, including its time field: if that goes from 500 to 900,
            // the member gets a new record without measurements.
            if (old != pairedMembers_.end() && old->second->lastMsg() == member->lastMsg()) {
                fresh.emplace(member->ID(), old->second);
            } else {
                fresh.emplace(member->ID(), member);
                // A member that merely disappears does not set this: going from p1 and p2 to an
                // unchanged p1 yields false.
                changed = true;
            }
        }
        // This device's record is replaced on each new text, even when its own line is the same.
        me_ = std::move(*me);
        pairedMembers_ = std::move(fresh);
        lastJAMsg_ = text;
    }
    for (const auto& line : repeated)
        TWLogger::warn(kModule, "twl-wormhole : JA names a member twice, keeping the first line; ignored: " + line);
    return changed;
}

std::string WormHoleRegistry::lastJAMsg() const {
    std::lock_guard lock(mutex_);
    return lastJAMsg_;
}

void WormHoleRegistry::SetStatsUpdateCallback(std::function<void()> onStatsUpdate) {
    std::lock_guard lock(mutex_);
    onStatsUpdate_ = std::move(onStatsUpdate);
}

void WormHoleRegistry::RunStatsUpdate() const {
    std::function<void()> callback;
    {
        std::lock_guard lock(mutex_);
        // Running a copy after unlocking lets the callback call the registry, or replace itself,
        // without deadlock.
        callback = onStatsUpdate_;
    }
    if (callback) callback();
}

}  // namespace TW
