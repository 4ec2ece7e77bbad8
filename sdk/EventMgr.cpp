// Downloader outcome events. See EventMgr.h.
#include "sdk/EventMgr.h"

#include <memory>
#include <utility>

#include "sdk/TWObservable.h"

namespace TW {

EventMgr& EventMgr::GetInstance() {
    static EventMgr instance;
    return instance;
}

void EventMgr::SetEvent(const Event& event) {
    TWObservable::Instance().ExecuteListener(std::make_shared<Event>(event), TWObservableType::Downloader);
}

void EventMgr::RegisterCB(Callback callback) {
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
}

EventMgr::Callback EventMgr::callback() const {
    std::lock_guard lock(mutex_);
    return callback_;
}

void EventMgr::Reset() { RegisterCB(nullptr); }

}  // namespace TW
