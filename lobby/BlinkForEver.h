// `BlinkForEver`: a sprite that blinks between black and white for as long as it exists, its
// renderer's material colour ping-ponging `blinkSpeed / 2` times a second. Depends on
// engine/Component.h and engine/SpriteRenderer.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/SpriteRenderer.h"

class BlinkForEver : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(BlinkForEver)

  public:
    engine::Ref<engine::SpriteRenderer> blinkImage;
    float blinkSpeed = 40;

    void Update() override;
    void RemapReferences(const engine::CopyMap& map) override { map.Remap(blinkImage); }

    // The brightness at a time (seconds): 0..1 and back every 2 / blinkSpeed seconds.
    static float Brightness(float time, float blinkSpeed);
};
