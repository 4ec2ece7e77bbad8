// The registered statistics service. See StatsService.h.
#include "sdk/StatsService.h"

#include <mutex>
#include <utility>

#include "platform/Singleton.h"

namespace TW {

namespace {
struct Slot {
    std::mutex mutex;
    StatsServiceSlot::Maker maker;
    StatsServiceSlot::Lookup lookup;
};
Slot& TheSlot() {
    static platform::Singleton<Slot> slot("TW::StatsServiceSlot");
    return slot.get([] { return std::make_shared<Slot>(); });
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
