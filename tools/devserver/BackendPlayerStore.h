// The stand-in backend's players: an in-memory store keyed by pid, found again by device id (guests)
// or by social-network id, each with the one access token the store issued last and its expiry.
// A token is accepted only for its own player and only before its expiry; a new login issues a new
// token, so an older one stops working (which makes the client's re-login path real).
// Device and social ids longer than the store's limit are never kept.
// Depends on nlohmann-json and the standard library.
//
// Thread safety: every operation locks; update() runs its function under the lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace devserver {

struct BackendPlayer {
    std::string pid;
    std::string duid;
    std::string snid;      // empty for a guest
    std::string snidType;  // "0" guest, "1" social network, "2" Apple
    std::string accessToken;
    std::int64_t expiryTime = 0;  // ms since 1970-01-01 UTC
    // The player record without the login fields (the reply adds pid, token and expiry).
    nlohmann::json profile;
    // Per-player state of the game methods (voice packs, level-mode storage ...), by name.
    nlohmann::json features = nlohmann::json::object();
    // Friends by pid, and open requests this player sent and received.
    std::map<std::string, bool> friends;
    std::map<std::string, bool> sentRequests;
    std::map<std::string, bool> receivedRequests;
};

enum class TokenCheck { Accepted, UnknownPlayer, WrongToken, Expired };

class BackendPlayerStore {
  public:
    // nowMilliseconds: the store's clock (UTC ms); null means the system clock. idLengthLimit: the
    // longest device id, social id and social id type taken.
    BackendPlayerStore(std::function<std::int64_t()> nowMilliseconds, std::chrono::milliseconds tokenLifetime,
                       std::size_t idLengthLimit = kDefaultIdLengthLimit);

    static constexpr std::size_t kDefaultIdLengthLimit = 128;
    std::size_t idLengthLimit() const { return idLimit_; }

    // The player of this device (guest) or social id, made from newProfile when there is none, with
    // a freshly issued token. The flag tells whether the player was made now. Throws
    // std::length_error, keeping nothing, when an id is longer than the limit.
    std::pair<BackendPlayer, bool> loadOrCreate(const std::string& duid, const std::string& snid,
                                                const std::string& snidType, const nlohmann::json& newProfile);
    TokenCheck check(const std::string& pid, const std::string& accessToken) const;
    std::optional<BackendPlayer> find(const std::string& pid) const;
    // Changes a player in place; false when there is no such player.
    bool update(const std::string& pid, const std::function<void(BackendPlayer&)>& change);
    // Makes the player's token expired at once (tests of the re-login path).
    bool expireToken(const std::string& pid);
    std::size_t size() const;
    std::int64_t now() const;

  private:
    std::string issueToken(BackendPlayer& player);

    std::function<std::int64_t()> now_;
    std::chrono::milliseconds lifetime_;
    std::size_t idLimit_;
    mutable std::mutex mutex_;
    std::map<std::string, BackendPlayer> players_;
    std::map<std::string, std::string> pidByLogin_;  // "duid:<id>" or "sn:<type>:<id>" -> pid
    std::uint64_t nextPid_ = 1000001;
};

}  // namespace devserver
