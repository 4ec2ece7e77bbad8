#include "lobby/DropdownController.h"

#include "engine/GameObject.h"
#include "engine/ui/Dropdown.h"
#include "lobby/PopupController.h"

namespace {
engine::ui::Dropdown* ParentDropdown(const engine::GameObject& object) {
    for (auto* node = object.parent(); node; node = node->parent()) {
        if (auto* dropdown = node->GetComponent<engine::ui::Dropdown>()) return dropdown;
    }
    return nullptr;
}
}  // namespace

bool DropdownController::IsTemplate() const {
    auto* dropdown = ParentDropdown(gameObject());
    return dropdown && dropdown->templateRect && &dropdown->templateRect->gameObject() == &gameObject();
}

void DropdownController::Start() {
    if (!IsTemplate() && PopupController::instance) PopupController::instance->PushToBackStack(this);
}

void DropdownController::ForceHide() {
    if (!IsTemplate() && PopupController::instance) PopupController::instance->RemoveFromBackStack(this);
    if (auto* dropdown = ParentDropdown(gameObject())) dropdown->Hide();
}
