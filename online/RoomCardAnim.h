// `RoomCardAnim`: a room card's focus animation. The laid-out animation listens to its two events;
// the card's carousel raises them as the card gains and loses focus. Depends on engine/Component.h
// and engine/Event.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Event.h"

class RoomCardAnim : public engine::Component {
  public:
    engine::Event<> onFocusOn;
    engine::Event<> onFocusOff;
    // The last focus raised (headless runs have no animation to look at).
    bool focused = false;

    void OnFocusOn() {
        focused = true;
        onFocusOn.Invoke();
    }
    void OnFocusOff() {
        focused = false;
        onFocusOff.Invoke();
    }
};
