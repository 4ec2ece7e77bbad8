// `DailyAdsPopUp`: the lobby's daily ad offer: ads watched of the period's cap, coins earned of the
// most, the reset countdown and the collect button, with the flying coins of a granted ad.
// `DailyAdsPopUp::Build` lays one out; its collect button watches the next ad.
// Depends on lobby/PopupBase.h and engine/ui.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "lobby/PopupBase.h"

class DailyAdsPopUp : public PopupBase {
  public:
    engine::ui::Text* timerText = nullptr;
    engine::ui::Text* adsAmountCounter = nullptr;
    engine::ui::Text* totalEarnedAmount = nullptr;
    engine::ui::Text* collectButtonText = nullptr;
    engine::ui::Text* AdsHeaderText = nullptr;
    engine::ui::Text* lobbyAmountText = nullptr;
    engine::ui::Slider* adCounterProgressBar = nullptr;
    engine::ui::Image* collectButtonImage = nullptr;
    engine::ui::Button* collectBtn = nullptr;
    engine::GameObject* infotBtn = nullptr;
    engine::SpritePtr disabledsprite;
    engine::SpritePtr enabledsprite;
    engine::GameObject* coinIcon = nullptr;
    engine::ui::Button* crossButton = nullptr;
    bool isShowButtonActive = false;

    // Lays out a hidden popup named "DailyAdsPopUp": "Header", "TimerText", "Counter", "Earned",
    // "ProgressBar", "CollectButton" (its "Label" the amount), "InfoButton", "CoinIcon" and
    // "CrossButton".
    static DailyAdsPopUp& Build(engine::GameObject* parent);

    void Awake() override;

    // Coins carried by one granted ad's flying coins.
    static constexpr std::int64_t kFlyingCoins = 100;

    void SetPopUpProperties();
    void SetCollectButtonStatus(bool isAbleToClick);
    void CollectCoins();
    void UpdateView();
    bool GetAdsButtonStatus() const { return isShowButtonActive; }
    void CloseAdsPopupStats();
    // The collect button: the watch statistic, then the lobby offer's next ad.
    void OnCollectButtonPressed();
    void OnInfoButtonPressed();

    void Update() override;

  protected:
    void onStartView() override { SetPopUpProperties(); }
    void onShowView() override { UpdateView(); }
    void onHideView(bool calledFromStart) override;

  private:
    void BindButtons();
    bool buttonsBound_ = false;
    engine::ui::Button* infoButton_ = nullptr;
    // The slider's tween: from, to, seconds gone of its 1 s.
    float tweenFrom_ = 0;
    float tweenTo_ = 0;
    float tweenElapsed_ = -1;
};
