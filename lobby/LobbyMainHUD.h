// `LobbyMainHUD`: the lobby top bar (static `instance`, null outside the lobby): the coin, gem and
// voice-pack counters and the user panel. Depends on engine/Component.h and frame/Globals.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "engine/Component.h"

namespace engine::ui {
class Text;
}
class LobbyHUDVoicePackInfo;

class LobbyMainHUD : public engine::Component {
  public:
    static inline LobbyMainHUD* instance = nullptr;

    LobbyHUDVoicePackInfo* voicePackInfo = nullptr;
    engine::ui::Text* coinText = nullptr;
    engine::ui::Text* gemText = nullptr;
    engine::ui::Text* userNameText = nullptr;
    // Refreshes since the bar was made.
    std::int32_t updateCount = 0;

    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

    // Refreshes the counters and the user panel from the profile.
    void UpdateView();
};
