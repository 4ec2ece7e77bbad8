// `RendererExtensions`: whether a rectangle of the interface is on screen, by its four world corners
// as a camera (null: a screen-space overlay) puts them on the screen. The level map and the
// leaderboard cards use it to tell which cards are in view. Depends on engine/RectTransform.h and
// engine/Camera.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Camera.h"
#include "engine/RectTransform.h"

class RendererExtensions {
  public:
    // How many of the rectangle's corners land inside the screen (0, 0, width, height).
    static int CountCornersVisibleFrom(const engine::RectTransform& rectTransform, const engine::Camera* camera);
    static bool IsVisibleFrom(const engine::RectTransform& rectTransform, const engine::Camera* camera) {
        return CountCornersVisibleFrom(rectTransform, camera) > 0;
    }
    static bool IsFullyVisibleFrom(const engine::RectTransform& rectTransform, const engine::Camera* camera) {
        return CountCornersVisibleFrom(rectTransform, camera) == 4;
    }
};
