// Reads the notification extras of the launch intent (TWSDK::LaunchIntentInstance) once each time
// it is asked: local-notification data raise a LocalNotif event with a LNBackgroundMsgCls, push data
// a PushNotif event with a PNBackgroundMsgCls; while the matching facade does not exist yet the
// record is kept as that facade's launch data. Handled extras are cleared from the intent.
// Depends on sdk/LocalNotif.h, sdk/PushNotif.h and sdk/TWSDK.h.
//
// Thread safety: main thread.
#pragma once

namespace TW {

class TWNotificationUtils {
  public:
    // The intent extras that carry a notification's data.
    static constexpr const char* kLocalNotificationExtra = "ln_data";
    static constexpr const char* kPushNotificationExtra = "pn_data";

    static void CheckNotification(bool paused);
};

}  // namespace TW
