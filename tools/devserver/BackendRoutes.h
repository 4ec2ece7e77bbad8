// The stand-in backend: the HTTP routes the client's backend SDK calls, mounted on a DevServer.
// "/userLoadOrCreate" and "/login" log players in (a player store keyed by pid, with the tokens it
// issues); "/methodCall" runs the game methods the client calls, with plausible replies; the five
// friend paths keep friends and friend requests; "/processPayment" grants the pack bought
// (PaymentRoutes.h); "/upgradeEquipment" and the game method "upgradeStriker" take equipment to its
// next level by the rules of BackendEquipment.h over the served "equipmentStoreV2" (or, when none
// is served, the stand-in's own catalogue file); "/unlockChest", "/openChest" and the game methods
// "unlockChestWithGem" and "unlockChestWithRewardAd" follow the chest rules of BackendChests.h, and
// every reply's chests carry their remaining "bakeTime". Every
// call after login checks the access token: a wrong or expired one gets the Not_allowed error
// (errorCode 2, httpCode 401), so the client's re-login path is real. Replies carry the player-load
// data of a JSON data file (tools/devserver/playerload.json by default), whose "{{host}}" and
// "{{port}}" stand for the server's own address.
// Each path is also served with a doubled leading slash ("//login"): the client appends paths to
// its base URL unchanged, so a base URL ending in "/" sends them that way, and web servers
// commonly merge the slashes.
// Depends on tools/devserver/DevServer.h, BackendPlayerStore.h and nlohmann-json.
//
// Thread safety: the routes run on the server's I/O thread; the player store is locked.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/devserver/BackendChests.h"
#include "tools/devserver/AdRewardRoutes.h"
#include "tools/devserver/BackendEquipment.h"
#include "tools/devserver/BackendPlayerStore.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/PaymentRoutes.h"

namespace devserver {

struct BackendOptions {
    // Empty: the data file beside the stand-in's sources.
    std::filesystem::path dataFile;
    std::chrono::milliseconds tokenLifetime = std::chrono::hours(24);
    // Logins with a longer device id, social id or social id type are refused.
    std::size_t idLengthLimit = BackendPlayerStore::kDefaultIdLengthLimit;
    // UTC milliseconds; null means the system clock.
    std::function<std::int64_t()> nowMilliseconds;
    // The server's configuration documents by key, each with its "version": a login reply's
    // "configs" carries those newer than the version the request's "configVersions" names for the
    // key (every one the request does not name).
    nlohmann::json serverConfigs = {{"PaymentConfig", DefaultPaymentConfig()}, {"AdConfig", DefaultAdConfig()}};
};

class BackendRoutes {
  public:
    // Reads the data file and registers the routes. Throws std::runtime_error when the data file
    // cannot be read or lacks "data" or "newPlayer".
    explicit BackendRoutes(DevServer& server, BackendOptions options = {});
    // Stops the server: its routes call into this object from the server's thread, and a request
    // still in flight (a reply the client did not wait for) would otherwise reach a destroyed object.
    ~BackendRoutes();
    BackendRoutes(const BackendRoutes&) = delete;
    BackendRoutes& operator=(const BackendRoutes&) = delete;

    static std::filesystem::path DefaultDataFile();
    // The documents the stand-in program serves: those of BackendOptions and its equipment
    // catalogue under "equipmentStoreV2".
    static nlohmann::json DefaultServerConfigs();

    BackendPlayerStore& players() { return players_; }
    // The rewarded-ads knob (AdRewardRoutes.h).
    AdRewards& adRewards() { return adRewards_; }
    // The player-load data with the server's address filled in.
    nlohmann::json loadData() const;

  private:
    Reply userLoadOrCreate(const RecordedRequest& request);
    Reply login(const RecordedRequest& request);
    Reply methodCall(const RecordedRequest& request);
    Reply processPayment(const RecordedRequest& request);
    Reply upgradeEquipment(const RecordedRequest& request);
    // "/unlockChest" and "/openChest" (BackendChests.h).
    Reply chestCall(bool open, const RecordedRequest& request);
    Reply adRewardVerify(const RecordedRequest& request);
    Reply friends(const std::string& path, const RecordedRequest& request);

    // The player reply of the player as stored, with the game part given.
    nlohmann::json playerReply(const BackendPlayer& player, bool isNewUser, nlohmann::json data) const;
    nlohmann::json friendsReply(const std::string& pid) const;
    // The documents of serverConfigs newer than the request's "configVersions".
    nlohmann::json configsFor(const nlohmann::json& body) const;

    DevServer& server_;
    nlohmann::json document_;
    nlohmann::json serverConfigs_;
    BackendEquipment equipment_;
    BackendChests chests_;
    AdRewards adRewards_;
    BackendPlayerStore players_;
    PaymentLedger payments_;
};

}  // namespace devserver
