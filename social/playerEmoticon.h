// `playerEmoticon`: the emoji bubble of a seat: a text emoticon or an animated emoji shown for a
// few seconds. Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class GameObject;
class Sprite;
}  // namespace engine

class playerEmoticon : public engine::Component {
  public:
    // What the bubble shows now.
    std::string shownText;
    const engine::Sprite* shownIcon = nullptr;
    engine::Ref<engine::GameObject> animatedEmoji;
    float remainingSeconds = 0;

    void Update() override;

    // Hides any animated emoji and shows the icon with the text for destroyTime seconds.
    void ShowTextEmticon(float destroyTime, const engine::Sprite* icon, const std::string& text);
    // Replaces the animated emoji with a new copy of the template for destroyTime seconds.
    void ShowAnimatedEmoji(float destroyTime, const engine::GameObject& emojiTemplate);
    bool IsShowing() const { return remainingSeconds > 0; }

  private:
    void Clear();
};
