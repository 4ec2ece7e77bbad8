#include "lobby/FocusShineHandler.h"

#include "engine/GameObject.h"
#include "engine/Time.h"

void FocusShineHandler::RemapReferences(const engine::CopyMap& map) {
    for (auto& shine : allShine) map.Remap(shine);
}

void FocusShineHandler::Update() {
    if (shineCount <= 0) return;
    const float now = engine::Time::time();
    if (startTime != 0 && now - startTime < delay) return;
    startTime = now;
    // The list may have been shortened after Start; an index past its end shows nothing.
    for (int i = 0; i < static_cast<int>(allShine.size()); ++i) {
        if (auto* shine = allShine[static_cast<std::size_t>(i)].get()) shine->SetActive(i == currentIndex);
    }
    currentIndex = (currentIndex + 1) % shineCount;
}
