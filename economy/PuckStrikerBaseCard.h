// `PuckStrikerBaseCard`: the fragment progress of an equipment card: "value/limit" as text (the
// figures as given, so an item at its top level reads "n/-1") and a slider at value / limit, the
// value clamped to 0..limit first. `Build` lays one out under a parent.
// Depends on engine/Component.h and the engine's widgets.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "engine/Component.h"

namespace engine {
class GameObject;
namespace ui {
class Slider;
class Text;
}  // namespace ui
}  // namespace engine

class PuckStrikerBaseCard : public engine::Component {
  public:
    static constexpr std::int32_t MINVAL = 0;

    engine::ui::Slider* fragmentProgressSlider = nullptr;
    engine::ui::Text* fragmentProgressText = nullptr;
    engine::GameObject* progressImage = nullptr;
    std::int32_t value = 0;
    std::int32_t limit = 0;

    static PuckStrikerBaseCard& Build(engine::GameObject& parent);

    void UpdateView();
};
