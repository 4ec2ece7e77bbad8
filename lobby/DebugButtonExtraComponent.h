// `DebugButtonExtraComponent`: tells whether a button is held: true from a pointer going down on it
// to that pointer going up, so a debug panel can repeat an action every frame while it is held.
// Depends on engine/ui/EventSystem.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/ui/EventSystem.h"

class DebugButtonExtraComponent : public engine::Component,
                                  public engine::ui::IPointerDownHandler,
                                  public engine::ui::IPointerUpHandler {
  public:
    bool buttonPressed = false;

    void OnPointerDown(engine::ui::PointerEventData&) override { buttonPressed = true; }
    void OnPointerUp(engine::ui::PointerEventData&) override { buttonPressed = false; }
    // A button hidden while held would otherwise stay held.
    void OnDisable() override { buttonPressed = false; }
};
