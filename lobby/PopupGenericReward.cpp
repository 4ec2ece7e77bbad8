/*
 * Shows a message with a coin amount and closes itself when its time is up, unless the player
 * collects first. The ShowView overload stores the callback and starts a countdown that Update
 * polls. Collect and CloseView both end in Close, which hides the popup, runs the callback and
 * then lets ListenerHelper continue the queue; they differ in the statistic they send afterwards.
 */
#include "lobby/PopupGenericReward.h"

#include <utility>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Image.h"
#include "frame/Counter.h"
#include "frame/Globals.h"
#include "lobby/ListenerHelper.h"
#include "lobby/PopupLayout.h"

PopupGenericReward& PopupGenericReward::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PopupGenericReward", parent);
    root.rectTransform()->SetSizeDelta({700, 500});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<PopupGenericReward>();
    popup.titleText = &engine::GameObject::CreateUI("Title", &root).AddComponent<engine::ui::Text>();
    popup.rewardText = &engine::GameObject::CreateUI("Reward", &root).AddComponent<engine::ui::Text>();
    for (auto* text : {popup.titleText, popup.rewardText}) text->raycastTarget = false;
    popup.titleText->rectTransform().SetAnchoredPosition({0, 150});
    auto& collect = engine::GameObject::CreateUI("CollectButton", &root);
    collect.rectTransform()->SetAnchoredPosition({0, -170});
    collect.rectTransform()->SetSizeDelta({260, 100});
    popup.collectButton = &collect.AddComponent<engine::ui::Button>();
    popup.collectButton->targetGraphic = &collect.AddComponent<engine::ui::Image>();
    // Bound here too, since the root is switched off next and Awake may wait for the first show.
    popup.BindButton();
    root.SetActive(false);
    return popup;
}

void PopupGenericReward::Awake() { BindButton(); }

void PopupGenericReward::BindButton() {
    PopupLayout::BindOnce(buttonBound_, collectButton, *this, &PopupGenericReward::Collect);
}

void PopupGenericReward::ShowView(const std::string& msg, std::int32_t amount, float seconds,
                                  std::function<void()> clb) {
    rewardAmount = amount;
    viewTime = seconds;
    callback = std::move(clb);
    if (titleText) titleText->text = msg;
    if (rewardText) rewardText->text = std::to_string(amount) + " Coins";
    // Each call restarts the countdown, so showing the popup again while it is open gives it the
    // full new time.
    startTime = engine::Time::time();
    satrtCountDown = true;
    ShowView();
}

void PopupGenericReward::Update() {
    // The comparison is strict: with startTime 10 and viewTime 3 the popup is still open at 13.0
    // and closes at the first update after it. A viewTime of 0 closes it as soon as the clock has
    // moved on.
    if (satrtCountDown && engine::Time::time() - startTime > viewTime) CloseView();
}

void PopupGenericReward::Collect() {
    Close();
    Globals::sendGenericStat("button", Globals::GetFbLoginReward(), "collect", "", "", "fb_reward_popup", "");
}

void PopupGenericReward::CloseView() {
    Close();
    Globals::sendGenericStat("button", Globals::GetFbLoginReward(), "close", "", "", "fb_reward_popup", "");
}

void PopupGenericReward::Close() {
    // Stopped first, so that Update cannot close the popup again and run the callback a second
    // time.
    satrtCountDown = false;
    // Hidden before the callback and the next pending action run, so that whatever they open stays
    // open.
    HideView();
    // Called through a copy, because the callback may call ShowView again and replace the stored
    // function while it runs.
    auto clb = callback;
    if (clb) clb();
    ListenerHelper::Execute();
}

void PopupGenericReward::onHideView(bool calledFromStart) {
    if (calledFromStart) return;
    Globals::sendStats(Counter::popup, Globals::GetFbLoginReward(), "fb_reward_popup", "", "", "hide",
                       SceneName::lobby_screen);
}
