// Raises the content downloader's outcomes as Downloader events on the SDK event hub, and holds a
// callback taking an event code that a game may set (RegisterCB, or TWSDK::InitTWDLC) but that
// this system never calls: listeners of the hub get every event. Depends on sdk/Event.h and
// sdk/TWObservable.h.
//
// Thread safety: any thread; the callback is held under a lock; listeners run on the raising thread.
#pragma once

#include <functional>
#include <mutex>

#include "sdk/Event.h"

namespace TW {

class EventMgr {
  public:
    using Callback = std::function<void(EventCode)>;

    static EventMgr& GetInstance();

    // Raises the event as a std::shared_ptr<Event> Downloader event.
    void SetEvent(const Event& event);

    void RegisterCB(Callback callback);
    Callback callback() const;

    // No callback, as in a fresh process (tests).
    void Reset();

  private:
    EventMgr() = default;
    mutable std::mutex mutex_;
    Callback callback_;
};

}  // namespace TW
