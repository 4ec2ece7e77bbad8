/*
 * Ties an open dropdown list to the back-key stack through its enable and disable events: enabling
 * pushes the controller, disabling clicks and pops it. The back key only hides the dropdown and
 * leaves the popping to OnDisable. The template's own controller is kept out of both.
 */
#include "lobby/DropdownController.h"

#include "engine/GameObject.h"
#include "engine/ui/Dropdown.h"
#include "frame/AudioController.h"
#include "lobby/PopupController.h"

namespace {
// The search starts above the given object, and the nearest dropdown wins.
engine::ui::Dropdown* ParentDropdown(const engine::GameObject& object) {
    for (auto* node = object.parent(); node; node = node->parent()) {
        if (auto* dropdown = node->GetComponent<engine::ui::Dropdown>()) return dropdown;
    }
    return nullptr;
}
}  // namespace

bool DropdownController::IsTemplate() const { return gameObject().name() == NAME_TO_CHECK; }

void DropdownController::OnEnable() {
    if (IsTemplate()) return;
    PushToStack();
    // Cleared on each opening, so a mute lasts for one closing only.
    disableSfx = false;
}

void DropdownController::OnDisable() {
    if (!IsTemplate()) PopFromStack();
}

void DropdownController::OnDestroy() {
    if (auto* popups = PopupController::GetInstance()) popups->Forget(this);
}

void DropdownController::ForceHide() {
    // Off the stack quietly: hiding the list runs PopFromStack, which makes the one click.
    if (auto* popups = PopupController::GetInstance(); popups && !IsTemplate()) popups->Pop(this);
    if (auto* dropdown = ParentDropdown(gameObject())) dropdown->Hide();
}

void DropdownController::PushToStack() {
    if (auto* popups = PopupController::GetInstance()) popups->Push(this);
}

void DropdownController::PopFromStack() {
    auto* popups = PopupController::GetInstance();
    if (!popups) return;
    if (auto* sounds = AudioController::getInstance(); sounds && !disableSfx) sounds->playButtonClick();
    popups->Pop(this);
}

void DropdownController::OnDeviceBackButtonPressed() {
    if (auto* dropdown = ParentDropdown(gameObject())) dropdown->Hide();
}
