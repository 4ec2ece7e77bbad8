/*
 * Each frame turns game time into a blend position and mixes the four colour channels of the
 * graphic by it.
 */
#include "lobby/MaskableGraphicSineColor.h"

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "lobby/TransformSineScale.h"

void MaskableGraphicSineColor::Awake() { graphic = gameObject().GetComponent<engine::ui::Graphic>(); }

void MaskableGraphicSineColor::Update() {
    lerpPos = TransformSineScale::SinePosition(engine::Time::time(), cycleDuration);
    auto* target = graphic.get();
    if (!target) return;
    // With red 1 in `colorA`, 0 in `colorB` and `lerpPos` 0.25, red becomes 0.75.
    target->color = {colorA.r + (colorB.r - colorA.r) * lerpPos, colorA.g + (colorB.g - colorA.g) * lerpPos,
                     colorA.b + (colorB.b - colorA.b) * lerpPos, colorA.a + (colorB.a - colorA.a) * lerpPos};
}
