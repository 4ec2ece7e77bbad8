// The friends manager's entry. See FriendsManager.h.
#include "social/FriendsManager.h"

#include <mutex>

#include "platform/Singleton.h"

namespace TW {

namespace {
platform::Singleton<FriendsManager>& Holder() {
    static platform::Singleton<FriendsManager> holder("TW::FriendsManager");
    return holder;
}
}  // namespace

FriendsManager& FriendsManager::GetInstance() {
    return Holder().get([] { return std::make_shared<FriendsManager>(); });
}

void FriendsManager::AddListener(const TWListener& listener) {
    TWObservable::Instance().RegisterListener(listener, TWObservableType::Friends);
}

void FriendsManager::Reset() { Holder().reset(); }

}  // namespace TW
