/*
 * Turns the draining progress bar into a percentage: a fill of 0.25 gives 75.
 */
#include "levels/DeepeningScorePanel.h"

float DeepeningScorePanel::GetCurrentGameplayPercent() const {
    if (!progressBar) return 0;
    return 100.0f * (1.0f - progressBar->fillAmount());
}
