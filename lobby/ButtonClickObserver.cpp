/*
 * Plays a sound when the button on the same object is clicked and switches that button between its
 * normal and its disabled look. Start attaches the click listener and OnDestroy detaches it.
 * DisableButton saves each graphic's material before replacing it, and EnableButton gives the
 * saved ones back, so the saved list is filled only while the button is disabled.
 */
#include "lobby/ButtonClickObserver.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frame/AudioController.h"

namespace {

// Takes the object's own texts first, then descends through its children at any depth.
void CollectTexts(const engine::GameObject& object, std::vector<engine::ui::Graphic*>& out) {
    for (auto* text : object.GetComponents<engine::ui::Text>()) out.push_back(text);
    for (auto* child : object.children()) CollectTexts(*child, out);
}

}  // namespace

void ButtonClickObserver::Start() {
    auto* button = gameObject().GetComponent<engine::ui::Button>();
    if (!button) return;
    button_ = button;
    // The listener holds a Ref and tests it, so a click that comes after this component is gone
    // does nothing.
    engine::Ref<ButtonClickObserver> self(this);
    listener_ = button->onClick.AddListener([self] {
        if (self) self->OnButtonClick();
    });
}

void ButtonClickObserver::OnDestroy() {
    // The button may be gone first, or Start may have found none; the Ref is then empty and there
    // is nothing to detach.
    if (auto* button = button_.get()) button->onClick.RemoveListener(listener_);
    listener_ = 0;
}

void ButtonClickObserver::OnButtonClick() {
    if (auto* audio = AudioController::getInstance()) audio->playButtonClick();
}

std::vector<engine::ui::Graphic*> ButtonClickObserver::Graphics() const {
    std::vector<engine::ui::Graphic*> graphics;
    // Only the button's own image is taken; images on child objects keep their look.
    if (auto* image = gameObject().GetComponent<engine::ui::Image>()) graphics.push_back(image);
    CollectTexts(gameObject(), graphics);
    return graphics;
}

void ButtonClickObserver::DisableButton() {
    if (auto* button = gameObject().GetComponent<engine::ui::Button>()) button->interactable = false;
    for (auto* graphic : Graphics()) {
        const bool kept = std::any_of(ownMaterials_.begin(), ownMaterials_.end(),
                                      [graphic](const auto& entry) { return entry.first.get() == graphic; });
        // Disabling twice must not take the disabled look for the graphic's own.
        if (!kept) ownMaterials_.emplace_back(graphic, graphic->material);
        graphic->material = disableMaterial;
    }
}

void ButtonClickObserver::EnableButton() {
    if (auto* button = gameObject().GetComponent<engine::ui::Button>()) button->interactable = true;
    for (auto& [graphic, material] : ownMaterials_) {
        // A graphic destroyed while the button was disabled is skipped.
        if (auto* live = graphic.get()) live->material = material;
    }
    // Emptied so that the next DisableButton saves the materials afresh, with any change made in
    // between.
    ownMaterials_.clear();
}
