// `VoiceChatManager`: the voice chat of an online room. There is one while a room scene runs
// (static `instance`, null outside); the event hub asks it to join the room's channel once the
// voice pack is settled and the microphone permission is granted. The channel is named by the
// joined room's id and joined with the keys of the own join acknowledgement, through the voice
// facade (social/AVTalk.h).
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "engine/Component.h"

class VoiceChatManager : public engine::Component {
  public:
    static inline VoiceChatManager* instance = nullptr;

    // Joins the room's voice channel; without a joined room or a voice facade it logs and does
    // nothing.
    void JoinChannel();
    std::int32_t joinRequests = 0;

  protected:
    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
};
