// `ChestRewardCard`: the coin or gem card of the chest opening: the icon, its background and the
// amount, with the glow and shine effects the opening switches.
// Depends on engine/Component.h, engine/Sprite.h and engine/ui.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/Sprite.h"

namespace engine {
class GameObject;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace engine

class ChestRewardCard : public engine::Component {
  public:
    engine::ui::Image* itemImage = nullptr;
    engine::ui::Image* cardBGImage = nullptr;
    engine::ui::Image* bottomGlowImage = nullptr;
    engine::SpritePtr coinSprite;
    engine::SpritePtr gemSprite;
    engine::SpritePtr coinBgSprite;
    engine::SpritePtr gemBgSprite;
    engine::ui::Text* rewardAmount = nullptr;
    engine::GameObject* uiShineBg = nullptr;
    engine::GameObject* uiShineIcon = nullptr;

    // A card laid out under parent.
    static ChestRewardCard& Build(engine::GameObject& parent, const std::string& name);

    // rewardType "coins" or "gems".
    void SetCoinAmount(const std::string& rewardType, std::int64_t amount);
    void SetAllParticlesVisibility(bool show);
    // Off fades the glow out in 0.5 s before it goes.
    void SetBottomGlowVisibility(bool show);
};
