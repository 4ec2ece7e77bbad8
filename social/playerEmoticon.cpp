/*
 * Holds one bubble at a time and counts its seconds down in Update, which clears it when they run
 * out. Both Show methods clear the old content before setting the new, so a second call restarts
 * the time instead of adding to it.
 */
#include "social/playerEmoticon.h"

#include "engine/GameObject.h"
#include "engine/Time.h"

void playerEmoticon::Clear() {
    if (auto* emoji = animatedEmoji.get()) engine::GameObject::Destroy(emoji);
    animatedEmoji.reset();
    shownText.clear();
    shownIcon = nullptr;
}

void playerEmoticon::ShowTextEmticon(float destroyTime, const engine::Sprite* icon, const std::string& text) {
    Clear();
    shownIcon = icon;
    shownText = text;
    remainingSeconds = destroyTime;
}

void playerEmoticon::ShowAnimatedEmoji(float destroyTime, const engine::GameObject& emojiTemplate) {
    Clear();
    animatedEmoji = &engine::GameObject::Instantiate(emojiTemplate, &gameObject());
    remainingSeconds = destroyTime;
}

void playerEmoticon::Update() {
    if (remainingSeconds <= 0) return;
    remainingSeconds -= engine::Time::deltaTime();
    if (remainingSeconds <= 0) {
        remainingSeconds = 0;
        Clear();
    }
}
