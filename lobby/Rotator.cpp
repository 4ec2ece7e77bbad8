/*
 * Turns its object each frame; the time scale counts twice, so at 0.5 it turns at a quarter of its
 * speed.
 */
#include "lobby/Rotator.h"

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"

void Rotator::Update() {
    const float factor = engine::Time::deltaTime() * engine::Time::timeScale() * multiplyer;
    gameObject().transform().Rotate(rotationalVelocity * factor, engine::Space::Self);
}
