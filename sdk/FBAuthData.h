// The social network's authentication record of a login (the first of the two texts the
// social-login SDK hands over): granted permissions, the access token with its expiry, the user id.
// It holds a credential: it is kept in memory in the login profile and never logged. Depends on the
// platform JSON record helper.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/JsonRecord.h"

namespace TW {

struct FBAuthData {
    std::optional<std::string> permissions;
    std::optional<std::string> expiration_timestamp;
    std::optional<std::string> access_token;
    std::optional<std::string> user_id;
    std::optional<std::string> last_refresh;
    std::vector<std::string> granted_permissions;
    std::optional<std::string> callback_id;

    // The record of the login data JSON text (members by name, one of another shape passed over);
    // null when the text is not a JSON object.
    static std::shared_ptr<FBAuthData> CreateFromJSON(std::string_view text);
};
BRINZEL_JSON_RECORD(FBAuthData, permissions, expiration_timestamp, access_token, user_id, last_refresh,
                    granted_permissions, callback_id)

}  // namespace TW
