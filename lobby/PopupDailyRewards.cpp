/*
 * Switches between a collect button and a countdown by comparing the hub's reward deadline with
 * the clock. UpdateView fills in the amount and picks the state; Update repeats the comparison
 * each frame, so the countdown turns into the collect button without a server call. Collecting
 * runs as a coroutine that stores the reply and its deadline, starts the coin flight and refreshes
 * the view. The coroutine and its callbacks hold a `Ref`, since the popup can be destroyed while
 * they wait.
 */
#include "lobby/PopupDailyRewards.h"

#include <exception>
#include <stdexcept>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "frame/CarromPlayerLoadResponse.h"
#include "frame/Counter.h"
#include "frame/GlobalObserver.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/FlyObject.h"
#include "lobby/ItemEffectFactory.h"
#include "lobby/ListenerHelper.h"
#include "lobby/LobbyHUDCoinInfo.h"
#include "lobby/LobbyMainHUD.h"
#include "lobby/PopupLayout.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"
#include "services/LnHandler.h"

namespace {

engine::ui::Button* AddButton(const char* name, engine::GameObject& parent, engine::Vector2 position) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetAnchoredPosition(position);
    object.rectTransform()->SetSizeDelta({300, 100});
    auto& button = object.AddComponent<engine::ui::Button>();
    button.targetGraphic = &object.AddComponent<engine::ui::Image>();
    return &button;
}

// Null both before a load reply is there and when the reply carries no rewards, so callers need a
// single test.
std::shared_ptr<RewardResposne> RewardData() {
    auto load = Globals::getCarromPlayerLoadResponse();
    return load ? load->rewards : nullptr;
}

// Time left until the hub's deadline, in the milliseconds GetTimeFormated expects; UpdateView and
// Update take zero or less as due.
std::int64_t Remaining() {
    auto* hub = GlobalObserver::GetInstance();
    return Globals::differenceTimeFromNow(hub ? hub->freeRewardRemainingTime : 0);
}

void SetActive(engine::ui::Button* button, bool active) {
    if (button) button->gameObject().SetActive(active);
}

// Pads but does not cut: 7 gives "07", 123 stays "123".
std::string TwoDigits(std::int64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

PopupDailyRewards& PopupDailyRewards::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PopupDailyRewards", parent);
    root.rectTransform()->SetSizeDelta({800, 600});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<PopupDailyRewards>();
    popup.rewardCoins = PopupLayout::AddText("Reward", root, {0, 120});
    auto& icon = engine::GameObject::CreateUI("CoinIcon", &root);
    icon.rectTransform()->SetAnchoredPosition({-150, 120});
    popup.coinIcon = &icon.AddComponent<engine::ui::Image>();
    popup.coinIcon->raycastTarget = false;
    popup.collectBtn = AddButton("CollectButton", root, {0, -180});
    // Shares its place with the collect button; ShowCollect and ShowCountdown keep just one of the
    // two active.
    popup.readyInBtn = AddButton("ReadyInButton", root, {0, -180});
    popup.readyBtnText = PopupLayout::AddText("Label", popup.readyInBtn->gameObject(), {0, 0});
    popup.statsInvisibleBtn = AddButton("InvisibleButton", root, {0, -180});
    PopupLayout::BindOnce(popup.collectBound_, popup.collectBtn, popup, &PopupDailyRewards::Collect);
    PopupLayout::BindOnce(popup.invisibleBound_, popup.statsInvisibleBtn, popup,
                          &PopupDailyRewards::InvisibleButtonClick);
    root.SetActive(false);
    return popup;
}

void PopupDailyRewards::Awake() {
    PopupLayout::BindOnce(collectBound_, collectBtn, *this, &PopupDailyRewards::Collect);
    PopupLayout::BindOnce(invisibleBound_, statsInvisibleBtn, *this, &PopupDailyRewards::InvisibleButtonClick);
    // The hook below is static and can be called after this popup is gone, so it captures a `Ref`
    // and tests it instead of keeping `this`.
    engine::Ref<PopupDailyRewards> self(this);
    LnHandler::openDailyRewards = [self] {
        if (self) self.get()->ShowView();
    };
}

void PopupDailyRewards::onDestroyView() { LnHandler::openDailyRewards = nullptr; }

// The button wants a handler without a result, so the task is discarded and errors have to be
// dealt with inside the coroutine.
void PopupDailyRewards::Collect() { (void)OnCollectReward(); }

// Example: 3725000 ms is 1 hour with 125000 left, which is 2 minutes and 5 seconds, so "01 : 02 :
// 05". Part seconds are cut off, and hours run on past 24.
std::string PopupDailyRewards::GetTimeFormated(std::int64_t ms) {
    const std::int64_t hours = ms / 3600000;
    const std::int64_t rest = ms % 3600000;
    return TwoDigits(hours) + " : " + TwoDigits(rest / 60000) + " : " + TwoDigits(rest % 60000 / 1000);
}

std::string PopupDailyRewards::GetCurrentState() const {
    return RewardData() && Remaining() < 0 ? "claim_now" : "wait";
}

void PopupDailyRewards::ShowCollect() {
    SetActive(collectBtn, true);
    SetActive(readyInBtn, false);
    SetActive(statsInvisibleBtn, false);
}

