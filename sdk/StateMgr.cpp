// Downloader progress events. See StateMgr.h.
#include "sdk/StateMgr.h"

#include <memory>

#include "sdk/TWObservable.h"

namespace TW {

StateMgr& StateMgr::GetInstance() {
    static StateMgr instance;
    return instance;
}

void StateMgr::SetState(const State& state) {
    TWObservable::Instance().ExecuteListener(std::make_shared<State>(state), TWObservableType::Downloader);
}

}  // namespace TW
