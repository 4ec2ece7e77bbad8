// The launch intent's notification extras. See TWNotificationUtils.h.
#include "sdk/TWNotificationUtils.h"

#include <memory>

#include "platform/device/LaunchIntent.h"
#include "sdk/LocalNotif.h"
#include "sdk/PushNotif.h"
#include "sdk/TWSDK.h"

namespace TW {

void TWNotificationUtils::CheckNotification(bool paused) {
    (void)paused;  // the intent is read the same way on pause and on resume
    auto intent = TWSDK::LaunchIntentInstance();
    auto extras = intent->extras();
    auto local = extras.find(kLocalNotificationExtra);
    auto push = extras.find(kPushNotificationExtra);
    if (local == extras.end() && push == extras.end()) return;
    intent->clearExtras();
    if (local != extras.end()) {
        auto record = std::make_shared<LNBackgroundMsgCls>(LNBackgroundMsgCls{local->second});
        if (!LocalNotif::notifier()) LocalNotif::SetAppLaunchData(record);
        TWObservable::Instance().ExecuteListener(record, TWObservableType::LocalNotif);
    }
    if (push != extras.end()) {
        auto record = std::make_shared<PNBackgroundMsgCls>(PNBackgroundMsgCls{push->second});
        if (!PushNotif::notifier()) PushNotif::SetAppLaunchData(record);
        TWObservable::Instance().ExecuteListener(record, TWObservableType::PushNotif);
    }
}

}  // namespace TW
