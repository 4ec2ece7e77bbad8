// `PlayerSearchAnimScroller`: the scrolling avatar strip shown in a seat while an opponent is
// searched; the seat view switches its object on and off. Each frame the strip's vertical scrollbar
// moves on by speed × frame time and starts again at 0 once it reaches the end.
// Depends on engine/Component.h and engine/ui/ScrollView.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/ui/ScrollView.h"

class PlayerSearchAnimScroller : public engine::Component {
  public:
    // The strip's scroll view; a view without a vertical scrollbar does not move.
    engine::Ref<engine::ui::ScrollView> scrollRect;
    float speed = 4.0f;

    void Update() override;
};
