// The SDK's base player record, the "playerData" of every backend reply that every game player
// record extends: identity, the current login's token, the social-network and Apple login data, the
// server audit, the ad mediation, the install's attribution id, equipment and chests.
// Depends on the platform JSON record helper and the SDK's player sub-records.
//
// appleUserData carries credentials (idToken, encKey) and accessToken is the login's token: the
// record is never logged as it is; BremSerializationUtil::MaskCredentials masks its JSON.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/json/JsonRecord.h"
#include "sdk/AppleData.h"
#include "sdk/BremAudit.h"
#include "sdk/FBUserData.h"
#include "sdk/PlayerChest.h"
#include "sdk/PlayerEquipment.h"

namespace TW {

// The token expiry as the backend sent it. The player record carries it as a text, other replies
// as a number of milliseconds; both are accepted and kept as text (a whole number as its integer
// text), so neither reader fails on what the backend sends.
struct ExpiryTime {
    std::optional<std::string> text;

    // The expiry in milliseconds since 1970 UTC; nullopt when absent or not a whole number.
    std::optional<std::int64_t> millis() const;

    bool operator==(const ExpiryTime&) const = default;
};

struct TWSDKPlayer {
    std::optional<std::string> pid;
    // Empty for guests.
    std::optional<std::string> snid;
    std::optional<std::string> duid;
    // Overwritten with the current login's token each time the record is asked for.
    std::optional<std::string> accessToken;
    ExpiryTime expiryTime;
    std::optional<std::string> username;
    std::optional<std::string> refcode;
    // Absent for guests.
    std::shared_ptr<FBUserData> fbData;
    std::shared_ptr<AppleData> appleUserData;
    std::shared_ptr<BremAudit> audit;
    // 0: no ad mediation; 1, 2 and 3 name the three ad networks.
    std::int32_t adMediatortype = 0;
    // The attribution service's id of this install, under the key the login requests use.
    std::optional<std::string> attributionId;
    // Striker and puck id to the player's state of it; an item never touched has no entry.
    std::optional<std::map<std::string, PlayerEquipment>> equipment;
    // The player's chests by chest id.
    std::optional<std::map<std::string, PlayerChest>> chests;
};
BRINZEL_JSON_RECORD(TWSDKPlayer, pid, snid, duid, accessToken, expiryTime, username, refcode, fbData, appleUserData,
                    audit, adMediatortype, attributionId, equipment, chests)

}  // namespace TW

namespace platform::json {

template <>
struct Codec<TW::ExpiryTime> {
    static bool read(const Json& j, TW::ExpiryTime& out, detail::ReadContext& ctx);
    static Json write(const TW::ExpiryTime& v) { return v.text ? Json(*v.text) : Json(nullptr); }
};

}  // namespace platform::json
