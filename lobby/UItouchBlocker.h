// `UItouchBlocker`: swallows every touch for a short while (a view that has just opened must not
// take the tap that opened it). A full-screen `blocker` object is shown, and hidden again after the
// given game-time seconds. Every call schedules a release of its own: a shorter block that follows
// a longer one does not extend it, and the first release due ends the blocking.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class GameObject;
}

class UItouchBlocker : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(UItouchBlocker)

  public:
    float blockUIForSeconds = 0.1f;
    engine::Ref<engine::GameObject> blocker;
    bool disableOnStart = true;

    void Start() override;
    void RemapReferences(const engine::CopyMap& map) override { map.Remap(blocker); }

    // Shows the blocker and schedules UnblockUI after seconds of game time (it runs while this
    // object is inactive too).
    void BlockTouchFor(float seconds);
    void UnblockUI();
};
