// The push notification facade: made on first use; subscribes to the push service's token and
// message events, each raising a PushNotif event on the SDK event hub. A push that launched the app
// before the facade existed waits as the launch data and goes to the first listener. There is no
// push service on this platform: DeliverMessage stands for one arriving.
// Depends on sdk/TWObservable.h and sdk/NotifRecords.h.
//
// Thread safety: any thread; state under a lock, released while listeners run.
#pragma once

#include <any>
#include <memory>
#include <optional>

#include "sdk/NotifRecords.h"
#include "sdk/TWObservable.h"

namespace TW {

class PushNotif {
  public:
    // The facade, made on first use.
    static std::shared_ptr<PushNotif> GetInstance();
    // The facade, or null until GetInstance made it.
    static std::shared_ptr<PushNotif> notifier();

    // A payload kept for the first listener while no facade exists (empty when none).
    static void SetAppLaunchData(std::any payload);
    static std::any onAppLaunchData();

    // Registers for PushNotif events; a waiting launch payload is delivered to it at once and
    // forgotten.
    void AddListener(const TWListener& listener);
    // Subscribes to the push service's token and message events.
    void RegisterPushHandler();
    bool pushHandlerRegistered() const;
    // Stands for the push service delivering a message while the app runs.
    void DeliverMessage(const PNForegroundMsgCls& message);

    static void Reset();

  private:
    mutable std::mutex mutex_;
    bool registered_ = false;
};

}  // namespace TW
