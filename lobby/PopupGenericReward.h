// `PopupGenericReward`: a small reward notice ("... Coins") that closes itself after its view time
// or on its collect button, then runs the next pending lobby action. The back key leaves it open.
// `PopupGenericReward::Build` lays one out under a parent. Depends on lobby/PopupBase.h and the
// engine's widgets.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "lobby/PopupBase.h"

class PopupGenericReward : public PopupBase {
  public:
    engine::ui::Text* titleText = nullptr;
    engine::ui::Text* rewardText = nullptr;
    engine::ui::Button* collectButton = nullptr;

    std::int32_t rewardAmount = 0;
    std::function<void()> callback;
    // Seconds of engine time the notice stays.
    float viewTime = 0;
    // The countdown runs.
    bool satrtCountDown = false;
    // Engine time at showing.
    float startTime = 0;

    // Lays out a hidden notice named "PopupGenericReward" (title, reward, "CollectButton").
    static PopupGenericReward& Build(engine::GameObject* parent);

    void Awake() override;
    void Update() override;

    using PopupBase::ShowView;
    // Title msg, reward "<amount> Coins", the countdown from now, then shown.
    void ShowView(const std::string& msg, std::int32_t amount, float seconds, std::function<void()> clb);
    // The collect button and the countdown's end: close, then the button row ("collect" / "close").
    void Collect();
    void CloseView();

    bool IsPopableOnDeviceBackBtn() override { return false; }

  protected:
    void onHideView(bool calledFromStart) override;

  private:
    void Close();
    void BindButton();
    bool buttonBound_ = false;
};
