// `SimpleStrikerProperties`: one property slot of a striker card, an icon and the figure as text.
// `Build` lays one out under a parent. Depends on engine/Component.h and the engine's widgets.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/Sprite.h"

namespace engine {
class GameObject;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace engine

class SimpleStrikerProperties : public engine::Component {
  public:
    engine::ui::Image* iconImg = nullptr;
    engine::ui::Text* amountText = nullptr;

    static SimpleStrikerProperties& Build(engine::GameObject& parent, int index);

    void SetProperties(engine::SpritePtr iconSprite, std::int32_t currentValue);
};
