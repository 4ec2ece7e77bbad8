/*
 * Turns a tab's click into a selection and tells each button whether it is the chosen one; a
 * button's place in `buttons` is its tab number, so null entries keep their slot.
 */
#include "lobby/LobbyTabBar.h"

#include "lobby/LobbyTabButton.h"

void LobbyTabBar::Start() {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (!buttons[i]) continue;
        const auto index = static_cast<LOBBYTABS>(i);
        buttons[i]->onClick.AddListener([this, index] { SetIndex(index); });
    }
    // Marks the starting tab without raising its click.
    SetIndex(selectedIndex);
}

void LobbyTabBar::SetIndex(LOBBYTABS index) {
    selectedIndex = index;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (!buttons[i]) continue;
        if (static_cast<LOBBYTABS>(i) == index)
            buttons[i]->Select();
        else
            buttons[i]->Deselect();
    }
}
