// The store list from a catalogue. See StoreList.h.
#include "sdk/StoreList.h"

#include "sdk/TWException.h"

namespace TW {

std::shared_ptr<StoreList> StoreList::CreateFromJSON(std::string_view catalogueJson, const std::string& storeKey) {
    auto parsed = platform::json::parse(catalogueJson);
    if (!parsed) throw TWException("store catalogue is not JSON: " + parsed.error());
    auto list = std::make_shared<StoreList>();
    list->storelist[storeKey] = std::move(parsed).value();
    return list;
}

}  // namespace TW
