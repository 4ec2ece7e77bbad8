// `Tooltip`: the timed speech bubble beside a seat (one per seat panel). The seat's laid-out side
// picks the left- or right-pointing bubble; the bubble is sized to the message (15 units a
// character of its longest line, 220 to 450 wide; lines below the first add 0.65 of the one-line
// height each) and hides after its time, then runs the caller's callback. `Tooltip::Build` lays
// one out under a parent. Depends on engine/Component.h, engine/ui/Image.h and engine/ui/Text.h.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class Tooltip : public engine::Component {
  public:
    using CallBackDelegate_OnHideTooltip = std::function<void()>;

    static constexpr float kWidthPerCharacter = 15;
    static constexpr float kMinWidth = 220;
    static constexpr float kMaxWidth = 450;
    static constexpr float kLineHeightFactor = 0.65f;

    // ---- Layout ------------------------------------------------------------------------------
    engine::ui::Image* leftImageBg = nullptr;
    engine::ui::Text* leftTooltipTxt = nullptr;
    engine::ui::Image* rightImageBg = nullptr;
    engine::ui::Text* rightTooltipTxt = nullptr;
    // The two bubbles (Rush moves the left one).
    engine::GameObject* leftRoot = nullptr;
    engine::GameObject* rightRoot = nullptr;
    // Which bubble this seat uses.
    bool leftTooltip = true;

    // The pair in use.
    engine::ui::Image* activeImageBg = nullptr;
    engine::ui::Text* activeTooltipTxt = nullptr;
    float duration = 0;
    float initialDuration = 0;
    // Kept as laid out; the bubble does not fade.
    engine::Color whiteClr = engine::Color::white();
    engine::Color initialTxtClr = engine::Color::white();
    CallBackDelegate_OnHideTooltip onHideCallback;

    // What the bubble shows now; empty while hidden.
    std::string message;

    // Lays out a tooltip named "Tooltip" under parent with both bubbles (each a 220 × 90 background
    // with its text).
    static Tooltip& Build(engine::GameObject& parent, bool leftTooltip);

    void Start() override;
    void Update() override;

    // Logs "Show Tooltip - " + msg and shows it for duration seconds, then hides and runs
    // onHideCallback. isMidAlinged centres the bubble on its place.
    void ShowToolTip(const std::string& msg, float duration, CallBackDelegate_OnHideTooltip onHideCallback = nullptr,
                     bool isMidAlinged = false);
    // Hides now and runs the callback.
    void HideToolTip();
    // Drops the callback and hides without running anything.
    void ResetTooltip();
    bool IsTooltipActive() const;
    void SetAlpha(float alpha) { (void)alpha; }
    void UpdateAlpha() {}

    // The bubble's size for a message, from the one-line height of its background.
    static engine::Vector2 BubbleSize(const std::string& msg, float lineHeight);

  private:
    void ChoosePair();
    void Hide();
    // The one-line heights of both backgrounds as laid out, read before the first resize.
    float leftLineHeight_ = -1;
    float rightLineHeight_ = -1;
};
