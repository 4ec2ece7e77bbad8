/*
 * Turns the safe area from pixels into anchor fractions of the screen and sets them on the
 * object's rectangle, once from Awake.
 */
#include "lobby/SafeScreenController.h"

#include "engine/GameObject.h"
#include "engine/Screen.h"

void SafeScreenController::Awake() {
    rect = gameObject().rectTransform();
    ApplySafeArea();
}

SafeScreenController::Anchors SafeScreenController::AnchorsFor(engine::Vector2 screenSize, engine::Rect safeArea) {
    const float gap = screenSize.y - safeArea.height;
    const bool tall = gap > kTallCutOutPixels;
    Anchors anchors;
    // On a 1000 x 2000 screen with a safe area from y 100, 1800 tall, the gap is 200. The vertical
    // anchors 0.05 and 0.95 then become 0.0175 and 0.969.
    anchors.min = {safeArea.x / screenSize.x, safeArea.y / screenSize.y};
    anchors.max = {(safeArea.x + safeArea.width) / screenSize.x, (safeArea.y + safeArea.height) / screenSize.y};
    if (tall) {
        anchors.min.y *= kLowerAnchorFactor;
        anchors.max.y *= kUpperAnchorFactor;
    }
    return anchors;
}

void SafeScreenController::ApplySafeArea() {
    if (!rect) return;
    const engine::Vector2 screen(static_cast<float>(engine::Screen::width()),
                                 static_cast<float>(engine::Screen::height()));
    const engine::Rect safe = engine::Screen::safeArea();
    // Only height is compared, so a cut-out at the sides alone leaves the anchors as laid out.
    if (safe.height == screen.y) return;
    const Anchors anchors = AnchorsFor(screen, safe);
    rect->SetAnchors(anchors.min, anchors.max);
}
