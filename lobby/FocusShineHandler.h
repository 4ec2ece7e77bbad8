// `FocusShineHandler`: a highlight that walks over a row of objects, one at a time, each shown for
// `delay` seconds of game time, from the first frame on. The tutorial switches it off on the
// objects it clones. Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class GameObject;
}

class FocusShineHandler : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(FocusShineHandler)

  public:
    std::vector<engine::Ref<engine::GameObject>> allShine;
    float delay = 1.5f;
    int shineCount = 0;
    int currentIndex = 0;
    float startTime = 0;

    void Start() override { shineCount = static_cast<int>(allShine.size()); }
    void Update() override;
    void RemapReferences(const engine::CopyMap& map) override;
};
