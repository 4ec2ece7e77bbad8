// The in-app update bridge stand-in. See IAUpdates.h.
#include "sdk/IAUpdates.h"

#include "sdk/TWLogger.h"

namespace TW {

namespace {
std::unique_ptr<IAUpdates>& Slot() {
    static std::unique_ptr<IAUpdates> instance;
    return instance;
}
}  // namespace

std::string InAppUpdateTypeName(InAppUpdateType type) {
    switch (type) {
        case InAppUpdateType::FLEXIBLE:
            return "FLEXIBLE";
        case InAppUpdateType::IMMEDIATE:
            return "IMMEDIATE";
    }
    return std::to_string(static_cast<std::int32_t>(type));
}

IAUpdates& IAUpdates::Instance() {
    if (!Slot()) Slot() = std::make_unique<IAUpdates>();
    return *Slot();
}

void IAUpdates::CheckAppUpdate(InAppUpdateType mode) {
    TWLogger::info("InAppUpdate", "IAU mode: " + InAppUpdateTypeName(mode));
    requests_.push_back(InAppUpdateTypeName(mode));
}

void IAUpdates::Reset() { Slot().reset(); }

}  // namespace TW
