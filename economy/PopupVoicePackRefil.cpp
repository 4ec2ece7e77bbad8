// The voice-pack refill popup. See PopupVoicePackRefil.h.
#include "economy/PopupVoicePackRefil.h"

#include "economy/AdsManager.h"
#include "engine/Time.h"
#include "frame/GlobalObserver.h"
#include "frame/Globals.h"
#include "lobby/LobbyHUDVoicePackInfo.h"
#include "lobby/LobbyMainHUD.h"

void PopupVoicePackRefil::OnVoicePackRefilSuccess() {
    if (LobbyMainHUD::instance && LobbyMainHUD::instance->voicePackInfo)
        LobbyMainHUD::instance->voicePackInfo->UpdateView();
    auto response = Globals::getCarromPlayerLoadResponse();
    const std::int32_t packs =
        response && response->voiceChatClientData ? response->voiceChatClientData->numberOfActiveVoicePack : 0;
    if (packs <= 0)
        ShowView();
    else
        HideView();
}

namespace {

std::shared_ptr<VoiceChatClientData> Voice() {
    auto response = Globals::getCarromPlayerLoadResponse();
    return response ? response->voiceChatClientData : nullptr;
}

}  // namespace

std::string PopupVoicePackRefil::GetCurrentVoiceWallet() const {
    if (isTriggeredAuto) return "auto";
    auto voice = Voice();
    if (!voice) return "";
    auto* observer = GlobalObserver::GetInstance();
    if (voice->hasVoicePackSubscription && observer) {
        const std::int64_t left = Globals::differenceTimeFromNow(observer->voiceChatSubscriptionRemainingTime);
        if (left > 0) return std::to_string(left) + "ms";
    }
    return std::to_string(voice->numberOfActiveVoicePack) + "g";
}

std::int32_t PopupVoicePackRefil::AdsStillNeeded(std::int32_t perPack, std::int32_t watched) {
    // No ads configured per pack: the backend makes a pack of every view.
    if (perPack <= 0) return 1;
    return watched != 0 ? perPack - watched % perPack : perPack;
}

void PopupVoicePackRefil::SetAdButton(bool adAvailable, const std::string& adButtonString) {
    if (adIconImage) adIconImage->sprite = adAvailable ? adIconSprite : noAdSprite;
    std::int32_t n = 0;
    if (adAvailable) {
        auto voice = Voice();
        n = voice ? AdsStillNeeded(voice->numberOfAdNeededForVoicePack, voice->currentWatchedAdCount) : 0;
    }
    std::string label = adButtonString;
    if (label.empty())
        label = adAvailable ? "Watch " + std::to_string(n) + (n == 1 ? " Ad" : " Ads") : "Ad Unavailable";
    if (adButtonText) adButtonText->text = label;
}

void PopupVoicePackRefil::onShowView() {
    auto voice = Voice();
    if (!voice) return;
    if (gemButtonText) gemButtonText->text = "Spend " + std::to_string(voice->numberOfGemNeededForVoicePack) + " Gems";
    AdsManager* ads = AdsManager::GetInstance();
    const bool adsOff = !ads || ads->adsKillSwitch == 1;
    if (adsOff && voice->currentWatchedAdCount >= voice->maxAdCap) {
        SetAdButton(false, "");
    } else if (voice->currentWatchedAdCount < voice->maxAdCap) {
        if (ads) ads->LoadRewardedAds(AdsManager::ADPLACEMENTID::VOICE_PACK);
        checkForAdsIn_ = 1.0f;
    }
}

void PopupVoicePackRefil::onHideView(bool calledFromStart) {
    checkForAdsIn_ = -1;
    if (!calledFromStart) isTriggeredAuto = false;
}

void PopupVoicePackRefil::Update() {
    if (checkForAdsIn_ < 0) return;
    checkForAdsIn_ -= engine::Time::deltaTime();
    if (checkForAdsIn_ <= 0) CheckForAds();
}

void PopupVoicePackRefil::CheckForAds() {
    AdsManager* ads = AdsManager::GetInstance();
    if (ads && ads->IsRewardedAdLoaded(AdsManager::ADPLACEMENTID::VOICE_PACK)) {
        SetAdButton(true, "");
        checkForAdsIn_ = -1;
        return;
    }
    SetAdButton(false, "");
    if (ads) ads->LoadRewardedAds(AdsManager::ADPLACEMENTID::VOICE_PACK);
    checkForAdsIn_ = 1.0f;
}
