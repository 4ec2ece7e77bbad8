// `PopupLayout`: the pieces the popups that lay themselves out in code share: a label that lets
// touches through, and the one-time wiring of a button to one of the popup's own operations.
// Depends on the engine's objects and widgets.
//
// Thread safety: main thread only.
#pragma once

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

struct PopupLayout {
    // A text object named name under parent, at position, that is no touch target.
    static engine::ui::Text* AddText(const char* name, engine::GameObject& parent, engine::Vector2 position);

    // Wires button's click to popup's action, once: a popup laid out by its Build binds there and
    // again in Awake, and bound keeps the second from adding a second listener. A click after the
    // popup is destroyed does nothing. Without a button nothing is bound (and bound stays false).
    template <class Popup>
    static void BindOnce(bool& bound, engine::ui::Button* button, Popup& popup, void (Popup::*action)()) {
        if (bound || !button) return;
        bound = true;
        engine::Ref<Popup> self(&popup);
        button->onClick.AddListener([self, action] {
            if (self) (self.get()->*action)();
        });
    }
};
