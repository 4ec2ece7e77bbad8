// `LobbyTabButton`: one tab of the lobby's bottom bar. Its looks follow the events the scene wires
// (onSelection, onDeselection); it may watch an object (`ui`), and when that object closes the tab
// clicks itself, so the bar marks it again, and greys its label.
// Depends on engine/Component.h, engine/Event.h and engine/Math.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class Text;
}

class LobbyTabButton : public engine::Component {
  public:
    // The object watched; may be absent.
    engine::GameObject* ui = nullptr;
    engine::Event<> onClick;
    engine::Event<> onSelection;
    engine::Event<> onDeselection;
    engine::ui::Text* label = nullptr;
    engine::Color selectedColor = engine::Color::white();
    engine::Color deselectedColor = engine::Color::white();
    // `ui` was active in the previous frame.
    bool wasActive = false;

    void Select() { onSelection.Invoke(); }
    void Deselect() { onDeselection.Invoke(); }
    void Click() { onClick.Invoke(); }

    void Update() override;
};
