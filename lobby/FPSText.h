// `FPSText`: a frame-time read-out: the unscaled frame time smoothed over about ten frames, shown
// as "16.7 ms (60 fps)". Depends on engine/ui/Text.h.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/ui/Text.h"

class FPSText : public engine::Component {
  public:
    float deltaTime = 0;
    engine::ui::Text* fpsTxt = nullptr;

    // The read-out of a smoothed frame time in seconds.
    static std::string Format(float deltaTimeSeconds);
    void Update() override;
};
