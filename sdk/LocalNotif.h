// The local notification facade: bound to the scene object whose name receives the notification
// plugin's callbacks ("TWSDK"), it schedules and clears local notifications and hands LocalNotif
// events to its listeners. A notification that launched the app before the facade existed waits
// as the launch data and goes to the first listener. There is no notification service on this
// platform: scheduled notifications are recorded.
// Depends on sdk/TWObservable.h and sdk/NotifRecords.h.
//
// Thread safety: any thread; state under a lock, released while listeners run.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sdk/NotifRecords.h"
#include "sdk/TWObservable.h"

namespace TW {

// One local notification as SendNotification schedules it.
struct LocalNotificationRequest {
    std::int64_t delayMs = 0;
    std::string title;
    std::string message;
    std::string messageData;
    std::string backgroundColour;
    std::int32_t id = -1;  // -1: a random id is chosen
    bool sound = true;
    bool vibrate = true;
    bool lights = true;
    std::string smallIcon;
    std::string bigIcon;
    std::string bigIconUrl;
    std::string soundName;
    std::string channel;
    std::optional<std::vector<std::string>> actions;
    std::string statsData;
};

class LocalNotif {
  public:
    // Makes the facade bound to the named handler object and stores it; false when that fails
    // (an empty name).
    static bool InitializeTWNotification(const std::string& handlerObjectName);
    // The facade, or null until InitializeTWNotification made it.
    static std::shared_ptr<LocalNotif> notifier();

    static void SetAppLaunchData(std::any payload);
    static std::any onAppLaunchData();

    // Registers for LocalNotif events; a waiting launch payload is delivered at once and forgotten.
    void AddListener(const TWListener& listener);
    // Schedules the notification and returns its id (a random non-negative one for -1).
    std::int32_t SendNotification(LocalNotificationRequest request);
    // Removes every scheduled notification.
    void ClearNotifications();
    std::vector<LocalNotificationRequest> scheduled() const;
    const std::string& handlerObjectName() const { return handlerObjectName_; }

    static void Reset();

    explicit LocalNotif(std::string handlerObjectName) : handlerObjectName_(std::move(handlerObjectName)) {}

  private:
    const std::string handlerObjectName_;
    mutable std::mutex mutex_;
    std::vector<LocalNotificationRequest> scheduled_;
};

}  // namespace TW
