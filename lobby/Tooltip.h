// `Tooltip`: the side hint of a seat. Shows one message for a while, then hides and runs the
// caller's callback. Depends on engine/Component.h and engine/ui/Text.h.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/ui/Text.h"

class Tooltip : public engine::Component {
  public:
    // The root of the left-hand variant (moved by Rush).
    engine::GameObject* leftRoot = nullptr;
    engine::ui::Text* text = nullptr;

    // What shows now; empty when hidden.
    std::string message;
    bool midAligned = false;
    float remainingSeconds = 0;

    void Update() override;

    // Logs "Show Tooltip - " + msg, shows it for duration seconds, then hides and runs onHide.
    void ShowToolTip(const std::string& msg, float duration, std::function<void()> onHide = nullptr,
                     bool isMidAlinged = false);
    bool IsShowing() const { return !message.empty(); }

  private:
    std::function<void()> onHide_;
};
