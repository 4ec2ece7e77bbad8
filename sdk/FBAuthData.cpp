// Reading the social network's authentication text. See FBAuthData.h.
#include "sdk/FBAuthData.h"

#include "sdk/JsonConvert.h"

namespace TW {

std::shared_ptr<FBAuthData> FBAuthData::CreateFromJSON(std::string_view text) {
    auto parsed = platform::json::parse(text, Utils::JsonConvert::kReadOptions);
    if (!parsed || !parsed->is_object()) return nullptr;
    platform::json::Json object = std::move(parsed).value();
    // Members are taken by name and one of another shape is passed over, as the engine's plain
    // reader does: the login data the wrapper builds for a held login carries "permissions" as an
    // array, which must not make the whole record unreadable.
    for (const char* key :
         {"permissions", "expiration_timestamp", "access_token", "user_id", "last_refresh", "callback_id"}) {
        auto it = object.find(key);
        if (it != object.end() && !it->is_string() && !it->is_number() && !it->is_null()) object.erase(it);
    }
    auto granted = object.find("granted_permissions");
    if (granted != object.end()) {
        bool texts = granted->is_array();
        if (texts)
            for (const auto& entry : *granted) texts = texts && entry.is_string();
        if (!texts) object.erase(granted);
    }
    auto record = platform::json::fromJson<FBAuthData>(object, Utils::JsonConvert::kReadOptions);
    if (!record) return nullptr;
    return std::make_shared<FBAuthData>(std::move(record).value());
}

}  // namespace TW
