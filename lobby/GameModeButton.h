// `GameModeButton`: the pressed look of a lobby mode button: its shine image greys while pressed.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

namespace engine::ui {
class Image;
}

class GameModeButton : public engine::Component {
  public:
    static constexpr const char* PRESSED_COLOR = "C8C8C8";
    static constexpr const char* NORMAL_COLOR = "FFFFFF";

    engine::ui::Image* shine = nullptr;

    void OnPressed();
    void OnPressedRelease();
};
