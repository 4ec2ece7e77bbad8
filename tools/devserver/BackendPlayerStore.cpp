// The stand-in backend's player store and its tokens. See BackendPlayerStore.h.
#include "tools/devserver/BackendPlayerStore.h"

#include <random>
#include <stdexcept>

namespace devserver {

namespace {

std::int64_t SystemNowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Draws one hex digit at a time, so the 32 digits of an access token stand for 128 bits. The
// device is per thread, so concurrent calls do not share it.
std::string RandomHex(std::size_t digits) {
    static thread_local std::random_device device;
    static const char* hex = "0123456789abcdef";
    std::string text;
    std::uniform_int_distribution<int> digit(0, 15);
    for (std::size_t i = 0; i < digits; ++i) text += hex[digit(device)];
    return text;
}

}  // namespace

BackendPlayerStore::BackendPlayerStore(std::function<std::int64_t()> nowMilliseconds,
                                       std::chrono::milliseconds tokenLifetime, std::size_t idLengthLimit)
    : now_(nowMilliseconds ? std::move(nowMilliseconds) : SystemNowMilliseconds),
      lifetime_(tokenLifetime),
      idLimit_(idLengthLimit) {}

std::int64_t BackendPlayerStore::now() const { return now_(); }

// Overwrites token and expiry in the given player, so the previous token stops matching. It takes
// no lock itself; loadOrCreate calls it with mutex_ held.
std::string BackendPlayerStore::issueToken(BackendPlayer& player) {
    player.accessToken = RandomHex(32);
    player.expiryTime = now_() + lifetime_.count();
    return player.accessToken;
}

std::pair<BackendPlayer, bool> BackendPlayerStore::loadOrCreate(const std::string& duid, const std::string& snid,
                                                                const std::string& snidType,
                                                                const nlohmann::json& newProfile) {
    if (duid.size() > idLimit_ || snid.size() > idLimit_ || snidType.size() > idLimit_)
        throw std::length_error("an id longer than " + std::to_string(idLimit_) + " characters");
    // Type "0" makes a guest even when an snid came along. The prefixes keep the two kinds of key
    // apart: device "a" is "duid:a", while social id "a" of type "1" is "sn:1:a".
    const bool guest = snidType == "0" || snid.empty();
    const std::string login = guest ? "duid:" + duid : "sn:" + snidType + ":" + snid;
    std::lock_guard lock(mutex_);
    bool made = false;
    auto known = pidByLogin_.find(login);
    if (known == pidByLogin_.end()) {
        BackendPlayer player;
        player.pid = std::to_string(nextPid_++);
        player.duid = duid;
        player.snid = guest ? "" : snid;
        player.snidType = guest ? "0" : snidType;
        // newProfile is used for a new player alone; a known login keeps its stored profile.
        player.profile = newProfile;
        known = pidByLogin_.emplace(login, player.pid).first;
        players_.emplace(player.pid, std::move(player));
        made = true;
    }
    BackendPlayer& player = players_.at(known->second);
    // A social player may come back on another device, so the latest device id is kept. For a
    // guest it is part of the key and stays the same.
    player.duid = duid;
    issueToken(player);
    return {player, made};
}

TokenCheck BackendPlayerStore::check(const std::string& pid, const std::string& accessToken) const {
    std::lock_guard lock(mutex_);
    auto it = players_.find(pid);
    if (it == players_.end()) return TokenCheck::UnknownPlayer;
    if (accessToken.empty() || it->second.accessToken != accessToken) return TokenCheck::WrongToken;
    // The expiry moment itself counts as expired. expireToken relies on that when it sets the
    // expiry to the present time.
    if (now_() >= it->second.expiryTime) return TokenCheck::Expired;
    return TokenCheck::Accepted;
}

// Returns a copy, which can be read without the lock but does not follow later updates.
std::optional<BackendPlayer> BackendPlayerStore::find(const std::string& pid) const {
    std::lock_guard lock(mutex_);
    auto it = players_.find(pid);
    if (it == players_.end()) return std::nullopt;
    return it->second;
}

bool BackendPlayerStore::update(const std::string& pid, const std::function<void(BackendPlayer&)>& change) {
    std::lock_guard lock(mutex_);
    auto it = players_.find(pid);
    if (it == players_.end()) return false;
    // mutex_ is held here and is not recursive, so change must not call a store method that locks,
    // such as find or check. now() takes no lock and may be used.
    change(it->second);
    return true;
}

bool BackendPlayerStore::expireToken(const std::string& pid) {
    return update(pid, [&](BackendPlayer& player) { player.expiryTime = now_(); });
}

std::size_t BackendPlayerStore::size() const {
    std::lock_guard lock(mutex_);
    return players_.size();
}

}  // namespace devserver
