// `RotateForEver`: turns its object about its own z axis by `speed` degrees a second of game time.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

class RotateForEver : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(RotateForEver)

  public:
    float speed = 2;

    void Update() override;
};
