/*
 * Shows what a store purchase brought and, in the lobby, sends the bought coins or gems flying
 * into the top bar before it closes. SetPopupProperties must run before the popup is shown, since
 * ClosePopup reads the reward type and amount stored there. A press either hides the popup at once
 * or starts the flight; the arriving icons then credit the bar and close the popup. Hiding by
 * either route ends in onHideView, which refreshes the bar.
 */
#include "economy/PaymentSuccessfulPopup.h"

#include "economy/CommonCoinPack.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "frame/AudioController.h"
#include "frame/Utils.h"
#include "frame/clog.h"
#include "lobby/FlyObject.h"
#include "lobby/ItemEffectFactory.h"
#include "lobby/LobbyHUDCoinInfo.h"
#include "lobby/LobbyHUDGemInfo.h"
#include "lobby/LobbyHUDVoicePackInfo.h"
#include "lobby/LobbyMainHUD.h"
#include "lobby/PopupLayout.h"
#include "sdk/TWSDK.h"

namespace {

// Finds where the icons should land: the coin icon, or the gem icon when coins is false. A missing
// link along the way gives null, which ClosePopup treats as no flight.
engine::GameObject* TopBarIcon(bool coins) {
    auto* bar = LobbyMainHUD::getInstance();
    if (!bar) return nullptr;
    if (coins) return bar->coinInfo && bar->coinInfo->coinIcon ? &bar->coinInfo->coinIcon->gameObject() : nullptr;
    return bar->gemInfo && bar->gemInfo->gemIcon ? &bar->gemInfo->gemIcon->gameObject() : nullptr;
}

}  // namespace

PaymentSuccessfulPopup& PaymentSuccessfulPopup::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PaymentSuccessfulPopup", parent);
    root.rectTransform()->SetSizeDelta({800, 800});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<PaymentSuccessfulPopup>();
    popup.purchasedPackImage = PopupLayout::AddImage("PackImage", root, {0, 120}, {300, 300});
    popup.coinIcon = &popup.purchasedPackImage->gameObject();
    popup.msgTxt = PopupLayout::AddText("Message", root, {0, -100});
    popup.purchasedAmount = PopupLayout::AddText("Amount", root, {0, -170});
    popup.closeButton = PopupLayout::AddButton("CloseButton", root, {0, -300}, {300, 100}, "Okay");
    // closeButton is set only after the component was added, so Build has to bind it here itself.
    // Awake takes the same path with the same buttonBound_ flag.
    popup.BindButton();
    root.SetActive(false);
    return popup;
}

void PaymentSuccessfulPopup::Awake() { BindButton(); }

void PaymentSuccessfulPopup::BindButton() {
    PopupLayout::BindOnce(buttonBound_, closeButton, *this, &PaymentSuccessfulPopup::ClosePopup);
}

void PaymentSuccessfulPopup::SetPopupProperties(std::int32_t amount, const std::string& type,
                                                const std::string& imageUrl, const std::string& packName,
                                                std::int32_t specialType) {
    if (purchasedPackImage) {
        // The name becomes part of an asset path, so one that IsArtName rejects is not loaded. A
        // rejected name or a failed load is only logged, and the rest of the popup is still
        // filled.
        if (CommonCoinPack::IsArtName(imageUrl)) {
            try {
                purchasedPackImage->sprite = TW::TWSDK::LoadAsset<engine::Sprite>("IAP/" + imageUrl);
            } catch (const std::exception& e) {
                clog::error(e, "Pack art");
            }
        } else {
            clog::warn("Pack art name refused: \"" + imageUrl + "\"");
        }
    }
    // Stored ahead of the return for a missing amount text, because ClosePopup needs both values
    // whatever widgets exist.
    rewardAmount = amount;
    rewardType = type;
    if (msgTxt) msgTxt->text = "You have successfully purchased " + packName;
    if (!purchasedAmount) return;
    if (type == "coins") {
        purchasedAmount->text = Utils::getINCurencyFormatString(amount, false) + " Coins";
    } else if (type == "gems") {
        purchasedAmount->text = Utils::getINCurencyFormatString(amount, false) + " Gems";
    } else if (type == "voicePack") {
        purchasedAmount->text = std::to_string(amount) + CommonCoinPack::VoicePackUnit(amount, specialType);
    }
}

void PaymentSuccessfulPopup::onShowView() {
    flying_ = false;
    if (auto* audio = AudioController::getInstance()) audio->PlayPaymentSuccessfulSfx();
}

void PaymentSuccessfulPopup::ClosePopup() {
    if (flying_) return;
    if (engine::SceneManager::GetActiveSceneName() != "lobbyScene") {
        HideView();
        return;
    }
    const bool coins = rewardType == "coins";
    // Other rewards, voice packs for instance, have no flight here and close at once.
    if (!coins && rewardType != "gems") {
        HideView();
        return;
    }
    const std::int64_t icons = coins ? ItemEffectFactory::GetNoOfCoinsForFlyAnimation(rewardAmount)
                                     : ItemEffectFactory::GetNoOfGemsForFlyAnimation(rewardAmount);
    auto* factory = ItemEffectFactory::GetInstance();
    auto* target = TopBarIcon(coins);
    // Nothing would arrive to close the popup.
    if (icons <= 0 || !factory || !target || !coinIcon) {
        HideView();
        return;
    }
    // Makes further presses do nothing until the popup is hidden or shown again, so one purchase
    // starts one flight.
    flying_ = true;
    // The flight can outlast the popup, so the callback holds a checked handle and skips the call
    // once the popup is gone.
    engine::Ref<PaymentSuccessfulPopup> self(this);
    factory->GenerateItemFlyAnimation(
        icons, rewardType, coinIcon, target, rewardAmount,
        [self](FlyObject& icon) {
            if (self) self->OnCoinCollectionEnd(icon);
        },
        engine::Vector3::one());
}

void PaymentSuccessfulPopup::OnCoinCollectionEnd(FlyObject& flyObject) {
    auto* bar = LobbyMainHUD::getInstance();
    if (bar && rewardType == "coins" && bar->coinInfo) bar->coinInfo->CollectCoin(flyObject);
    if (bar && rewardType == "gems" && bar->gemInfo) bar->gemInfo->CollectGems(flyObject);
    // An icon landing after the popup has closed is still handed to the bar, but does not close it
    // a second time. This relies on onHideView leaving rewardType untouched.
    if (IsViewVisible()) CrossButtonClicked();
}

void PaymentSuccessfulPopup::onHideView(bool calledFromStart) {
    flying_ = false;
    // The initial hide at start follows no purchase, so the top bar is left alone.
    if (calledFromStart) return;
    if (auto* bar = LobbyMainHUD::getInstance()) {
        bar->UpdateView();
        if (bar->voicePackInfo) bar->voicePackInfo->UpdateView();
    }
}
