// `PlayerTextChatPanel`: the chat bubble of a seat, driven by the room chat code. Depends on
// engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/Component.h"

class PlayerTextChatPanel : public engine::Component {
  public:
    // The message the bubble shows (empty: none).
    std::string shownText;
};
