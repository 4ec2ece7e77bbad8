// The daily ad offer popup. See DailyAdsPopUp.h.
#include "economy/DailyAdsPopUp.h"

#include <algorithm>

#include "economy/DailyAdsManager.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Time.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "lobby/ItemEffectFactory.h"
#include "lobby/LobbyHUDCoinInfo.h"
#include "lobby/LobbyMainHUD.h"
#include "lobby/PopupLayout.h"

namespace {

// Turns the button flag into the word the popup statistics carry.
const char* State(bool active) { return active ? "active" : "inactive"; }

// Skips a null label, so SetPopUpProperties can write lobbyAmountText, which Build leaves null.
void SetText(engine::ui::Text* text, const std::string& value) {
    if (text) text->text = value;
}

}  // namespace

DailyAdsPopUp& DailyAdsPopUp::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("DailyAdsPopUp", parent);
    root.rectTransform()->SetSizeDelta({800, 760});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<DailyAdsPopUp>();
    popup.AdsHeaderText = PopupLayout::AddText("Header", root, {0, 320});
    popup.timerText = PopupLayout::AddText("TimerText", root, {0, 240});
    popup.adsAmountCounter = PopupLayout::AddText("Counter", root, {0, 150});
    auto& bar = PopupLayout::Rect("ProgressBar", root, {0, 90}, {520, 30});
    popup.adCounterProgressBar = &bar.AddComponent<engine::ui::Slider>();
    // The bar only displays progress: SetPopUpProperties and Update set its value, not the player.
    popup.adCounterProgressBar->interactable = false;
    popup.totalEarnedAmount = PopupLayout::AddText("Earned", root, {0, 20});
    popup.coinIcon = &PopupLayout::AddImage("CoinIcon", root, {-200, -120}, {70, 70})->gameObject();

    popup.enabledsprite = engine::Sprite::Create("adsCollectEnabled");
    popup.disabledsprite = engine::Sprite::Create("adsCollectDisabled");
    popup.collectBtn = PopupLayout::AddButton("CollectButton", root, {0, -120}, {320, 120}, "");
    popup.collectButtonImage = popup.collectBtn->gameObject().GetComponent<engine::ui::Image>();
    popup.collectButtonText = popup.collectBtn->gameObject().GetComponentInChildren<engine::ui::Text>(true);
    // Beside the collect button, not over it: a full offer still answers a press of the button.
    popup.infoButton_ = PopupLayout::AddButton("InfoButton", root, {220, -120}, {80, 80});
    // The object is kept beside the button because SetCollectButtonStatus shows and hides it,
    // while BindButtons needs the button itself.
    popup.infotBtn = &popup.infoButton_->gameObject();
    popup.infotBtn->SetActive(false);
    popup.crossButton = PopupLayout::AddButton("CrossButton", root, {360, 340}, {80, 80}, "X");
    // Has to follow the creation of all three buttons, since it binds the pointers as they are
    // now.
    popup.BindButtons();
    root.SetActive(false);
    return popup;
}

void DailyAdsPopUp::Awake() { BindButtons(); }

// Awake and Build both call this, and buttonsBound_ keeps a press from being handled twice. A call
// that bound nothing leaves the flag false, so the next one tries again. Once one button is bound
// the others are not retried, so all three must be in place together.
void DailyAdsPopUp::BindButtons() {
    if (buttonsBound_) return;
    bool bound[3] = {};
    PopupLayout::BindOnce(bound[0], collectBtn, *this, &DailyAdsPopUp::OnCollectButtonPressed);
    PopupLayout::BindOnce(bound[1], infoButton_, *this, &DailyAdsPopUp::OnInfoButtonPressed);
    PopupLayout::BindOnce(bound[2], crossButton, *this, &DailyAdsPopUp::CloseAdsPopupStats);
    buttonsBound_ = bound[0] || bound[1] || bound[2];
}

void DailyAdsPopUp::OnCollectButtonPressed() {
    DailyAdsManager* offer = DailyAdsManager::getInstance();
    if (!offer) return;
    offer->PopUpadsButtonForStat();
    offer->PlayRewardeAd();
}

void DailyAdsPopUp::OnInfoButtonPressed() {
    if (DailyAdsManager* offer = DailyAdsManager::getInstance()) offer->ShowInfo();
}

