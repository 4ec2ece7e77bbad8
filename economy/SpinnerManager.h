// `SpinnerManager`: the busy indicator of a pack card: while it plays, its icon shows and turns by
// `oneStepAngle` degrees each time more than `timeStamp` seconds have passed since its last step.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/RectTransform.h"

class SpinnerManager : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(SpinnerManager)

  public:
    SpinnerManager() = default;

    engine::RectTransform* spinIcon = nullptr;
    float timeStamp = 0.05f;
    float oneStepAngle = 30.0f;
    bool shouldPlaySpinner = false;
    float startTime = 0;

    void playSpinner();
    void stopSpinner();
    void Update() override;
    void RemapReferences(const engine::CopyMap& map) override { map.Remap(spinIcon); }
};
