// `PopupChestUnlock`: the chest information popup of the lobby: the chest's name, room and reward
// ranges, and by the chest's state its gem button ("Open now"), its unlock button ("Start
// unlocking") and its rewarded-ad offer, with the countdown while the chest unlocks. Each fill
// installs the button actions of that state, replacing those of the previous fill. The ad
// button's press is only the action of its fill: nothing here spends gems from the ad button.
// Depends on lobby/PopupBase.h, economy/ClientChestRewardConfigs.h, economy/ChestState.h,
// economy/AdsManager.h and engine/ui.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "economy/ChestState.h"
#include "economy/ClientChestRewardConfigs.h"
#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"
#include "lobby/PopupBase.h"
#include "sdk/PlayerChest.h"

class Chest;
namespace engine {
class GameObject;
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui
}  // namespace engine

class PopupChestUnlock : public PopupBase {
  public:
    engine::ui::Image* chestImg = nullptr;
    engine::ui::Text* chestNameTxt = nullptr;
    engine::ui::Text* chestRoomNameTxt = nullptr;
    engine::ui::Text* chestCoinAmountTxt = nullptr;
    engine::ui::Text* chestGemAmountTxt = nullptr;
    engine::ui::Text* chestCommonCardAmountTxt = nullptr;
    engine::ui::Text* chestRareCardAmountTxt = nullptr;
    engine::ui::Text* chestEpicCardAmountTxt = nullptr;
    engine::ui::Text* unlockingTimeText = nullptr;
    engine::ui::Button* gemButton = nullptr;
    engine::ui::Text* gemButtonAmountText = nullptr;
    engine::ui::Text* gemButtonText = nullptr;
    engine::ui::Button* unlockButton = nullptr;
    engine::ui::Text* unlockButtonTimeText = nullptr;
    engine::ui::Text* unlockButtonText = nullptr;
    engine::ui::Button* rewardedAdsButton = nullptr;
    engine::ui::Image* rewardedAdsIconImg = nullptr;
    engine::ui::Text* rewardedAdsText = nullptr;
    engine::SpritePtr rewardAdsIcon;
    engine::SpritePtr noAdsIcon;

    std::string chestId;
    std::string chestType;
    ChestState currentChestState = ChestState::CLOSED;
    // The chest's slot view and its countdown text, as of this frame.
    Chest* currentChest = nullptr;
    engine::ui::Text* chestTimerText = nullptr;
    std::shared_ptr<ClientChestRewardConfigs> chestConfigs;
    bool adMaxTimeLimitReached = false;
    std::int64_t skipTime = 0;
    bool isAdAvilable = false;
    // The placement of the chest ads.
    std::string adUnitType;

    // A popup laid out under parent.
    static PopupChestUnlock& Build(engine::GameObject& parent);

    void SetProperties(std::shared_ptr<const TW::PlayerChest> playerChest, ChestState state,
                       bool parallelChestUnlocking, engine::SpritePtr chestSprite, std::int32_t gemCount,
                       std::int64_t remainingTime);
    static std::string GetChestDisplayName(const std::string& chestType);
    static std::string GetDisplayTime(std::int64_t milliseconds);
    void HandleAdsButton(std::int64_t timeRemaining, const TW::PlayerChest& chest);
    engine::Routine CheckForAds();
    const std::string& GetCurrentChestId() const { return chestId; }

    void OnCrossButtonPress();
    void OnBlackoverlayTouched();
    void OnUnlockButtonPress();
    void OnGemButtonPress();
    // Kept for a laid-out control; the layout here binds it to nothing, as it would spend gems
    // from the ad button.
    void OnRewardAdButtonPress();

    void Update() override;

  protected:
    void onStartView() override;
    void onShowView() override;
    void onHideView(bool calledFromStart) override;
    void onDestroyView() override;

  private:
    void SetButtonAction(engine::ui::Button* button, engine::ListenerId& installed, std::function<void()> action);
    void SetAdButton(bool adIcon, const std::string& text, std::function<void()> action);
    void StopRoutines();
    std::string StatsTag() const;
    std::int64_t BakeTime() const { return playerChest_ ? playerChest_->bakeTime : 0; }

    std::shared_ptr<const TW::PlayerChest> playerChest_;
    engine::ListenerId gemAction_ = 0;
    engine::ListenerId unlockAction_ = 0;
    engine::ListenerId adAction_ = 0;
    bool checkPending_ = false;
    engine::Coroutine availableAdCheckCoroutine;
};
