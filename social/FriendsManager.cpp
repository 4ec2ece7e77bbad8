// The friends manager's entry. See FriendsManager.h.
#include "social/FriendsManager.h"

#include <mutex>

namespace TW {

namespace {
std::mutex& SlotMutex() {
    static std::mutex mutex;
    return mutex;
}
std::unique_ptr<FriendsManager>& Slot() {
    static std::unique_ptr<FriendsManager> instance;
    return instance;
}
}  // namespace

FriendsManager& FriendsManager::GetInstance() {
    std::lock_guard lock(SlotMutex());
    if (!Slot()) Slot() = std::make_unique<FriendsManager>();
    return *Slot();
}

void FriendsManager::AddListener(const TWListener& listener) {
    TWObservable::Instance().RegisterListener(listener, TWObservableType::Friends);
}

void FriendsManager::Reset() {
    std::lock_guard lock(SlotMutex());
    Slot().reset();
}

}  // namespace TW
