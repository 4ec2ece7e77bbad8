// The in-app update bridge stand-in. See IAUpdates.h.
#include "sdk/IAUpdates.h"

#include "platform/Singleton.h"
#include "sdk/TWLogger.h"

namespace TW {

namespace {
platform::Singleton<IAUpdates>& Holder() {
    static platform::Singleton<IAUpdates> holder("TW::IAUpdates");
    return holder;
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
    return Holder().get([] { return std::make_shared<IAUpdates>(); });
}

void IAUpdates::CheckAppUpdate(InAppUpdateType mode) {
    TWLogger::info("InAppUpdate", "IAU mode: " + InAppUpdateTypeName(mode));
    requests_.push_back(InAppUpdateTypeName(mode));
}

void IAUpdates::Reset() { Holder().reset(); }

}  // namespace TW
