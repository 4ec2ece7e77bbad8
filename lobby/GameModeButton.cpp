/*
 * Tints the shine image from a fixed hex colour on press and release; a button with no image just
 * stays unchanged.
 */
#include "lobby/GameModeButton.h"

#include "engine/ui/Image.h"
#include "frame/Globals.h"

namespace {

void Colour(engine::ui::Image* image, const char* hex) {
    if (!image) return;
    const auto c = Globals::GetColorFromHexaDecimal(hex);
    image->color = engine::Color(c.r, c.g, c.b, c.a);
}

}  // namespace

void GameModeButton::OnPressed() { Colour(shine, PRESSED_COLOR); }
void GameModeButton::OnPressedRelease() { Colour(shine, NORMAL_COLOR); }
