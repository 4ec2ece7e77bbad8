// `LobbyHUDVoicePackInfo`: the voice-pack counter of the lobby top bar. Depends on
// engine/Component.h, engine/ui/Text.h and frame/Globals.h.
//
// Thread safety: main thread only.
#pragma once

#include <functional>

#include "engine/Component.h"

namespace engine::ui {
class Text;
}

class LobbyHUDVoicePackInfo : public engine::Component {
  public:
    // The counter's text; may be null (nothing shown).
    engine::ui::Text* countText = nullptr;
    // Run at each refresh when set (the wallet view that follows the counter).
    std::function<void()> onWalletUpdate;

    // From the cached reply: "∞" (font size 24) with an active subscription, else the number of
    // active voice packs (font size 17); nothing without a reply or its voice-chat data.
    void UpdateView();
};
