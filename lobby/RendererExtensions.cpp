/*
 * Counts a rectangle's on-screen corners: each world corner is projected through the camera, or as
 * an overlay when it is null, and tested against the screen in pixels.
 */
#include "lobby/RendererExtensions.h"

#include "engine/Screen.h"

int RendererExtensions::CountCornersVisibleFrom(const engine::RectTransform& rectTransform,
                                                const engine::Camera* camera) {
    const engine::Rect screen(0, 0, static_cast<float>(engine::Screen::width()),
                              static_cast<float>(engine::Screen::height()));
    int visible = 0;
    // Only corners count: a rectangle larger than the screen that covers it entirely can have all
    // four outside and give 0.
    for (const auto& corner : rectTransform.GetWorldCorners()) {
        if (screen.Contains(engine::RectTransformUtility::WorldToScreenPoint(camera, corner))) ++visible;
    }
    return visible;
}
