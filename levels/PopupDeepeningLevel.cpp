/*
 * Records that the popup has been built and counts each refresh.
 */
#include "levels/PopupDeepeningLevel.h"

void PopupDeepeningLevel::UpdateView() {
    built = true;
    ++refreshes;
}
