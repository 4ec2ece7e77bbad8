/*
 * Turns its object each frame by an angle scaled with the frame time, so the frame rate does not
 * change the speed.
 */
#include "lobby/RotateForEver.h"

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"

void RotateForEver::Update() {
    gameObject().transform().Rotate({0, 0, speed * engine::Time::deltaTime()}, engine::Space::Self);
}
