/*
 * Sets an absolute scale rather than multiplying the current one, so repeated calls do not shrink
 * the panel further.
 */
#include "lobby/UiScaler.h"

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "frame/Globals.h"

void UiScaler::UpdateView() {
    const auto* camera = engine::Camera::main();
    if (!camera || camera->aspect() <= Globals::iPadRatio) return;
    gameObject().transform().SetLocalScale({scaleFactor, scaleFactor, scaleFactor});
}
