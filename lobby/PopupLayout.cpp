/*
 * Creates the small widget objects that popups assemble in code: each helper makes a UI object
 * under the given parent, places it and returns the part the caller goes on to fill or wire. The
 * helpers that take a size go through Rect, while the unsized text sets only a position and so
 * keeps the engine's default size. Texts and pictures give up being touch targets, so that a touch
 * on them reaches the control behind.
 */
#include "lobby/PopupLayout.h"

#include <utility>

#include "engine/RectTransform.h"

engine::GameObject& PopupLayout::Rect(std::string name, engine::GameObject& parent, engine::Vector2 position,
                                      engine::Vector2 size) {
    auto& object = engine::GameObject::CreateUI(std::move(name), &parent);
    object.rectTransform()->SetAnchoredPosition(position);
    object.rectTransform()->SetSizeDelta(size);
    return object;
}

engine::ui::Text* PopupLayout::AddText(std::string name, engine::GameObject& parent, engine::Vector2 position) {
    auto& object = engine::GameObject::CreateUI(std::move(name), &parent);
    object.rectTransform()->SetAnchoredPosition(position);
    auto& text = object.AddComponent<engine::ui::Text>();
    text.raycastTarget = false;
    return &text;
}

engine::ui::Text* PopupLayout::AddText(std::string name, engine::GameObject& parent, engine::Vector2 position,
                                       engine::Vector2 size) {
    auto& text = Rect(std::move(name), parent, position, size).AddComponent<engine::ui::Text>();
    text.raycastTarget = false;
    return &text;
}

engine::ui::Image* PopupLayout::AddImage(std::string name, engine::GameObject& parent, engine::Vector2 position,
                                         engine::Vector2 size) {
    auto& image = Rect(std::move(name), parent, position, size).AddComponent<engine::ui::Image>();
    image.raycastTarget = false;
    return &image;
}

engine::ui::Button* PopupLayout::AddButton(std::string name, engine::GameObject& parent, engine::Vector2 position,
                                           engine::Vector2 size) {
    auto& object = Rect(std::move(name), parent, position, size);
    auto& button = object.AddComponent<engine::ui::Button>();
    // The image sits on the button's own object, so the drawn area and the button share one
    // rectangle and move or resize together.
    button.targetGraphic = &object.AddComponent<engine::ui::Image>();
    return &button;
}

engine::ui::Button* PopupLayout::AddButton(std::string name, engine::GameObject& parent, engine::Vector2 position,
                                           engine::Vector2 size, const std::string& label) {
    auto* button = AddButton(std::move(name), parent, position, size);
    // The label is a child of the button and lets touches through, so a tap on the words still
    // lands on the button's image. Callers who want to change the text later have to find it by
    // its name, since only the button is returned.
    AddText("Label", button->gameObject(), {0, 0})->text = label;
    return button;
}
