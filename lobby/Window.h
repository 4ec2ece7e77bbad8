// `Window`: a laid-out panel that remembers whether it is open. Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

class Window : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(Window)

  public:
    bool isOpen = false;

    bool IsOpen() const { return isOpen; }
    void SetIsOpen(bool open) { isOpen = open; }
};
