/*
 * Builds one icon-and-number slot of a striker card and fills it: Build creates the widgets, and
 * SetProperties later swaps in the sprite and figure.
 */
#include "economy/SimpleStrikerProperties.h"

#include <string>
#include <utility>

#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "lobby/PopupLayout.h"

SimpleStrikerProperties& SimpleStrikerProperties::Build(engine::GameObject& parent, int index) {
    auto& root = engine::GameObject::CreateUI("Property" + std::to_string(index), &parent);
    // Slots are 50 wide and centred on the parent: index 0 sits at x = -100, index 2 at 0 and
    // index 4 at 100.
    root.rectTransform()->SetAnchoredPosition({-100.0f + 50.0f * static_cast<float>(index), 0});
    root.rectTransform()->SetSizeDelta({50, 30});
    auto& slot = root.AddComponent<SimpleStrikerProperties>();
    auto& icon = engine::GameObject::CreateUI("Icon", &root);
    icon.rectTransform()->SetSizeDelta({24, 24});
    slot.iconImg = &icon.AddComponent<engine::ui::Image>();
    slot.iconImg->raycastTarget = false;
    slot.amountText = PopupLayout::AddText("Amount", root, {14, 0});
    return slot;
}

void SimpleStrikerProperties::SetProperties(engine::SpritePtr iconSprite, std::int32_t currentValue) {
    if (iconImg) iconImg->sprite = std::move(iconSprite);
    if (amountText) amountText->text = std::to_string(currentValue);
}
