// Placeholder until the lobby's popups arrive: `PopupController`, the scene's popup registry, with
// the one popup the deep-link join reads (may be absent). Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Object.h"

class PopupPlayWithFriends;

class PopupController : public engine::Component {
  public:
    static inline engine::Ref<PopupController> instance;
    engine::Ref<PopupPlayWithFriends> popupPlayWithFriends;

  protected:
    void Awake() override { instance = this; }
};
