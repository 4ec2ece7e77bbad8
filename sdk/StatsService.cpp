// The registered statistics service. See StatsService.h.
#include "sdk/StatsService.h"

#include <mutex>
#include <utility>

namespace TW {

namespace {
struct Slot {
    std::mutex mutex;
    StatsServiceSlot::Maker maker;
    StatsServiceSlot::Lookup lookup;
};
Slot& TheSlot() {
    static Slot slot;
    return slot;
}
}  // namespace

void StatsServiceSlot::Register(Maker maker, Lookup lookup) {
    Slot& slot = TheSlot();
    std::lock_guard lock(slot.mutex);
    slot.maker = std::move(maker);
    slot.lookup = std::move(lookup);
}

std::shared_ptr<StatsService> StatsServiceSlot::GetShared(const StatsStart& start) {
    Maker maker;
    {
        Slot& slot = TheSlot();
        std::lock_guard lock(slot.mutex);
        maker = slot.maker;
    }
    return maker ? maker(start) : nullptr;
}

std::shared_ptr<StatsService> StatsServiceSlot::Get() {
    Lookup lookup;
    {
        Slot& slot = TheSlot();
        std::lock_guard lock(slot.mutex);
        lookup = slot.lookup;
    }
    return lookup ? lookup() : nullptr;
}

void StatsServiceSlot::Reset() {
    Slot& slot = TheSlot();
    std::lock_guard lock(slot.mutex);
    slot.maker = nullptr;
    slot.lookup = nullptr;
}

}  // namespace TW
