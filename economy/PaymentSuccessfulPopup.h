// `PaymentSuccessfulPopup`: confirms a completed store purchase with the pack's art, name and
// amount, to the payment-successful sound. The back key leaves it open. Its button closes it; in
// the lobby bought coins or gems first fly into the top bar, and the popup closes as they arrive.
// A reward that flies no icon (a few coins, no gems) or of another type closes at once. Hiding it
// refreshes the top bar. `PaymentSuccessfulPopup::Build` lays one out under a parent.
// Depends on lobby/PopupBase.h and the engine's widgets.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "lobby/PopupBase.h"

class FlyObject;

class PaymentSuccessfulPopup : public PopupBase {
  public:
    engine::ui::Image* purchasedPackImage = nullptr;
    engine::ui::Text* msgTxt = nullptr;
    engine::ui::Text* purchasedAmount = nullptr;
    // Where the flying icons start.
    engine::GameObject* coinIcon = nullptr;
    engine::ui::Button* closeButton = nullptr;
    std::int64_t rewardAmount = 0;
    std::string rewardType;

    // Lays out a hidden popup named "PaymentSuccessfulPopup": the pack's image, the message, the
    // amount, the icon the coins fly from and "CloseButton".
    static PaymentSuccessfulPopup& Build(engine::GameObject* parent);

    void Awake() override;

    // Fills the popup; the caller shows it.
    void SetPopupProperties(std::int32_t amount, const std::string& type, const std::string& imageUrl,
                            const std::string& packName, std::int32_t specialType);
    void ClosePopup();
    void OnCoinCollectionEnd(FlyObject& flyObject);

    bool IsPopableOnDeviceBackBtn() override { return false; }

  protected:
    void onShowView() override;
    void onHideView(bool calledFromStart) override;

  private:
    void BindButton();
    bool buttonBound_ = false;
    // Icons are on their way; further presses wait for them.
    bool flying_ = false;
};
