// `RibbonText`: the scene's single centre ribbon (static `instance`, null when the scene has none).
// So far the message ribbon; the streak texts come with the match. Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/Component.h"

namespace engine {
class GameObject;
}

class RibbonText : public engine::Component {
  public:
    static inline RibbonText* instance = nullptr;

    // The background object of the ribbon's puck image.
    engine::GameObject* coinImageBG = nullptr;

    // What the ribbon shows now; empty when hidden.
    std::string message;
    std::string secondaryMessage;
    // Seconds of game time left until the ribbon hides.
    float remainingSeconds = 0;

    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
    void Update() override;

    // Shows msg with the secondary line for duration seconds of game time.
    void ShowRibbon(const std::string& msg, const std::string& secondary, float duration);
    bool IsShowing() const { return !message.empty(); }
};
