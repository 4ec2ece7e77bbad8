/*
 * Adds a sine-driven turn to the rotation the object already has, so each frame builds on the
 * last.
 */
#include "lobby/ShakeForEver.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"

void ShakeForEver::Update() {
    const float degrees = amount * std::sin(engine::Time::time() * speed) * kDegreesPerRadian;
    gameObject().transform().Rotate({0, 0, degrees}, engine::Space::Self);
}
