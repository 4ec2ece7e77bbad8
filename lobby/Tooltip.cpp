#include "lobby/Tooltip.h"

#include "engine/Time.h"
#include "frame/clog.h"

void Tooltip::ShowToolTip(const std::string& msg, float duration, std::function<void()> onHide, bool isMidAlinged) {
    clog::log("Show Tooltip - " + msg);
    message = msg;
    if (text) text->text = msg;
    midAligned = isMidAlinged;
    remainingSeconds = duration;
    onHide_ = std::move(onHide);
}

void Tooltip::Update() {
    if (message.empty()) return;
    remainingSeconds -= engine::Time::deltaTime();
    if (remainingSeconds > 0) return;
    message.clear();
    if (text) text->text.clear();
    remainingSeconds = 0;
    // Taken first: the callback may show the next message.
    auto callback = std::move(onHide_);
    onHide_ = nullptr;
    if (callback) callback();
}
