/*
 * Turns a busy icon in fixed steps, from playSpinner until stopSpinner hides it.
 */
#include "economy/SpinnerManager.h"

#include "engine/GameObject.h"
#include "engine/Time.h"

void SpinnerManager::playSpinner() {
    shouldPlaySpinner = true;
    startTime = engine::Time::time();
    if (spinIcon) spinIcon->gameObject().SetActive(true);
}

void SpinnerManager::stopSpinner() {
    shouldPlaySpinner = false;
    if (spinIcon) spinIcon->gameObject().SetActive(false);
}

void SpinnerManager::Update() {
    if (!shouldPlaySpinner || !spinIcon) return;
    const float now = engine::Time::time();
    if (now - startTime <= timeStamp) return;
    // Restarting from now, not from the missed due time, means a long frame gives one step, not
    // several.
    startTime = now;
    spinIcon->Rotate({0, 0, oneStepAngle});
}
