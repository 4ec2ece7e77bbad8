/*
 * Steps a looping scrollbar by elapsed time, drops any overshoot past 1, and does nothing without
 * a scrollbar.
 */
#include "online/PlayerSearchAnimScroller.h"

#include "engine/Time.h"

void PlayerSearchAnimScroller::Update() {
    if (!scrollRect || !scrollRect->verticalScrollbar) return;
    auto& bar = *scrollRect->verticalScrollbar;
    const float next = bar.value() + speed * engine::Time::deltaTime();
    bar.SetValue(next >= 1.0f ? 0.0f : next);
}
