// `VoiceChatManager`: the voice chat of an online room. There is one while a room runs (static
// `instance`, null outside rooms); the event hub asks it to join the room's channel once the voice
// pack is settled and the microphone permission is granted. This first form counts the joins it is
// asked for; the channel itself comes with the voice-chat feature.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "engine/Component.h"

class VoiceChatManager : public engine::Component {
  public:
    static inline VoiceChatManager* instance = nullptr;

    // Joins the room's voice channel.
    void JoinChannel();
    std::int32_t joinRequests = 0;

  protected:
    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
};
