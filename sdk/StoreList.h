// A store's purchase packs: `storelist` maps a store key ("gplay") to its packs. Depends on
// sdk/ConfigItem.h.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/ConfigItem.h"

namespace TW {

struct StoreList {
    std::map<std::string, ConfigObj> storelist;

    // The packs of the catalogue's member storeKey (product id -> pack); a catalogue without that
    // member gives the store no packs. Packs that do not read are left out and named in refused.
    // Throws TWException when the text is not JSON.
    static std::shared_ptr<StoreList> CreateFromJSON(std::string_view catalogueJson, const std::string& storeKey,
                                                     std::vector<std::string>* refused = nullptr);
};

}  // namespace TW
