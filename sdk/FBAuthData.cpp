// Reading the social network's authentication text. See FBAuthData.h.
#include "sdk/FBAuthData.h"

#include "sdk/JsonConvert.h"

namespace TW {

std::shared_ptr<FBAuthData> FBAuthData::CreateFromJSON(std::string_view text) {
    return Utils::JsonConvert::ReadObjectOrNull<FBAuthData>(text);
}

}  // namespace TW
