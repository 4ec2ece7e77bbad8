// `PopupVoicePackPromotion`: the one-time announcement of the free voice chat (shown by the
// lobby's pending-action queue), with the free days or games of `voiceChatClientData`; play opens
// the play-with-friends popup, and hiding it hands the queue on. `PopupVoicePackPromotion::Build`
// lays one out. Depends on lobby/PopupBase.h and engine/ui.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "lobby/PopupBase.h"

class PopupVoicePackPromotion : public PopupBase {
  public:
    engine::ui::Text* messageTxt = nullptr;
    engine::ui::Button* playButton = nullptr;
    engine::ui::Button* crossButton = nullptr;

    // Lays out a hidden popup named "PopupVoicePackPromotion": "Message", "PlayButton" and
    // "CrossButton".
    static PopupVoicePackPromotion& Build(engine::GameObject* parent);

    void Awake() override;

    // The message for the free days (preferred) or games; empty when both are 0.
    static std::string PromotionMessage(std::int32_t days, std::int32_t games);

    void OnPlayButtonPressed();
    void OnCrossButtonPressed();

  protected:
    void onStartView() override;
    void onShowView() override;
    void onHideView(bool calledFromStart) override;

  private:
    void BindButtons();
    bool buttonsBound_ = false;
};
