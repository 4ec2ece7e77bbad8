// `TransformSineScale`: breathes its object's local scale between `minScale` and `maxScale`, one
// full cycle every `cycleDuration` seconds of game time. Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

class TransformSineScale : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(TransformSineScale)

  public:
    engine::Vector3 minScale = engine::Vector3::one();
    engine::Vector3 maxScale = engine::Vector3::one();
    float cycleDuration = 1;
    // 0..1: where in the cycle the object is.
    float lerpPos = 0;

    void Update() override;

    // (sin(2 pi time / cycleDuration) + 1) / 2.
    static float SinePosition(float time, float cycleDuration);
};
