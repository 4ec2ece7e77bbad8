// `SafeScreenController`: fits a panel's anchors into the screen's safe area (the part that notches
// and rounded corners leave), once, when the component is created. On a screen with a tall cut-out
// (more than 70 pixels of height lost) the panel reaches a little further up and down than the safe
// area, as the panels were drawn for. Depends on engine/Component.h and engine/RectTransform.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/RectTransform.h"

class SafeScreenController : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(SafeScreenController)

  public:
    // Lost height above which the vertical anchors are widened.
    static constexpr float kTallCutOutPixels = 70;
    static constexpr float kLowerAnchorFactor = 0.35f;
    static constexpr float kUpperAnchorFactor = 1.02f;

    // The object's own rectangle, taken when the component is created; null on a non-UI object.
    engine::RectTransform* rect = nullptr;

    void Awake() override;
    void RemapReferences(const engine::CopyMap& map) override { map.Remap(rect); }

    // The anchors for a screen of screenSize pixels with the given safe area: (min, max).
    struct Anchors {
        engine::Vector2 min;
        engine::Vector2 max;
    };
    static Anchors AnchorsFor(engine::Vector2 screenSize, engine::Rect safeArea);

    // Applies the current screen's safe area; nothing when it is as tall as the screen.
    void ApplySafeArea();
};
