// Reads arbitrary bytes as the equipment catalogue and walks every decoded view: each either gives
// a record, the same object on the second ask, or a std::runtime_error; a view asked as another
// type fails cleanly; the limits stay inside the level list; never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "economy/CarromEquipmentMeta.h"
#include "economy/EquipmentStore.h"
#include "economy/PuckMeta.h"
#include "economy/StrikerMeta.h"
#include "sdk/JsonConvert.h"

namespace {

template <class T, class Get>
void Twice(Get get) {
    try {
        const T& first = get();
        if (&get() != &first) std::abort();  // decoded once
    } catch (const std::runtime_error&) {
    }
}

template <class Meta, class Other>
void WalkLevels(const TW::Equipment& item) {
    const auto count = static_cast<std::int32_t>(item.levels.size());
    for (std::int32_t level = -2; level <= count + 1 && level < 64; ++level) {
        Twice<Meta>([&]() -> const Meta& { return item.getEquipmentData<Meta>(level); });
        const std::int32_t fragments = item.GetMaxFragmentsForLevel(level);
        if (level >= count - 1 && fragments != -1) std::abort();
    }
    if (!item.levels.empty() && !item.levels[0]._data.empty()) {
        try {
            (void)item.levels[0].getEquipmentData<Other>();
            std::abort();  // a view is only ever one type
        } catch (const std::runtime_error&) {
        }
    }
    if (item.GetMaxLevel() < 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto store = TW::Utils::JsonConvert::TryDeserializeObject<TW::EquipmentStore>(text);
    if (!store) return 0;
    Twice<CarromEquipmentMeta>(
        [&]() -> const CarromEquipmentMeta& { return store->getGameMeta<CarromEquipmentMeta>(); });
    for (const auto& entry : store->equipment) {
        const auto& item = entry.second;
        Twice<CarromEquipmentLevelAgnosticData>([&]() -> const CarromEquipmentLevelAgnosticData& {
            return item.getEquipmentLevelAgnosticData<CarromEquipmentLevelAgnosticData>();
        });
        if (item.type == "puck")
            WalkLevels<PuckMeta, StrikerMeta>(item);
        else
            WalkLevels<StrikerMeta, PuckMeta>(item);
    }
    return 0;
}
