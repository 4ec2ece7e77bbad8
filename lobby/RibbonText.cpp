#include "lobby/RibbonText.h"

#include "engine/Time.h"

void RibbonText::ShowRibbon(const std::string& msg, const std::string& secondary, float duration) {
    message = msg;
    secondaryMessage = secondary;
    remainingSeconds = duration;
}

void RibbonText::Update() {
    if (message.empty()) return;
    remainingSeconds -= engine::Time::deltaTime();
    if (remainingSeconds <= 0) {
        message.clear();
        secondaryMessage.clear();
        remainingSeconds = 0;
    }
}
