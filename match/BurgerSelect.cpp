/*
 * Turns a click into a dropdown choice by text: what follows the colon in the clicked object's
 * name is trimmed and searched for among the dropdown's options, so item names and option texts
 * have to agree. A failed step logs an error and returns before the dropdown, the list or the
 * listeners are touched. On success the value is set first, so listeners of the event already find
 * the new choice.
 */
#include "match/BurgerSelect.h"

#include "engine/GameObject.h"
#include "frame/clog.h"
#include "lobby/DropdownController.h"

namespace {
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}
}  // namespace

void BurgerSelect::OnPointerClick(engine::ui::PointerEventData& eventData) {
    if (!eventData.selectedObject) {
        clog::error("Burger menu --> eventData.selectedObject == null");
        return;
    }
    const std::string& itemName = eventData.selectedObject->name();
    const auto colon = itemName.find(':');
    // Also refuses a name that ends at its colon. "Item 2: Exit" passes and yields " Exit", which
    // the trim turns into "Exit".
    if (colon == std::string::npos || itemName.size() <= colon + 1) {
        clog::error("Burger menu --> semicoloumnIndex<0 || itemName.Length<=semicoloumnIndex+1");
        return;
    }
    const std::string text = Trim(itemName.substr(colon + 1));
    clog::log("Select item " + text, clog::LEVEL::LEVEL3);
    if (!dropdown) {
        clog::error("Burger menu --> Couldn't find the item. " + text);
        return;
    }
    int index = -1;
    for (std::size_t i = 0; i < dropdown->options.size(); ++i) {
        if (dropdown->options[i].text == text) {
            // With duplicate texts the first option wins.
            index = static_cast<int>(i);
            break;
        }
    }
    if (index < 0) {
        clog::error("Burger menu --> Couldn't find the item. " + text);
        return;
    }
    dropdown->SetValue(index);
    engine::ui::EventSystem::SetSelectedGameObject(&gameObject());
    // The controller of the open list, not the one of the list's template.
    auto* list = dropdown->list();
    if (auto* controller = list ? list->GetComponentInChildren<DropdownController>(true) : nullptr) {
        controller->disableSfx = true;
        controller->ForceHide();
    } else {
        dropdown->Hide();
    }
    engine::ui::PointerEventData record;
    record.selectedObject = &gameObject();
    onBurgerMenuSelection.Invoke(record);
}