// Example: cap 25, reward 5000 and 5 ads watched give "5 / 25", a bar at 0.2 and, at 200 coins per
// ad, 1000 earned of 5000. Without a load response the cap is 25 and the reward 0.
void DailyAdsPopUp::SetPopUpProperties() {
    auto response = Globals::getCarromPlayerLoadResponse();
    auto profile = Globals::getCarromPlayerProfile();
    const auto* ads = response ? response->clientAdProperty.get() : nullptr;
    const std::int64_t cap = ads ? ads->AdsCap : 25;
    // A profile without an ad record counts as having watched the full cap, so the collect button
    // is switched off below.
    const std::int64_t watched = profile && profile->ads ? profile->ads->numberOfAdWatched : cap;
    const std::int64_t amount = ads ? ads->maximumAdsReward : 0;

    SetText(collectButtonText, Utils::getINCurencyFormatString(amount, false));
    SetText(adsAmountCounter, std::to_string(watched) + " / " + std::to_string(cap));
    const float progress = cap > 0 ? static_cast<float>(static_cast<double>(watched) / static_cast<double>(cap)) : 0.0f;
    if (adCounterProgressBar) {
        if (progress > 0) {
            // The tween starts from what the bar shows now, so a change in mid-tween does not make
            // it jump.
            tweenFrom_ = adCounterProgressBar->value();
            tweenTo_ = progress;
            tweenElapsed_ = 0;
        } else {
            // Ends a running tween first, or the next Update would overwrite the value set here.
            tweenElapsed_ = -1;
            adCounterProgressBar->SetValue(progress);
        }
    }
    // A cap of 0 or less earns nothing per ad rather than dividing by zero.
    const std::int64_t perAd = cap > 0 ? amount / cap : 0;
    // The share per ad is rounded down before it is multiplied: a reward of 1000 over a cap of 30
    // gives 33 per ad, so a full offer shows 990 of 1000.
    SetText(totalEarnedAmount, Utils::getINCurencyFormatString(perAd * watched, false) + " / " +
                                   Utils::getINCurencyFormatString(amount, false));
    SetText(lobbyAmountText, Utils::getINCurencyFormatString(amount, false));
    SetText(AdsHeaderText, ads ? ads->AdsHeaderText.value_or("") : "");
    // Below the cap the status stays as it was; this method never switches the button on.
    if (watched >= cap) SetCollectButtonStatus(false);
}

// A negative tweenElapsed_ means idle. Elapsed seconds serve directly as the fraction, which makes
// the tween last 1 s: from 0.2 to 0.6 the bar stands at 0.4 after half a second. The clamp keeps a
// long frame from overshooting.
void DailyAdsPopUp::Update() {
    if (tweenElapsed_ < 0 || !adCounterProgressBar) return;
    tweenElapsed_ += engine::Time::deltaTime();
    const float t = std::min(1.0f, tweenElapsed_);
    adCounterProgressBar->SetValue(tweenFrom_ + (tweenTo_ - tweenFrom_) * t);
    if (t >= 1.0f) tweenElapsed_ = -1;
}

// Sprite, info button and flag change together, so the info button shows just when collecting is
// off. The flag also feeds the "active" or "inactive" word of the show and hide statistics.
void DailyAdsPopUp::SetCollectButtonStatus(bool isAbleToClick) {
    if (collectButtonImage) collectButtonImage->sprite = isAbleToClick ? enabledsprite : disabledsprite;
    if (infotBtn) infotBtn->SetActive(!isAbleToClick);
    isShowButtonActive = isAbleToClick;
}

// Purely visual: without the factory, the coin HUD or its icon it returns and no coins fly.
void DailyAdsPopUp::CollectCoins() {
    auto* factory = ItemEffectFactory::instance;
    auto* coins = LobbyHUDCoinInfo::GetInstance();
    if (!factory || !coins || !coins->coinIcon) return;
    factory->GenerateItemFlyAnimation(
        ItemEffectFactory::GetNoOfCoinsForFlyAnimation(kFlyingCoins), "coins", coinIcon, &coins->coinIcon->gameObject(),
        kFlyingCoins,
        [](FlyObject& fly) {
            // Looks the HUD up again instead of capturing the pointer above, which may no longer
            // be valid when this runs.
            if (auto* hud = LobbyHUDCoinInfo::GetInstance()) hud->CollectCoin(fly);
        },
        engine::Vector3{1, 1, 1});
}

// Runs on each showing through onShowView. Calling it just to refresh the lobby would also send a
// "show" statistic.
void DailyAdsPopUp::UpdateView() {
    if (LobbyMainHUD::instance) LobbyMainHUD::instance->UpdateView();
    Globals::sendStats(Counter::popup, 1, "watch_earn_popup", "", State(isShowButtonActive), "show",
                       SceneName::lobby_screen);
}

void DailyAdsPopUp::onHideView(bool calledFromStart) {
    // A hide made during start-up is not a popup being closed, so it sends no statistic.
    if (calledFromStart) return;
    Globals::sendStats(Counter::popup, 1, "watch_earn_popup", "", State(isShowButtonActive), "hide",
                       SceneName::lobby_screen);
}

void DailyAdsPopUp::CloseAdsPopupStats() {
    Globals::sendStats(Counter::button, 1, "cross", "", "", "watch_earn_popup", SceneName::lobby_screen);
    HideView();
}
