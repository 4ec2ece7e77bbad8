#include "lobby/PopupController.h"

#include <algorithm>

void PopupController::PushToBackStack(const engine::Component* entry) {
    RemoveFromBackStack(entry);
    backStack_.push_back(entry);
}

void PopupController::RemoveFromBackStack(const engine::Component* entry) {
    backStack_.erase(std::remove(backStack_.begin(), backStack_.end(), entry), backStack_.end());
}

bool PopupController::IsOnBackStack(const engine::Component* entry) const {
    return std::find(backStack_.begin(), backStack_.end(), entry) != backStack_.end();
}
