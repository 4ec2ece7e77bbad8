// `SafeScreenScaler`: stretches a top or bottom bar into the height the screen's cut-outs take, so
// its background reaches the screen's edge while its contents stay in the safe area. Runs once,
// when the component is created. Depends on engine/Component.h and engine/RectTransform.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/RectTransform.h"

class SafeScreenScaler : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(SafeScreenScaler)

  public:
    // Lost height above which a third of it is taken instead of a half.
    static constexpr float kLargeGapPixels = 100;

    bool isOnTop = true;
    // Screen units added to a top bar's stretch.
    float padding = 10;

    void Awake() override;

    // The stretch for a lost height of gap pixels.
    static float StepFor(float gap);
    // Stretches rect for a screen of screenHeight pixels whose safe area is safeHeight tall.
    void Stretch(engine::RectTransform& rect, float screenHeight, float safeHeight) const;
};
