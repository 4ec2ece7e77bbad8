// `PopupDailyRewards`: the lobby's free coin reward. While the next reward is not due it shows the
// time left ("HH : MM : SS", refreshed every frame); once due, the collect button. Collecting calls
// the backend ("collectRewards"), takes the reply's new deadline and flies the coins to the top
// bar. Hiding it moves the lobby's queue on. `PopupDailyRewards::Build` lays one out.
// Depends on lobby/PopupBase.h and the engine's widgets.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Task.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "lobby/PopupBase.h"

class FlyObject;

class PopupDailyRewards : public PopupBase {
  public:
    engine::ui::Button* collectBtn = nullptr;
    engine::ui::Text* rewardCoins = nullptr;
    engine::ui::Button* readyInBtn = nullptr;
    engine::ui::Text* readyBtnText = nullptr;
    // Over the disabled collect button: a tap only counts.
    engine::ui::Button* statsInvisibleBtn = nullptr;
    engine::ui::Image* coinIcon = nullptr;
    // The coins the next collect grants.
    std::int64_t rewardCoinsInt = 0;

    // Lays out a hidden popup named "PopupDailyRewards" ("CollectButton", "Reward", "ReadyInButton",
    // "InvisibleButton", "CoinIcon").
    static PopupDailyRewards& Build(engine::GameObject* parent);
    void Awake() override;
    void Update() override;

    void UpdateView();
    static std::string GetTimeFormated(std::int64_t ms);
    std::string GetCurrentState() const;
    engine::Task<void> OnCollectReward();
    void InvisibleButtonClick();
    void OnCoinCollectionEnd(FlyObject& flyObject);

  protected:
    void onStartView() override { UpdateView(); }
    void onShowView() override;
    void onHideView(bool calledFromStart) override;
    void onDestroyView() override;

  private:
    void ShowCollect();
    void ShowCountdown();
    void Collect();
    bool collectBound_ = false;
    bool invisibleBound_ = false;
};
