// `RibbonText`: the scene's single centre ribbon (static `instance`, null when the scene has none).
// The message ribbon and the match's streak text. Depends on engine/Component.h, engine/ui/Text.h.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/ui/Text.h"

namespace engine {
class GameObject;
}

class RibbonText : public engine::Component {
  public:
    static inline RibbonText* instance = nullptr;

    // The background object of the ribbon's puck image.
    engine::GameObject* coinImageBG = nullptr;
    // The streak text widget; the match sets its colour.
    engine::ui::Text* GraphitiText = nullptr;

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

    // The streak text ("Great", ...): what shows now (empty when hidden), its secondary line, the
    // seconds left and the scale it grows to over its duration.
    std::string graphitiMessage;
    std::string graphitiSecondaryMessage;
    float graphitiRemainingSeconds = 0;
    float graphitiDuration = 0;
    static constexpr float kGraphitiEndScale = 1.5f;

    // Shows msg with the secondary line for duration seconds of game time.
    void ShowRibbon(const std::string& msg, const std::string& secondary, float duration);
    bool IsShowing() const { return !message.empty(); }

    // Logs "Show Ribbon - " + msg at level 3 and shows msg as the streak text for duration seconds.
    void Graphiti(const std::string& msg, const std::string& secondryMsg, float duration);
    void closeGraphiti();
    bool IsGraphitiShowing() const { return !graphitiMessage.empty(); }
};
