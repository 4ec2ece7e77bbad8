// The registry behind platform::ResetAllSingletons(). See Singleton.h.
#include "platform/Singleton.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

struct Entry {
    std::size_t id;
    std::string name;
    std::function<void()> reset;
};

struct Registry {
    std::mutex mutex;
    std::vector<Entry> entries;
    std::size_t nextId = 1;
};

// Made by the first holder, so it outlives every holder (statics die in reverse order).
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

namespace detail {

std::size_t RegisterSingleton(std::string name, std::function<void()> reset) {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const std::size_t id = registry.nextId++;
    registry.entries.push_back(Entry{id, std::move(name), std::move(reset)});
    return id;
}

void UnregisterSingleton(std::size_t id) {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    std::erase_if(registry.entries, [id](const Entry& e) { return e.id == id; });
}

void MarkSingletonMade(std::size_t id) {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto it = std::find_if(registry.entries.begin(), registry.entries.end(),
                                 [id](const Entry& e) { return e.id == id; });
    if (it == registry.entries.end()) return;
    std::rotate(it, it + 1, registry.entries.end());
}

}  // namespace detail

void ResetAllSingletons() {
    std::vector<Entry> entries;
    {
        auto& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        entries = registry.entries;
    }
    // Outside the registry's lock: a reset may make a holder register (a first use in a hook).
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) it->reset();
}

}  // namespace platform
