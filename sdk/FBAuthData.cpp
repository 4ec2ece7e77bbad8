// Reading the social network's authentication text. See FBAuthData.h.
#include "sdk/FBAuthData.h"

#include "sdk/JsonConvert.h"

namespace TW {

std::shared_ptr<FBAuthData> FBAuthData::CreateFromJSON(std::string_view text) {
    auto parsed = platform::json::parse(text, Utils::JsonConvert::kReadOptions);
    if (!parsed || !parsed->is_object()) return nullptr;
    auto record = platform::json::fromJson<FBAuthData>(*parsed, Utils::JsonConvert::kReadOptions);
    if (!record) return nullptr;
    return std::make_shared<FBAuthData>(std::move(record).value());
}

}  // namespace TW
