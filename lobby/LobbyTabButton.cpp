/*
 * Polls `ui` every frame and treats its change from active to inactive as a click.
 */
#include "lobby/LobbyTabButton.h"

#include "engine/GameObject.h"
#include "engine/ui/Text.h"

void LobbyTabButton::Update() {
    if (!ui) return;
    const bool active = ui->activeInHierarchy();
    if (wasActive && !active) {
        onClick.Invoke();
        if (label) label->color = deselectedColor;
    }
    wasActive = active;
}
