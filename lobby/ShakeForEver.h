// `ShakeForEver`: rocks its object about its forward axis. Each frame adds a turn of
// `amount` x sin(time x `speed`) radians (in degrees), so the object sways with the sine's phase.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

class ShakeForEver : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(ShakeForEver)

  public:
    static constexpr float kDegreesPerRadian = 57.29578f;

    float speed = 1;
    float amount = 1;

    void Update() override;
};
