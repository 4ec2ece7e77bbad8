// `RibbonText`: the scene's centre banner (static `instance`, null when the scene has none) for
// short messages, with an optional puck picture, and the large streak text ("graffiti") of pocket
// streaks. A message fades in over the first fifth of its time and out over the last fifth, then
// hides; one of duration -2 stays, opaque, until it is hidden or replaced. `RibbonText::Build`
// lays one out under a parent. Depends on engine/Component.h, engine/ui/Image.h,
// engine/ui/Text.h and the equipment catalogue for the puck art.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {
class GameObject;
}

class RibbonText : public engine::Component {
  public:
    static inline RibbonText* instance = nullptr;
    static RibbonText* getInstance() { return instance; }

    // The duration of a message that stays until it is hidden.
    static constexpr float kUntilHidden = -2.0f;
    // The scale the streak text grows to over its duration, and the one it returns to.
    static constexpr float kGraphitiEndScale = 1.5f;
    static constexpr float kGraphitiRestScale = 0.8f;

    // ---- Layout ------------------------------------------------------------------------------
    // What shows and hides with a message: background, texts, puck picture.
    engine::GameObject* banner = nullptr;
    engine::ui::Image* activeImageBg = nullptr;
    engine::ui::Text* activeTooltipTxt = nullptr;
    // The streak text widget; the match sets its colour.
    engine::ui::Text* GraphitiText = nullptr;
    engine::ui::Text* ScoreText = nullptr;
    engine::ui::Text* secondryTooltipTxt = nullptr;
    // The background of the puck picture; the match modes hide it.
    engine::GameObject* coinImageBG = nullptr;
    engine::ui::Image* coinImage = nullptr;
    engine::ui::Image* coinGlow = nullptr;
    engine::GameObject* whiteLine = nullptr;

    // Seconds left of the message (kUntilHidden: until it is hidden) and its full length.
    float duration = 0;
    float initialDuration = 0;
    engine::Color whiteClr = engine::Color::white();
    // The texts' colour: the laid-out colour of the main text once the ribbon starts.
    engine::Color initialTxtClr = engine::Color::white();

    // What the ribbon shows now; empty while it is hidden.
    std::string message;
    std::string secondaryMessage;
    // The streak text shown now; empty when it is closed.
    std::string graphitiMessage;

    // Lays out a ribbon named "RibbonText" under parent, its banner hidden.
    static RibbonText& Build(engine::GameObject* parent);

    void Awake() override { instance = this; }
    void Start() override;
    void OnDestroy() override;
    void Update() override;

    // msg with the second line for duration seconds (or kUntilHidden); logs "Show Ribbon - " + msg.
    void ShowRibbon(const std::string& msg, const std::string& secondryMsg, float duration);
    // The streak text instead of the banner's background, growing to kGraphitiEndScale over duration.
    void Graphiti(const std::string& msg, const std::string& secondryMsg, float duration);
    void closeGraphiti();
    // Puts the art of puckID at puckLevel on the banner, in the colour of the coin tagName ("CQ"
    // red, "CB" black, any other white), with its glow; a puck without that art shows the stock
    // "p0" art. Call after ShowRibbon, which hides the picture. A catalogue that cannot name the
    // puck is logged, not thrown.
    void ShowCoin(const std::string& puckID, std::int32_t puckLevel, const std::string& tagName);
    void HideRibbon();

    bool IsShowing() const { return shown_; }
    bool IsGraphitiShowing() const { return !graphitiMessage.empty(); }
    // The alpha the banner shows with now.
    float alpha() const { return alpha_; }

    // The fade's alpha with d seconds left of initial: 0 -> 1 over the first fifth, 1 in between,
    // 1 -> 0 over the last fifth; 1 for a message that stays until hidden.
    static float FadeAlpha(float d, float initial);

  private:
    void Show();
    void ApplyFade();
    void SetAlpha(float alpha);
    bool shown_ = false;
    float alpha_ = 0;
    engine::Tween graphitiGrow_;
};
