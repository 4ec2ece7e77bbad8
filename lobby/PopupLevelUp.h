// `PopupLevelUp`: the level-up popup of the result screen: the old and the new level, the level's
// coin reward flying into the wallet and counting up there, and a prompt to tap and continue that
// shows after a few seconds. A tap (or the back key) then plays the closing, which hides the
// popup. `PopupLevelUp::Build` lays one out under a parent. Depends on lobby/PopupBase.h, the
// engine's widgets, routines and tweens.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "lobby/PopupBase.h"

class PopupLevelUp : public PopupBase {
  public:
    static constexpr float coinStartsAddingAfter = 1.5f;
    static constexpr float coinAddingDuration = 0.5f;
    static constexpr float canvasFadingDuration = 0.6f;
    static constexpr float snapDurationAfterCompletingCoinFlyAnimation = 0.8f;
    // The closing the tap plays before the popup hides.
    static constexpr float closingDuration = 0.3f;
    // When the firecrackers start again after the popup shows.
    static constexpr float firecrackerRestartAfter = 1.8f;

    // ---- Layout ------------------------------------------------------------------------------
    engine::ui::Text* rewardCoinText = nullptr;
    engine::ui::Text* playerCoinWalletCountText = nullptr;
    engine::ui::Text* currentLevelText = nullptr;
    engine::ui::Text* nextLevelText = nullptr;
    engine::ui::Text* TapToContinueText = nullptr;
    // The full-screen tap area behind the popup.
    engine::ui::Button* touchBlocker = nullptr;
    engine::Transform* coinStackImageTransform = nullptr;
    engine::Transform* coinIconOnWalletTransform = nullptr;
    engine::ui::CanvasGroup* coinWalletCanvasGroup = nullptr;

    // Raised when the popup hides; callers add themselves before showing it and remove themselves
    // afterwards.
    engine::Event<> onHideCallback;

    // The match's room reward and result, passed in; the popup does not read them.
    std::int64_t gameRewards = 0;
    bool isMyTeamWon = false;
    std::int64_t rewardCoins = 0;
    float tapToContinueSnoozeAtStart = 4.0f;
    float tapToContinueFadingDuration = 0.8f;
    bool isAbleToContinue = false;
    bool isPopableOnDeviceBackButton = true;

    // Lays out a hidden popup named "PopupLevelUp" under parent (a scene root when null).
    static PopupLevelUp& Build(engine::GameObject* parent);

    void Awake() override;

    // Fills the levels (level - 1 and level), keeps the reward and flags, and shows the popup
    // visibleDelay seconds later.
    void ShowLevelUp(std::int32_t level, std::int64_t rewardCoins, bool isMyTeamWon, std::int64_t gReward,
                     bool isPopableOnDeviceBackButton, float visibleDelay);
    // The prompt and the tap area: once the prompt shows, plays the closing.
    void TappedToContinue();
    // The end of the closing: hides the popup.
    void AnimationIsFinished();
    void UpdateView() {}

    void OnDeviceBackButtonPressed() override { TappedToContinue(); }
    bool IsPopableOnDeviceBackBtn() override { return isPopableOnDeviceBackButton; }

  protected:
    void onShowView() override;
    void onHideView(bool calledFromStart) override;

  private:
    engine::Routine PromptAfterSnooze();
    engine::Routine CollectReward();
    engine::Routine CountUp();
    engine::Routine RestartFirecrackers();
    engine::Routine Closing();
    void ShowWallet(std::int64_t amount);
    void KillTweens();
    void BindButtons();

    engine::Tween pendingShow_;
    engine::Tween promptFade_;
    engine::Tween walletFade_;
    bool buttonsBound_ = false;
};
