/*
 * Lays out one property row in code and copies the row's figures into its widgets. Build creates
 * the widgets and stores their pointers but leaves them unfilled, so a caller sets propertyName
 * and the two fill values and then calls UpdateView, again after each later change.
 */
#include "economy/EquipmentPropertyView.h"

#include <cmath>
#include <string>

#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "lobby/PopupLayout.h"

namespace {

// Both bars come from here with the same position and size, so they overlap exactly and differ
// just in how far SetFillAmount fills them.
engine::ui::Image& Filler(const char* name, engine::GameObject& parent) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetAnchoredPosition({100, 0});
    object.rectTransform()->SetSizeDelta({300, 24});
    auto& image = object.AddComponent<engine::ui::Image>();
    image.type = engine::ui::Image::Type::Filled;
    image.fillMethod = engine::ui::Image::FillMethod::Horizontal;
    image.raycastTarget = false;
    return image;
}

}  // namespace

EquipmentPropertyView& EquipmentPropertyView::Build(engine::GameObject& parent, int index) {
    auto& root = engine::GameObject::CreateUI("PropertyView" + std::to_string(index), &parent);
    // Rows are 60 units apart, from the top down: index 0 sits at y 60, 1 at 0 and 2 at -60.
    root.rectTransform()->SetAnchoredPosition({0, 60.0f - 60.0f * static_cast<float>(index)});
    root.rectTransform()->SetSizeDelta({700, 50});
    auto& row = root.AddComponent<EquipmentPropertyView>();
    auto& icon = engine::GameObject::CreateUI("PropertyIcon", &root);
    icon.rectTransform()->SetAnchoredPosition({-300, 0});
    icon.rectTransform()->SetSizeDelta({40, 40});
    row.propertyIcon = &icon.AddComponent<engine::ui::Image>();
    row.propertyIcon->raycastTarget = false;
    row.propertyNameText = PopupLayout::AddText("PropertyNameText", root, {-200, 0});
    row.propertyValueText = PopupLayout::AddText("PropertyValueText", root, {-80, 0});
    // The next level's bar is drawn first, under the current one.
    row.nextLevelProgressBarFiller = &Filler("NextLevelProgressBarFiller", root);
    row.currentLevelProgressBarFiller = &Filler("CurrentLevelProgressBarFiller", root);
    return row;
}

// Each widget is checked on its own, so a row with some pointers left null still updates the rest.
void EquipmentPropertyView::UpdateView() {
    if (propertyNameText) propertyNameText->text = propertyName;
    // The whole part of the figure; the small epsilon keeps 0.7 x 10 from reading as 6.
    const auto whole = static_cast<long>(std::floor(currentFillValue * 10 + 1e-4f));
    if (propertyValueText) propertyValueText->text = std::to_string(whole) + "/10";
    if (currentLevelProgressBarFiller) currentLevelProgressBarFiller->SetFillAmount(currentFillValue);
    if (nextLevelProgressBarFiller) nextLevelProgressBarFiller->SetFillAmount(nextFillValue);
}
