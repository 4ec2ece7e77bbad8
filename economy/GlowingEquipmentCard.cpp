/*
 * Switches a card's glow and shine objects on and off, and fades the glow through a coroutine
 * whose handle, glowFade_, lets the next visibility change cancel a fade still running.
 */
#include "economy/GlowingEquipmentCard.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Image.h"

namespace {

void Show(engine::GameObject* object, bool on) {
    if (object) object->SetActive(on);
}

}  // namespace

void GlowingEquipmentCard::SetAllParticlesVisibility(bool show) {
    if (bottomGlowImage)
        if (auto* holder = bottomGlowImage->gameObject().transform().parent()) Show(&holder->gameObject(), show);
    Show(uiShineBg, show);
    Show(uiShineIcon, show);
}

void GlowingEquipmentCard::SetBottomGlowVisibility(bool show) {
    if (!bottomGlowImage) return;
    // A running fade must stop first, or it would go on lowering the opacity and then hide a glow
    // that was just shown.
    if (glowFade_) StopCoroutine(glowFade_);
    glowFade_ = {};
    if (show) {
        bottomGlowImage->gameObject().SetActive(true);
        bottomGlowImage->color = ChangeColorOpacity(bottomGlowImage->color, 1);
        return;
    }
    if (gameObject().activeInHierarchy()) glowFade_ = StartCoroutine(FadeGlow());
}

engine::Routine GlowingEquipmentCard::FadeGlow() {
    // Fading starts at the current opacity, so there is no jump: from 0.8, after 0.25 of 0.5
    // seconds, it is 0.4.
    const float start = bottomGlowImage->color.a;
    for (float t = 0; t < kGlowFadeSeconds;) {
        co_await engine::NextFrame();
        t += engine::Time::deltaTime();
        if (!bottomGlowImage) co_return;
        const float left = 1 - std::min(1.0f, t / kGlowFadeSeconds);
        bottomGlowImage->color = ChangeColorOpacity(bottomGlowImage->color, start * left);
    }
    bottomGlowImage->gameObject().SetActive(false);
}

engine::Color GlowingEquipmentCard::ChangeColorOpacity(engine::Color color, float opacity) {
    color.a = opacity;
    return color;
}
