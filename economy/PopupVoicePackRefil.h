// `PopupVoicePackRefil`: the voice-pack refill popup (reached as `PopupController.popupVoicePackRefil`).
// So far what its openers hand it before showing it: the statistics phylum, the opener's screen and
// whether the game (not the player) opened it, and what a granted voice ad does to it.
// Depends on lobby/PopupBase.h and frame/SceneName.h.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "frame/SceneName.h"
#include "lobby/PopupBase.h"

class PopupVoicePackRefil : public PopupBase {
  public:
    std::string statsPhylum;
    SceneName sceneName = SceneName::none;
    bool isTriggeredAuto = false;

    // Called by the opener before ShowView.
    void SetStatsContext(const std::string& phylum, SceneName scene, bool triggeredAuto) {
        statsPhylum = phylum;
        sceneName = scene;
        isTriggeredAuto = triggeredAuto;
    }

    // A voice ad's reward arrived: the lobby's counter refreshed; the popup stays up for the next
    // ad while the player still has no pack, else it closes.
    void OnVoicePackRefilSuccess();
};
