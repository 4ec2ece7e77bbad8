// `GlowingEquipmentCard`: what the striker and puck cards share for the chest opening's reveal: the
// bottom glow under the card and the two shine effects. `SetBottomGlowVisibility(true)` shows the
// glow at full opacity; `false` fades it out over half a second, then hides it.
// `SetAllParticlesVisibility` shows or hides the glow's holder and both shines together.
// Depends on engine/Component.h and the engine's image widget.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {
class GameObject;
namespace ui {
class Image;
}  // namespace ui
}  // namespace engine

class GlowingEquipmentCard : public engine::Component {
  public:
    static constexpr float kGlowFadeSeconds = 0.5f;

    engine::GameObject* uiShineBg = nullptr;
    engine::GameObject* uiShineIcon = nullptr;
    // A handle rather than a pointer: the chest opening may tear the glow down while it fades.
    engine::Ref<engine::ui::Image> bottomGlowImage;

    void SetAllParticlesVisibility(bool show);
    void SetBottomGlowVisibility(bool show);
    static engine::Color ChangeColorOpacity(engine::Color color, float opacity);

  private:
    engine::Routine FadeGlow();
    engine::Coroutine glowFade_;
};
