/*
 * Grows a bar once, from Awake, by a share of the height lost to cut-outs; a top bar also moves
 * up, while a bottom bar has its upper edge pinned to its anchor.
 */
#include "lobby/SafeScreenScaler.h"

#include "engine/GameObject.h"
#include "engine/Screen.h"

namespace {

// Moves the rectangle's upper-right corner to sit at offset from its upper anchor, keeping the
// lower-left corner where it is.
void SetOffsetMax(engine::RectTransform& rect, engine::Vector2 offset) {
    const engine::Vector2 size = rect.sizeDelta();
    const engine::Vector2 pivot = rect.pivot();
    const engine::Vector2 position = rect.anchoredPosition();
    const engine::Vector2 current(position.x + size.x * (1 - pivot.x), position.y + size.y * (1 - pivot.y));
    const engine::Vector2 change(offset.x - current.x, offset.y - current.y);
    // Size takes the whole change and position only the pivot's share, which is what keeps the
    // lower-left corner still.
    rect.SetSizeDelta({size.x + change.x, size.y + change.y});
    rect.SetAnchoredPosition({position.x + change.x * pivot.x, position.y + change.y * pivot.y});
}

}  // namespace

void SafeScreenScaler::Awake() {
    auto* rect = gameObject().rectTransform();
    if (!rect) return;
    Stretch(*rect, static_cast<float>(engine::Screen::height()), engine::Screen::safeArea().height);
}

// A gap of 90 gives 45, and one of 120 gives 40.
float SafeScreenScaler::StepFor(float gap) { return gap > kLargeGapPixels ? gap / 3 : gap / 2; }

void SafeScreenScaler::Stretch(engine::RectTransform& rect, float screenHeight, float safeHeight) const {
    if (safeHeight == screenHeight) return;
    const float step = StepFor(screenHeight - safeHeight);
    // Growth is added to the present size, so a second call would stretch the bar again.
    const engine::Vector2 size = rect.sizeDelta();
    if (isOnTop) {
        rect.SetSizeDelta({size.x, size.y + step + padding});
        const engine::Vector2 position = rect.anchoredPosition();
        // For a gap of 90 both height and position gain 55; with the pivot at the top, the lower
        // edge stays put.
        rect.SetAnchoredPosition({position.x, position.y + step + padding});
    } else {
        // Growing first lowers the bottom edge by the pivot's share: a gap of 90 adds 30, so 15
        // with a centred pivot. Pinning the upper corner afterwards keeps that edge.
        rect.SetSizeDelta({size.x, size.y + step / 1.5f});
        SetOffsetMax(rect, {0, 0});
    }
}
