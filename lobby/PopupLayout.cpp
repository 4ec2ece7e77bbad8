#include "lobby/PopupLayout.h"

#include "engine/RectTransform.h"

engine::ui::Text* PopupLayout::AddText(const char* name, engine::GameObject& parent, engine::Vector2 position) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetAnchoredPosition(position);
    auto& text = object.AddComponent<engine::ui::Text>();
    text.raycastTarget = false;
    return &text;
}
