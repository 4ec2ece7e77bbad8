// The store list from a catalogue. See StoreList.h.
#include "sdk/StoreList.h"

#include "sdk/JsonConvert.h"
#include "sdk/TWException.h"

namespace TW {

std::shared_ptr<StoreList> StoreList::CreateFromJSON(std::string_view catalogueJson, const std::string& storeKey,
                                                     std::vector<std::string>* refused) {
    auto parsed = platform::json::parse(catalogueJson, Utils::JsonConvert::kReadOptions);
    if (!parsed) throw TWException("store catalogue is not JSON: " + Utils::JsonConvert::DescribeError(parsed));
    auto list = std::make_shared<StoreList>();
    const auto& document = parsed.value();
    auto member = document.is_object() ? document.find(storeKey) : document.end();
    list->storelist[storeKey] = member == document.end() ? ConfigObj{} : ConfigObj::FromPacks(*member, refused);
    return list;
}

}  // namespace TW
