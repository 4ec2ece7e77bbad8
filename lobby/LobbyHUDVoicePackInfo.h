// `LobbyHUDVoicePackInfo`: the voice-pack counter of the lobby top bar. Depends on
// engine/Component.h, engine/ui/Text.h and frame/Globals.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Event.h"

namespace engine::ui {
class Text;
}

class LobbyHUDVoicePackInfo : public engine::Component {
  public:
    // The counter's text; may be null (nothing shown).
    engine::ui::Text* voicePackText = nullptr;
    // Raised at each refresh (the room cards follow the voice wallet).
    engine::Event<> onWalltetUpdateCallback;

    void OnEnable() override { UpdateView(); }

    // From the cached reply: "∞" (font size 24) with an active subscription, else the number of
    // active voice packs (font size 17); nothing without a reply or its voice-chat data.
    void UpdateView();
};
