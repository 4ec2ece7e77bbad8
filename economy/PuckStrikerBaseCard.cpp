/*
 * Builds a display-only progress bar with its picture and text, and redraws it from value and
 * limit. The owner sets both fields and then calls UpdateView; setting them alone changes nothing
 * on screen.
 */
#include "economy/PuckStrikerBaseCard.h"

#include <algorithm>
#include <string>

#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "lobby/PopupLayout.h"

PuckStrikerBaseCard& PuckStrikerBaseCard::Build(engine::GameObject& parent) {
    auto& root = engine::GameObject::CreateUI("ProgressCard", &parent);
    root.rectTransform()->SetSizeDelta({220, 40});
    auto& card = root.AddComponent<PuckStrikerBaseCard>();
    auto& image = engine::GameObject::CreateUI("ProgressImage", &root);
    image.rectTransform()->SetSizeDelta({220, 40});
    image.AddComponent<engine::ui::Image>().raycastTarget = false;
    card.progressImage = &image;
    auto& slider = engine::GameObject::CreateUI("FragmentProgressSlider", &root);
    slider.rectTransform()->SetSizeDelta({200, 30});
    card.fragmentProgressSlider = &slider.AddComponent<engine::ui::Slider>();
    card.fragmentProgressSlider->interactable = false;
    card.fragmentProgressText = PopupLayout::AddText("FragmentProgressText", root, {0, 0});
    return card;
}

void PuckStrikerBaseCard::UpdateView() {
    // Written before the clamp: 120 of 100 reads "120/100", while value becomes 100 and the bar is
    // full. Since value is overwritten, the owner sets it anew before each call, or the text would
    // show the clamped figure.
    if (fragmentProgressText) fragmentProgressText->text = std::to_string(value) + "/" + std::to_string(limit);
    // A negative limit (the top level) gives an empty range: the value stays as it is and the bar
    // reads full, as a finished progress.
    value = limit >= MINVAL ? std::clamp(value, MINVAL, limit) : std::max(value, MINVAL);
    if (fragmentProgressSlider) {
        fragmentProgressSlider->SetRange(0, 1);
        // A limit of 0 also counts as full, which avoids dividing by zero.
        const float fill = limit > 0 ? static_cast<float>(value) / static_cast<float>(limit) : 1.0f;
        fragmentProgressSlider->SetValueWithoutNotify(fill);
    }
}
