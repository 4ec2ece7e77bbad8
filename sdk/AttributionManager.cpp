// The recording attribution stand-in. See AttributionManager.h.
#include "sdk/AttributionManager.h"

#include <stdexcept>
#include <utility>

#include "sdk/StatsService.h"
#include "sdk/TWSDK.h"

namespace TW {

namespace {
std::mutex& SlotMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<AttributionManager>& Slot() {
    static std::shared_ptr<AttributionManager> instance;
    return instance;
}
std::function<std::string()>& PlayerSource() {
    static std::function<std::string()> source;
    return source;
}
}  // namespace

std::shared_ptr<AttributionManager> AttributionManager::getInstance() {
    std::lock_guard lock(SlotMutex());
    if (!Slot()) Slot() = std::make_shared<AttributionManager>();
    return Slot();
}

void AttributionManager::SetPlayerSource(std::function<std::string()> source) {
    std::lock_guard lock(SlotMutex());
    PlayerSource() = std::move(source);
}

std::string AttributionManager::PlayerId() const {
    std::function<std::string()> source;
    {
        std::lock_guard lock(SlotMutex());
        source = PlayerSource();
    }
    if (source) return source();
    auto stats = StatsServiceSlot::Get();
    return stats ? stats->GetPid() : std::string();
}

void AttributionManager::InitAttribution(const std::string& devKey, const std::string& appID, bool debug) {
    if (devKey.empty() || appID.empty())
        throw std::invalid_argument("attribution: devKey and appID must not be empty");
    {
        std::lock_guard lock(mutex_);
        debug_ = debug;
        deepLinkSubscribed_ = true;
        // The SDK's own id for this install; the stand-in derives a stable one from the app id.
        attributionId_ = "attribution-" + appID;
        started_ = true;
    }
    flushQueuedEvents();
}

void AttributionManager::sendEvent(const std::string& name, const Values& values) {
    std::string pid = PlayerId();
    std::lock_guard lock(mutex_);
    if (!started_ || pid.empty()) {
        queued_.push_back({name, values});
        return;
    }
    Event event{name, values};
    event.values["userid"] = pid;
    sent_.push_back(std::move(event));
}

void AttributionManager::flushQueuedEvents() {
    std::string pid = PlayerId();
    std::lock_guard lock(mutex_);
    if (!started_ || pid.empty()) return;
    for (auto& event : queued_) {
        event.values["userid"] = pid;
        sent_.push_back(std::move(event));
    }
    queued_.clear();
}

std::string AttributionManager::attributionId() const {
    std::lock_guard lock(mutex_);
    return attributionId_;
}

bool AttributionManager::started() const {
    std::lock_guard lock(mutex_);
    return started_;
}

bool AttributionManager::debug() const {
    std::lock_guard lock(mutex_);
    return debug_;
}

std::vector<AttributionManager::Event> AttributionManager::queuedEvents() const {
    std::lock_guard lock(mutex_);
    return queued_;
}

std::vector<AttributionManager::Event> AttributionManager::sentEvents() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

void AttributionManager::DeliverDeepLink(const platform::json::Json& parameters) {
    {
        std::lock_guard lock(mutex_);
        if (!deepLinkSubscribed_) return;
    }
    TWSDK::setAppLaunchURI(parameters);
}

void AttributionManager::Reset() {
    std::lock_guard lock(SlotMutex());
    Slot().reset();
    PlayerSource() = nullptr;
}

}  // namespace TW
