// Reads arbitrary bytes as the server's purchase catalogue: the store list either gives packs or
// throws TW::TWException, each pack's game data either reads as the shop's record, is null, or
// throws TW::TWException (a second reading as the same type gives the same object); never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "economy/CarromPurchaseGameData.h"
#include "sdk/ConfigItem.h"
#include "sdk/StoreList.h"
#include "sdk/TWException.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<TW::StoreList> list;
    std::vector<std::string> refused;
    try {
        list = TW::StoreList::CreateFromJSON(text, "gplay", &refused);
    } catch (const TW::TWException&) {
        return 0;
    }
    for (const auto& [store, packs] : list->storelist) {
        for (const auto& [id, pack] : packs.packs) {
            // What a display item takes from a pack.
            if (!pack.grantItems.empty()) {
                volatile std::size_t typeLength = pack.grantItems.front().name.size();
                volatile std::int32_t amount = pack.grantItems.back().val;
                (void)typeLength;
                (void)amount;
            }
            if (!pack.price.empty()) {
                volatile double last = pack.price.back();
                (void)last;
            }
            try {
                auto first = pack.getGameData<CarromPurchaseGameData>();
                auto again = pack.getGameData<CarromPurchaseGameData>();
                if (first != again) __builtin_trap();
                if (first) {
                    volatile std::int32_t category = first->product_category;
                    (void)category;
                }
            } catch (const TW::TWException&) {
            }
            try {
                // Another type after the first reading is refused, not reinterpreted.
                (void)pack.getGameData<TW::GameData>();
            } catch (const TW::TWException&) {
            }
        }
    }
    return 0;
}
