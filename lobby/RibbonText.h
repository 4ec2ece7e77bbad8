// `RibbonText`: the scene's single centre ribbon (static `instance`, null when the scene has none).
// The message ribbon, the puck image it may carry and the match's streak text. Depends on
// engine/Component.h, engine/ui/Image.h, engine/ui/Text.h and the equipment catalogue for the puck art.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {
class GameObject;
}

class RibbonText : public engine::Component {
  public:
    static inline RibbonText* instance = nullptr;

    // The background object of the ribbon's puck image.
    engine::GameObject* coinImageBG = nullptr;
    // The puck image on that background and its glow.
    engine::ui::Image* coinImage = nullptr;
    engine::GameObject* coinImageGlow = nullptr;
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
    // Puts the art of puckID at puckLevel on the ribbon, in the colour of the coin tagName ("CQ" red,
    // "CB" black, any other white), and shows it with its glow; a puck without that art shows the
    // stock "p0" art. Call after ShowRibbon, which hides the image. A catalogue that cannot name the
    // puck is logged, not thrown.
    void ShowCoin(const std::string& puckID, std::int32_t puckLevel, const std::string& tagName);

    // Logs "Show Ribbon - " + msg at level 3 and shows msg as the streak text for duration seconds.
    void Graphiti(const std::string& msg, const std::string& secondryMsg, float duration);
    void closeGraphiti();
    bool IsGraphitiShowing() const { return !graphitiMessage.empty(); }
};
