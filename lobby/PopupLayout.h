// `PopupLayout`: the pieces the popups and cards that lay themselves out in code share: a
// rectangle at a place and size, a label or picture that lets touches through, a button drawn by
// its own image, and the one-time wiring of a button to one of the popup's own operations.
// Depends on the engine's objects and widgets.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

struct PopupLayout {
    // An empty object named name under parent, at position, size large.
    static engine::GameObject& Rect(std::string name, engine::GameObject& parent, engine::Vector2 position,
                                    engine::Vector2 size);

    // A text object named name under parent, at position, that is no touch target; the first
    // keeps the engine's default size.
    static engine::ui::Text* AddText(std::string name, engine::GameObject& parent, engine::Vector2 position);
    static engine::ui::Text* AddText(std::string name, engine::GameObject& parent, engine::Vector2 position,
                                     engine::Vector2 size);

    // A picture that is no touch target.
    static engine::ui::Image* AddImage(std::string name, engine::GameObject& parent, engine::Vector2 position,
                                       engine::Vector2 size);

    // A button whose own image is its target graphic; with a label, a text "Label" at its centre
    // reads it.
    static engine::ui::Button* AddButton(std::string name, engine::GameObject& parent, engine::Vector2 position,
                                         engine::Vector2 size);
    static engine::ui::Button* AddButton(std::string name, engine::GameObject& parent, engine::Vector2 position,
                                         engine::Vector2 size, const std::string& label);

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