void PopupDailyRewards::ShowCountdown() {
    SetActive(collectBtn, false);
    SetActive(readyInBtn, true);
    SetActive(statsInvisibleBtn, true);
}

void PopupDailyRewards::UpdateView() {
    auto data = RewardData();
    if (!data) {
        // Without reward data no amount is known, so the view falls back to the countdown and
        // offers nothing to collect.
        rewardCoinsInt = 0;
        ShowCountdown();
        clog::error("rewards not available !!!");
        return;
    }
    rewardCoinsInt = data->freeRewardsCollectCoins;
    if (rewardCoins) rewardCoins->text = std::to_string(rewardCoinsInt);
    const std::int64_t remaining = Remaining();
    if (remaining <= 0) {
        ShowCollect();
        return;
    }
    if (readyBtnText) readyBtnText->text = GetTimeFormated(remaining);
    ShowCountdown();
}

// Follows the clock only; the coin amount is left to UpdateView. Without reward data the state
// UpdateView chose stays.
void PopupDailyRewards::Update() {
    if (!RewardData()) return;
    const std::int64_t remaining = Remaining();
    if (remaining <= 0) {
        ShowCollect();
    } else if (readyBtnText) {
        readyBtnText->text = GetTimeFormated(remaining);
    }
}

void PopupDailyRewards::InvisibleButtonClick() {
    Globals::sendStats(Counter::button, 1, "collect", "disabled", "", "free_reward_popup", SceneName::lobby_screen);
}

engine::Task<void> PopupDailyRewards::OnCollectReward() {
    // Taken before the first suspension: after the co_await the popup may no longer exist, and
    // `self` is what tells.
    engine::Ref<PopupDailyRewards> self(this);
    try {
        Globals::SendCrashLogNamed(SceneName::lobby_screen, "PopupDailyRewards", Globals::CRASH_ACTION::START,
                                   "collectReward");
        Globals::sendStats(Counter::button, 1, "collect", "active", "", "free_reward_popup", SceneName::lobby_screen);
        SetActive(statsInvisibleBtn, true);
        if (LnHandler::instance) LnHandler::instance->CheckForNewFreeRewardLN();
        auto manager = TW::TWSDK::GetUserMgr();
        // Thrown so that a missing manager takes the same way as a failed call: a log line, then
        // the refresh.
        if (!manager) throw std::runtime_error("no user manager");
        auto call = manager->callGameMethod("collectRewards", platform::json::Json::object());
        auto reply = co_await call;
        if (reply) {
            if (auto game = reply->getResponseData<CarromPlayerLoadResponse>()) {
                // Stored before the refresh at the end, which then reads the new reply's rewards.
                Globals::setCarromPlayerLoadResponse(game);
                auto* hub = GlobalObserver::GetInstance();
                // The reply gives a span from now while the hub keeps a point in time, hence the
                // sum.
                if (game->rewards && hub)
                    hub->freeRewardRemainingTime = Globals::timeNow() + game->rewards->nextRewardAvailableIn;
            }
        }
        // The reply and the deadline are stored by now, so a popup destroyed during the call costs
        // only the animation and the refresh.
        if (!self) co_return;
        // The player may have left the lobby during the call. `rewardCoinsInt` still holds the
        // amount shown before the collect, since the refresh comes later.
        if (engine::SceneManager::GetActiveSceneName() == "lobbyScene") {
            auto* factory = ItemEffectFactory::GetInstance();
            auto* bar = LobbyMainHUD::getInstance();
            if (factory && bar && bar->coinInfo && bar->coinInfo->coinIcon && coinIcon) {
                factory->GenerateItemFlyAnimation(
                    ItemEffectFactory::GetNoOfCoinsForFlyAnimation(rewardCoinsInt), "coins", &coinIcon->gameObject(),
                    &bar->coinInfo->coinIcon->gameObject(), rewardCoinsInt,
                    [self](FlyObject& fly) {
                        if (self) self.get()->OnCoinCollectionEnd(fly);
                    },
                    {1, 1, 1}, false, false, true);
            }
            Globals::SendCrashLogNamed(SceneName::lobby_screen, "PopupDailyRewards", Globals::CRASH_ACTION::END,
                                       "collectReward");
        }
    } catch (const std::exception& e) {
        clog::error(e, " Exception");
    }
    // A failed call leaves the deadline as it was: the refresh shows the collect state again.
    if (self) UpdateView();
}

void PopupDailyRewards::OnCoinCollectionEnd(FlyObject& flyObject) {
    // The top bar may have gone by the time the flight ends, so it is looked up again here.
    if (auto* bar = LobbyMainHUD::getInstance(); bar && bar->coinInfo) bar->coinInfo->CollectCoin(flyObject);
    UpdateView();
}

void PopupDailyRewards::onShowView() {
    UpdateView();
    Globals::sendStats(Counter::popup, 1, "free_reward_popup", "", GetCurrentState(), "show", SceneName::lobby_screen);
}

void PopupDailyRewards::onHideView(bool calledFromStart) {
    // The hide at start neither moves the queue on nor counts as a hide in the statistics.
    if (calledFromStart) return;
    ListenerHelper::Execute();
    Globals::sendStats(Counter::popup, 1, "free_reward_popup", "", GetCurrentState(), "hide", SceneName::lobby_screen);
}
