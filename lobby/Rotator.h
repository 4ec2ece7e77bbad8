// `Rotator`: turns its object in its own space by `rotationalVelocity` degrees a second, times
// `multiplyer` and the game's time scale (on top of the scaled frame time).
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

class Rotator : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(Rotator)

  public:
    // Degrees per second about x, y and z.
    engine::Vector3 rotationalVelocity;
    float multiplyer = 2;

    void Update() override;
};
