// `PopupVoicePackRefil`: the voice-pack refill popup (reached as `PopupController.popupVoicePackRefil`).
// So far what its openers hand it before showing it: the statistics phylum, the opener's screen and
// whether the game (not the player) opened it, and what a granted voice ad does to it.
// Depends on lobby/PopupBase.h and frame/SceneName.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frame/SceneName.h"
#include "lobby/PopupBase.h"

class PopupVoicePackRefil : public PopupBase {
  public:
    std::string statsPhylum;
    SceneName sceneName = SceneName::none;
    bool isTriggeredAuto = false;
    engine::ui::Image* adIconImage = nullptr;
    engine::ui::Text* adButtonText = nullptr;
    engine::ui::Text* gemButtonText = nullptr;
    engine::SpritePtr adIconSprite;
    engine::SpritePtr noAdSprite;

    // Called by the opener before ShowView.
    void SetStatsContext(const std::string& phylum, SceneName scene, bool triggeredAuto) {
        statsPhylum = phylum;
        sceneName = scene;
        isTriggeredAuto = triggeredAuto;
    }

    // A voice ad's reward arrived: the lobby's counter refreshed; the popup stays up for the next
    // ad while the player still has no pack, else it closes.
    void OnVoicePackRefilSuccess();

    // The wallet's statistics tag: "auto", the running subscription's milliseconds + "ms", or the
    // pack count + "g"; empty without voice data.
    std::string GetCurrentVoiceWallet() const;
    void SetAdButton(bool adAvailable, const std::string& adButtonString);
    // The ads still needed for the next pack.
    static std::int32_t AdsStillNeeded(std::int32_t perPack, std::int32_t watched);

    void Update() override;

  protected:
    void onShowView() override;
    void onHideView(bool calledFromStart) override;

  private:
    // CheckForAds: seconds until the next look at the voice ad; negative when not running.
    float checkForAdsIn_ = -1;
    void CheckForAds();
};
