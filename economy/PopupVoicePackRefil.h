// `PopupVoicePackRefil`: the voice-pack refill popup (reached as `PopupController.popupVoicePackRefil`),
// opened when a player without packs wants voice chat. It sells one pack for gems
// ("purchaseVoicePackWithGem"), for rewarded ads (the VOICE_PACK placement, looked for every second)
// or through the store (the lobby's voice-pack section, or the in-match offer). Gems short go to
// the gem offer instead of the backend. Openers hand it the statistics phylum, their screen and
// whether the game (not the player) opened it. `PopupVoicePackRefil::Build` lays one out.
// Depends on lobby/PopupBase.h, frame/SceneName.h and engine/Task.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Sprite.h"
#include "engine/Task.h"
#include "engine/ui/Button.h"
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
    // The layout's buttons, wired to the operations below.
    engine::ui::Button* adButton = nullptr;
    engine::ui::Button* gemButton = nullptr;
    engine::ui::Button* storeButton = nullptr;
    engine::ui::Button* crossButton = nullptr;

    // Lays out a hidden popup named "PopupVoicePackRefil": "AdButton" (its "AdIcon" and "Label"),
    // "GemButton" (its "Label"), "StoreButton" and "CrossButton".
    static PopupVoicePackRefil& Build(engine::GameObject* parent);

    void Awake() override;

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

    // The buttons. Each writes its statistic first; whatever needs the network shows the "No
    // Internet" ribbon offline and changes nothing.
    void AdButtonPressed();
    // Completes when the backend's answer has been applied (at once without a call).
    engine::Task<void> BuyVoicePackWithGemButtonPressed();
    void BuyVoicePackButtonPressed();
    void CrossButtonPressed();
    // The ads still needed for the next pack.
    static std::int32_t AdsStillNeeded(std::int32_t perPack, std::int32_t watched);

    void Update() override;

  protected:
    void onShowView() override;
    void onHideView(bool calledFromStart) override;

  private:
    // CheckForAds: seconds until the next look at the voice ad; negative when not running.
    float checkForAdsIn_ = -1;
    bool buttonsBound_ = false;
    void CheckForAds();
    void BindButtons();
    void SendButtonStat(const std::string& kingdom) const;
};
