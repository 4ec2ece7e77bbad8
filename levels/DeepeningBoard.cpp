#include "levels/DeepeningBoard.h"

#include "levels/DeepeningHelper.h"
#include "levels/PopupDeepeningLevel.h"
#include "lobby/PopupController.h"

void DeepeningBoard::PauseGame() {
    if (!levelRunning) return;
    auto* popups = PopupController::instance;
    if (popups) {
        if (popups->popupDeepeningLevel && popups->popupDeepeningLevel->IsViewVisible()) return;
        if (popups->popupDeepeningLevelEnd && popups->popupDeepeningLevelEnd->IsViewVisible()) return;
        if (popups->popupPauseMenu) popups->popupPauseMenu->ShowView();
    }
    DeepeningHelper::isGamePaused = true;
}
