// `IncomingFreindsNotif`: the friend-request banner of the lobby and the game scene (static
// `instance`, null where the scene has none). For ten seconds of game time, or until the player
// closes, accepts or declines it, it shows either a request another player sent (with accept and
// decline) or the notice that another player accepted this player's request. It shows one
// notification at a time and does not hold the lobby's queue. `IncomingFreindsNotif::Build` lays
// one out, idle. Depends on engine/Component.h and engine/Task.h.
//
// Thread safety: main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Task.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

class IncomingFreindsNotif : public engine::Component {
  public:
    enum class NOTIF_TYPE { REQUEST = 0, NOTIF = 1 };

    static inline IncomingFreindsNotif* instance = nullptr;
    static IncomingFreindsNotif* GetInstance() { return instance; }

    // The sliding banner (on while showing) and its two layouts: a request, an acceptance.
    engine::GameObject* banner = nullptr;
    engine::GameObject* incomingFriendReqHolder = nullptr;
    engine::GameObject* incomingFriendNotifHolder = nullptr;
    engine::ui::Image* profilePic = nullptr;
    engine::ui::Text* friendNameTxt = nullptr;
    engine::ui::Text* msgTxt = nullptr;
    engine::ui::Image* profilePicNotif = nullptr;
    engine::ui::Text* friendNameNotifTxt = nullptr;
    engine::ui::Text* msgNotifTxt = nullptr;
    engine::ui::Button* acceptButton = nullptr;
    engine::ui::Button* rejectButton = nullptr;
    engine::ui::Button* crossButton = nullptr;
    engine::ui::Button* crossNotifButton = nullptr;

    // A notification is on the banner.
    bool isNotifOngoing = false;
    std::string friendPid;
    double showTime = 10;
    float startTime = 0;
    bool startCountdown = false;

    // An idle banner named "IncomingFreindsNotif" under parent: "Banner" with "RequestHolder"
    // ("ProfilePic", "FriendName", "Message", "AcceptButton", "RejectButton", "CrossButton") and
    // "NotifHolder" ("ProfilePic", "FriendName", "Message", "CrossButton").
    static IncomingFreindsNotif& Build(engine::GameObject* parent);

    // A push's notification type: "request" is a request that arrived; anything else an acceptance.
    static NOTIF_TYPE TypeOf(const std::string& notifType);

    // Fills the layout of the type with the sender and shows the banner.
    void SetProperties(NOTIF_TYPE type, const std::string& pid, const std::string& friendName);
    void SetProperties(const std::string& notifType, const std::string& pid, const std::string& friendName) {
        SetProperties(TypeOf(notifType), pid, friendName);
    }
    void ShowView();
    void OnTimerEnd();
    bool IsFriendNotifOngoing() const { return isNotifOngoing; }

    void CrossButton() { OnTimerEnd(); }
    // Answer the request on the backend (without network only the "No Internet" ribbon) and close.
    engine::Task<void> AcceptRequest();
    engine::Task<void> RejectRequest();

  protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void Bind();
    void Keep(engine::Task<void> task);
    bool bound_ = false;
    std::vector<engine::Task<void>> running_;
};
