// Reading a social-network profile text. See FBUserData.h.
#include "sdk/FBUserData.h"

#include "sdk/JsonConvert.h"

namespace TW {

std::shared_ptr<FBUserData> FBUserData::CreateFromJSON(std::string_view text) {
    return Utils::JsonConvert::ReadObjectOrNull<FBUserData>(text);
}

}  // namespace TW
