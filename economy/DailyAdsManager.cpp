// The lobby's daily ad offer. See DailyAdsManager.h.
#include "economy/DailyAdsManager.h"

#include <cstdlib>
#include <exception>

#include "economy/AdsManager.h"
#include "economy/DailyAdsPopUp.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "frame/AudioController.h"
#include "frame/GlobalObserver.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/PopupController.h"
#include "lobby/PopupLayout.h"
#include "lobby/RibbonText.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"

namespace {

bool Online() { return TW::TWSDK::platformSpecificNetworkState.load() != engine::NetworkReachability::NotReachable; }

void NoInternetRibbon() {
    if (RibbonText::instance) RibbonText::instance->ShowRibbon("No Internet", "Please Check Your Internet", 2.0f);
}

// Without a load reply or its ad property the answer is 1, which keeps the offer off: Start hides
// the button and Update does nothing.
std::int32_t KillSwitch() {
    auto response = Globals::getCarromPlayerLoadResponse();
    return response && response->clientAdProperty ? response->clientAdProperty->AdKillSwitch : 1;
}

// A missing popup is reported as inactive.
const char* State(DailyAdsPopUp* popup) { return popup && popup->isShowButtonActive ? "active" : "inactive"; }

}  // namespace

// Null before Start has fetched the controller, and also when the controller holds no popup of
// this type, so callers test the result.
DailyAdsPopUp* DailyAdsManager::Popup() const {
    return popupController ? dynamic_cast<DailyAdsPopUp*>(popupController->dailyAdsPopUp) : nullptr;
}

DailyAdsManager& DailyAdsManager::Build(engine::GameObject& buttonParent) {
    // Beside the equipment entry: the row below belongs to the chest slots.
    auto& click = *PopupLayout::AddButton("WatchAdsButton", buttonParent, {-380, -360}, {240, 120}, "Watch & Earn");
    auto& button = click.gameObject();
    // Shown by the start only when ads are on.
    button.SetActive(false);
    auto& manager = engine::GameObject::Create("DailyAdsManager").AddComponent<DailyAdsManager>();
    manager.AdsButtonInLobby = &button;
    // The listener belongs to the button, which is a separate object from the manager. The checked
    // reference turns a press after the manager is gone into nothing.
    engine::Ref<DailyAdsManager> self(&manager);
    click.onClick.AddListener([self] {
        if (self) self.get()->OnLobbyAdsButtonPressed();
    });
    return manager;
}

// The press is counted first, so it is recorded even when no ad follows.
void DailyAdsManager::OnLobbyAdsButtonPressed() {
    lobbyAdsButtonForStat();
    PlayRewardeAd();
}

void DailyAdsManager::StartLobbyMusic() {
    auto* audio = AudioController::getInstance();
    // Asking first avoids starting the lobby track again while it is already playing.
    if (audio && !audio->isLobbyBG()) audio->playLobbyBg();
}

void DailyAdsManager::Start() {
    popupController = PopupController::GetInstance();
    // Read once: a switch value that arrives in a later reply does not affect this manager.
    adsKillSwitch = KillSwitch();
    if (adsKillSwitch != 0) {
        if (AdsButtonInLobby) AdsButtonInLobby->SetActive(false);
        return;
    }
    if (AdsButtonInLobby) AdsButtonInLobby->SetActive(true);
    // Set only past the switch check, so a manager whose ads are off is never published as the
    // instance.
    instance = this;
    AdsManager::getAdmInstance()->Init();
}

void DailyAdsManager::OnDestroy() {
    // Leaves the pointer alone if another manager has taken it over.
    if (instance == this) instance = nullptr;
}

void DailyAdsManager::Update() {
    if (adsKillSwitch == 1) return;
    auto* observer = GlobalObserver::GetInstance();
    // In milliseconds. The observer's field holds the moment of the reset, not a duration, in
    // spite of its name.
    timeRemaining = Globals::differenceTimeFromNow(observer ? observer->dailyAdsRemainingTime : 0);
    DailyAdsPopUp* popup = Popup();
    if (timeRemaining >= 1) {
        if (popup && popup->timerText) popup->timerText->text = "Resets in : " + GetTimeFormated(timeRemaining);
        return;
    }
    if (!isDataResetDone) return;
    // Cleared before the call, so the following frames do not send another reset while this one is
    // pending. ResetTimer sets it again once a usable reply has come.
    isDataResetDone = false;
    if (Online()) {
        ResetTimer();
        if (popup) popup->SetCollectButtonStatus(true);
        isRibbonShowed = false;
    } else if (!isRibbonShowed) {
        NoInternetRibbon();
        isRibbonShowed = true;
    }
}

