// `IncomingFreindsNotif`: the friend-request banner of the lobby (static `instance`, null where the
// scene has none). It shows one notification at a time and does not hold the lobby's queue.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/Component.h"

class IncomingFreindsNotif : public engine::Component {
  public:
    static inline IncomingFreindsNotif* instance = nullptr;

    // A notification is on the banner.
    bool isNotifOngoing = false;
    std::string type;
    std::string pid;
    std::string friendName;

    // Puts the notification on the banner.
    void SetProperties(const std::string& notifType, const std::string& senderPid, const std::string& name) {
        type = notifType;
        pid = senderPid;
        friendName = name;
        isNotifOngoing = true;
    }

  protected:
    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
};
