// `TextchatAndEmojiController`: the room chat controller (static `instance`, null outside a room
// scene). Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

class TextchatAndEmojiController : public engine::Component {
  public:
    static inline TextchatAndEmojiController* instance = nullptr;

    // The local player muted the others' emoji; seats then show none.
    bool isEmojiMuted = false;

    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
};
