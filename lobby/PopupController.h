// `PopupController`: the scene's popup registry (static `instance`, null when the scene has none)
// and its back-key stack: the popups and lists shown on top of the scene, newest last.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "lobby/PopupDebug.h"
#include "online/PopupResult.h"

class PopupBase;
class PopupFriends;
class PopupDeepeningLevel;
class PopupPlayWithFriends;

class PopupController : public engine::Component {
  public:
    static inline PopupController* instance = nullptr;

    // The scene's popups; any may be absent in a scene.
    PopupBase* popupMiniSettings = nullptr;
    PopupResult* popupResult = nullptr;
    PopupBase* popupRoomJoin = nullptr;
    PopupBase* popupDeepeningLevelEnd = nullptr;
    PopupDeepeningLevel* popupDeepeningLevel = nullptr;
    PopupBase* popupPauseMenu = nullptr;
    PopupDebug* popupDebug = nullptr;
    PopupFriends* popupFriends = nullptr;
    PopupPlayWithFriends* popupPlayWithFriends = nullptr;

    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

    // An entry already on the stack moves to the top.
    void PushToBackStack(const engine::Component* entry);
    void RemoveFromBackStack(const engine::Component* entry);
    bool IsOnBackStack(const engine::Component* entry) const;
    const std::vector<const engine::Component*>& backStack() const { return backStack_; }

  private:
    std::vector<const engine::Component*> backStack_;
};
