// `EquipmentPropertyView`: one property row of the striker upgrade popup: icon, name, the current
// figure as "n/10", and two bars, the next level's behind the current one so the gain shows.
// `Build` lays one out under a parent. Depends on engine/Component.h and the engine's widgets.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/Component.h"

namespace engine {
class GameObject;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace engine

class EquipmentPropertyView : public engine::Component {
  public:
    engine::ui::Image* propertyIcon = nullptr;
    engine::ui::Text* propertyNameText = nullptr;
    engine::ui::Text* propertyValueText = nullptr;
    engine::ui::Image* currentLevelProgressBarFiller = nullptr;
    engine::ui::Image* nextLevelProgressBarFiller = nullptr;
    std::string propertyName;
    // 0 to 1: the figure / 10.
    float currentFillValue = 0;
    float nextFillValue = 0;

    static EquipmentPropertyView& Build(engine::GameObject& parent, int index);

    void UpdateView();
};
