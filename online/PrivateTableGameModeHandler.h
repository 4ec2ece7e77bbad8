// `PrivateTableGameModeHandler`: the classic/freestyle switch over the room view's private
// carousels: the chosen mode's picture in colour and its label white, the other grey. Its two
// buttons call the room view's OnCarromSelected and OnFreestyleSelected. Depends on
// engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

class PrivateTableGameModeHandler : public engine::Component {
  public:
    engine::ui::Image* carromImg = nullptr;
    engine::ui::Image* DesaturatedcarromImg = nullptr;
    engine::ui::Image* freestleImg = nullptr;
    engine::ui::Image* DesaturatedfreestleImg = nullptr;
    engine::ui::Text* carromText = nullptr;
    engine::ui::Text* freestyleText = nullptr;
    engine::GameObject* carromButtonParent = nullptr;
    engine::GameObject* freeStyleButtonParent = nullptr;
    engine::ui::Button* carromBtn = nullptr;
    engine::ui::Button* freestleBtn = nullptr;
    bool isCarromActive = true;

    void UpdateView(bool isCarromSelected);
};