engine::Task<void> DailyAdsManager::ResetTimer() {
    // The lobby may be left while the call runs: the manager and its popup go with it.
    engine::Ref<DailyAdsManager> self(this);
    auto users = TW::TWSDK::GetUserMgr();
    std::shared_ptr<TW::PlayerLoadResponse> reply;
    // A failed call is logged and leaves the reply null, so the block below is skipped and the
    // popup is still refreshed.
    try {
        if (users) reply = co_await users->callGameMethod("resetPlayderAdsProperty", platform::json::Json());
    } catch (const std::exception& error) {
        clog::error(error, "resetPlayderAdsProperty");
    }
    // Each level is checked before it is read, because the reply is free-form JSON and a wrong
    // type would throw.
    if (reply && reply->data && reply->data->is_object() && reply->data->contains("clientAdProperty")) {
        const auto& property = (*reply->data)["clientAdProperty"];
        if (property.is_object() && property.contains("dailyAdsAvailableTime") &&
            property["dailyAdsAvailableTime"].is_number()) {
            // The reply gives seconds from now, stored as an absolute time in milliseconds: 3600
            // becomes now + 3,600,000. It goes to the observer even when this manager is gone, so
            // a later one can count down from it.
            if (auto* observer = GlobalObserver::GetInstance())
                observer->dailyAdsRemainingTime =
                    Globals::timeNow() + property["dailyAdsAvailableTime"].get<std::int64_t>() * 1000;
            // Members may be touched after the await only while the reference still holds.
            if (self) isDataResetDone = true;
        }
    }
    if (!self) co_return;
    if (DailyAdsPopUp* popup = Popup()) popup->SetPopUpProperties();
}

void DailyAdsManager::HandleAdsClose() {
    // Comes before the network check, so the music returns even when the player is offline and
    // nothing is collected.
    StartLobbyMusic();
    if (!Online()) {
        NoInternetRibbon();
        return;
    }
    DailyAdsPopUp* popup = Popup();
    if (!popup) return;
    // The popup is brought up before the coins are collected, and its properties are refreshed
    // last.
    if (!popup->IsViewVisible()) popup->ShowView();
    popup->CollectCoins();
    popup->SetPopUpProperties();
}

std::string DailyAdsManager::AddZeroIfLessThanTen(std::int64_t value) {
    return value > 9 ? std::to_string(value) : "0" + std::to_string(value);
}

std::string DailyAdsManager::GetTimeFormated(std::int64_t ms) {
    // The sign is dropped, so a negative time reads like a positive one. 5,025,999 ms gives 1
    // hour, 23 minutes and 45 seconds, shown as "01 : 23 : 45"; the leftover milliseconds are cut
    // off. Hours do not wrap at 24.
    const std::int64_t magnitude = std::llabs(ms);
    const std::int64_t hours = magnitude / 3600000;
    const std::int64_t rest = magnitude % 3600000;
    const std::int64_t minutes = rest / 60000;
    const std::int64_t seconds = rest % 60000 / 1000;
    return AddZeroIfLessThanTen(hours) + " : " + AddZeroIfLessThanTen(minutes) + " : " + AddZeroIfLessThanTen(seconds);
}

void DailyAdsManager::PlayRewardeAd() {
    if (!Online()) {
        NoInternetRibbon();
        return;
    }
    // The countdown has run out, so this press asks for the new period instead of playing an ad.
    if (timeRemaining <= 0 && isDataResetDone) {
        ResetTimer();
        return;
    }
    auto profile = Globals::getCarromPlayerProfile();
    // With the time still spent here, a reset is pending, and the press is ignored until a new
    // deadline is stored.
    if (!profile || timeRemaining <= 0) return;
    auto response = Globals::getCarromPlayerLoadResponse();
    // Without the ad property the cap is 25, and a profile without ad data counts as 0 watched. At
    // 25 of 25 the popup opens in place of an ad.
    const std::int64_t cap = response && response->clientAdProperty ? response->clientAdProperty->AdsCap : 25;
    const std::int64_t watched = profile->ads ? profile->ads->numberOfAdWatched : 0;
    DailyAdsPopUp* popup = Popup();
    if (watched >= cap && popup) {
        popup->SetPopUpProperties();
        if (!popup->IsViewVisible()) popup->ShowView();
        StartLobbyMusic();
        return;
    }
    AdsManager::getAdmInstance()->ShowRewardedAd(AdsManager::ADPLACEMENTID::LOBBY);
}

void DailyAdsManager::ShowInfo() {
    if (RibbonText::instance) RibbonText::instance->ShowRibbon("Ad Limit Reached", "Come back after Reset Time", 2.0f);
}

void DailyAdsManager::lobbyAdsButtonForStat() {
    Globals::sendStats(Counter::button, 1, "watch_earn", "", State(Popup()), "", SceneName::lobby_screen);
}

// Differs from the lobby button's row in the button name and in naming the popup as the place of
// the press.
void DailyAdsManager::PopUpadsButtonForStat() {
    Globals::sendStats(Counter::button, 1, "watch_Ad", "", State(Popup()), "watch_earn_popup", SceneName::lobby_screen);
}
