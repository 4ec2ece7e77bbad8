// `MaskableGraphicSineColor`: sweeps the colour of the graphic on its object between `colorA` and
// `colorB`, one full cycle every `cycleDuration` seconds of game time. The graphic is looked up once,
// when the component is created. Depends on engine/Component.h and engine/ui/Graphic.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/Graphic.h"

class MaskableGraphicSineColor : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(MaskableGraphicSineColor)

  public:
    engine::Color colorA = engine::Color::white();
    engine::Color colorB = engine::Color::black();
    float cycleDuration = 1;
    float lerpPos = 0;
    engine::Ref<engine::ui::Graphic> graphic;

    void Awake() override;
    void Update() override;
    void RemapReferences(const engine::CopyMap& map) override { map.Remap(graphic); }
};
