// A store's purchase packs: `storelist` maps a store key ("gplay") to its packs as the catalogue
// lists them. Depends on platform/json.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/json/JsonRecord.h"

namespace TW {

struct StoreList {
    std::map<std::string, platform::json::Json> storelist;

    // The catalogue's JSON text as the packs of storeKey. Throws TWException when the text is not
    // JSON.
    static std::shared_ptr<StoreList> CreateFromJSON(std::string_view catalogueJson, const std::string& storeKey);
};

}  // namespace TW
