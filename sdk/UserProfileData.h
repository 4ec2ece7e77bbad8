// The signed-in player as the client holds it for one login: ids, the access token in use and its
// expiry, the current player reply (and its JSON as it arrived), the social-login records and the
// device audit record every backend call carries. Kept in memory only. Depends on the record
// headers it holds.
//
// Thread safety: a plain value; TW::UserManager guards the profile it owns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/json/JsonRecord.h"
#include "sdk/AppleData.h"
#include "sdk/AuditInfo.h"
#include "sdk/FBAuthData.h"
#include "sdk/FBUserData.h"
#include "sdk/PlayerLoadResponse.h"

namespace TW {

struct UserProfileData {
    std::string pid;
    // The current player reply; null until one was taken in.
    std::shared_ptr<PlayerLoadResponse> bremResponse;
    // The current reply's JSON as serialised on arrival (before the token choice, without configs).
    std::string bremResponseRawJsonString;
    std::shared_ptr<FBUserData> fbUserData;
    std::shared_ptr<FBAuthData> fbAuthData;
    std::shared_ptr<AppleData> appleUserData;
    // The social-network user id and "1" after a social login.
    std::string snid;
    std::string snidType;
    // The name of the login mode.
    std::string login_mode;
    // Sent with every backend call.
    std::string access_token;
    // The expiry the server gave for access_token; 0 until a reply set it.
    std::int64_t expiryTime = 0;
    std::string duid;
    // The game's login data; the empty text when none was given.
    platform::json::Json gameData = "";
    std::shared_ptr<AuditInfo> auditInfo;
};

}  // namespace TW
