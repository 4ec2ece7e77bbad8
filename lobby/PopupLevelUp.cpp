/*
 * Runs the level-up notice from a delayed show to a tapped close. ShowLevelUp stores the values
 * and starts a timer; when the popup shows, onShowView credits the reward to the cached balance
 * and starts three independent routines for the prompt, the coins and the firecrackers. The prompt
 * routine sets isAbleToContinue, which lets a tap through to the closing and so to the hide.
 * ShowLevelUp has to come before the show, because the routines work from the reward it stores.
 */
#include "lobby/PopupLevelUp.h"

#include <algorithm>
#include <string>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Image.h"
#include "frame/AudioController.h"
#include "frame/Counter.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "lobby/CoinVFXController.h"
#include "lobby/PopupLayout.h"
#include "match/Gameplay.h"
#include "match/gameScene.h"
#include "online/OnlineGamePlay.h"
#include "online/PopupRoomJoin.h"

namespace {

std::string Amount(std::int64_t amount) { return Utils::getINCurencyFormatString(amount, false); }

// The burst of coins from the reward's stack to the wallet icon, where the scene has the effect.
void ShowCoinBurst(const engine::Transform* from, const engine::Transform* to) {
    auto* effect = CoinVFXController::GetInstance();
    if (effect && from && to) effect->ShowCoinVfx(from->position(), to->position());
}

}  // namespace

PopupLevelUp& PopupLevelUp::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PopupLevelUp", parent);
    // Anchors at opposite corners with a zero size delta make the root fill its parent at any
    // screen size; the blocker below does the same within the root.
    root.rectTransform()->SetAnchors({0, 0}, {1, 1});
    root.rectTransform()->SetSizeDelta({0, 0});
    auto& blocker = engine::GameObject::CreateUI("TouchBlocker", &root);
    blocker.rectTransform()->SetAnchors({0, 0}, {1, 1});
    blocker.rectTransform()->SetSizeDelta({0, 0});
    auto& blockerImage = blocker.AddComponent<engine::ui::Image>();
    blockerImage.color = engine::Color(0, 0, 0, 0.7f);
    auto& popup = root.AddComponent<PopupLevelUp>();
    popup.touchBlocker = &blocker.AddComponent<engine::ui::Button>();
    popup.touchBlocker->targetGraphic = &blockerImage;
    popup.currentLevelText = PopupLayout::AddText("CurrentLevel", root, {-150, 300});
    popup.nextLevelText = PopupLayout::AddText("NextLevel", root, {150, 300});
    auto& stack = engine::GameObject::CreateUI("CoinStack", &root);
    stack.rectTransform()->SetAnchoredPosition({0, 0});
    popup.coinStackImageTransform = &stack.transform();
    popup.rewardCoinText = PopupLayout::AddText("Reward", root, {0, -120});
    auto& wallet = engine::GameObject::CreateUI("Wallet", &root);
    wallet.rectTransform()->SetAnchoredPosition({0, 800});
    popup.coinWalletCanvasGroup = &wallet.AddComponent<engine::ui::CanvasGroup>();
    popup.coinIconOnWalletTransform = &engine::GameObject::CreateUI("CoinIcon", &wallet).transform();
    popup.playerCoinWalletCountText = PopupLayout::AddText("Count", wallet, {80, 0});
    popup.TapToContinueText = PopupLayout::AddText("TapToContinue", root, {0, -600});
    // Awake may run before touchBlocker is set, and BindOnce then leaves the flag false. Binding
    // here as well covers that order, and whichever call comes second adds no further listener.
    popup.BindButtons();
    root.SetActive(false);
    return popup;
}

void PopupLevelUp::Awake() { BindButtons(); }

void PopupLevelUp::BindButtons() {
    PopupLayout::BindOnce(buttonsBound_, touchBlocker, *this, &PopupLevelUp::TappedToContinue);
}

void PopupLevelUp::ShowLevelUp(std::int32_t level, std::int64_t reward, bool myTeamWon, std::int64_t gReward,
                               bool popable, float visibleDelay) {
    // For level 7 the popup reads "6" and "7".
    if (currentLevelText) currentLevelText->text = std::to_string(level - 1);
    if (nextLevelText) nextLevelText->text = std::to_string(level);
    gameRewards = gReward;
    rewardCoins = reward;
    isMyTeamWon = myTeamWon;
    isPopableOnDeviceBackButton = popable;
    // A second call during the delay replaces the first timer, so the popup shows once, with the
    // latest values.
    pendingShow_.Kill();
    // A tween with this popup as target: it goes with the popup, which is inactive until it shows.
    engine::Ref<PopupLevelUp> self(this);
    // The tween changes nothing on screen; its empty setter makes it a plain timer of visibleDelay
    // seconds whose completion shows the popup.
    pendingShow_ = engine::Tween::Value(
                       0.0f, 1.0f, visibleDelay, [](float) {}, this)
                       .OnComplete([self] {
                           if (self) self->ShowView();
                       });
}

void PopupLevelUp::onShowView() {
    Globals::sendStats(Counter::popup, 1, "level_up", "", nextLevelText ? nextLevelText->text : "", "show",
                       SceneName::game_result_screen);
    // The object can be shown again, so the state left by an earlier showing is put back: taps are
    // refused, old fades are stopped, and the prompt and wallet are transparent.
    isAbleToContinue = false;
    KillTweens();
    if (TapToContinueText) TapToContinueText->color = engine::Color(0, 0, 0, 0);
    if (coinWalletCanvasGroup) coinWalletCanvasGroup->SetAlpha(0);
    if (rewardCoinText) rewardCoinText->text = Amount(rewardCoins);
    // The old balance is drawn first and the cache is raised at once, without waiting for the
    // animation. With 1000 coins and a reward of 500 the wallet reads 1000 while the cache already
    // holds 1500, so a popup hidden early still leaves the full amount there. Each run of
    // onShowView adds the reward.
    const std::int64_t balance = PopupRoomJoin::CachedCoin();
    ShowWallet(balance);
    PopupRoomJoin::SetCachedCoin(balance + rewardCoins);
    // With the default times, the firecrackers restart at 1.8 s, the coins fly at 2.5 s, the
    // prompt and the counting begin at about 4 s, and the wallet starts to fade out at about 5.3
    // s.
    StartCoroutine(PromptAfterSnooze());
    StartCoroutine(CollectReward());
    StartCoroutine(RestartFirecrackers());
    if (auto* sounds = AudioController::getInstance()) sounds->PlayLevelUpSFX();
}

void PopupLevelUp::TappedToContinue() {
    // Taps and the back key both end up here, and both are ignored until PromptAfterSnooze has set
    // the flag.
    if (!isAbleToContinue) return;
    // One closing per prompt, however often it is tapped.
    isAbleToContinue = false;
    StartCoroutine(Closing());
}

void PopupLevelUp::AnimationIsFinished() { HideView(); }

void PopupLevelUp::onHideView(bool calledFromStart) {
    // A hide that comes from the start phase follows no showing, so it sends no statistic and does
    // not call the listeners.
    if (calledFromStart) return;
    Globals::sendStats(Counter::popup, 1, "level_up", "", nextLevelText ? nextLevelText->text : "", "hide",
                       SceneName::game_result_screen);
    KillTweens();
    onHideCallback.Invoke();
    // Online matches keep their firecrackers for the result screen.
    if (!dynamic_cast<OnlineGamePlay*>(Gameplay::GetInstance())) {
        if (auto* sounds = AudioController::getInstance()) sounds->StopFirecrackersSfx();
    }
}

engine::Routine PopupLevelUp::PromptAfterSnooze() {
    co_await engine::WaitForSeconds(tapToContinueSnoozeAtStart);
    // The flag is set before the fade starts, so a tap counts while the prompt is still fading in.
    isAbleToContinue = true;
    if (TapToContinueText)
        promptFade_ = engine::Tween::ColorTo(*TapToContinueText, engine::Color::white(), tapToContinueFadingDuration);
}

engine::Routine PopupLevelUp::CollectReward() {
    // The wait is split around the burst: 4.0 - 1.5 = 2.5 s before the coins fly, then 1.5 s of
    // flight, so the counting starts as the prompt appears. A snooze below coinStartsAddingAfter
    // would make this wait negative.
    co_await engine::WaitForSeconds(tapToContinueSnoozeAtStart - coinStartsAddingAfter);
    ShowCoinBurst(coinStackImageTransform, coinIconOnWalletTransform);
    if (coinWalletCanvasGroup) walletFade_ = engine::Tween::Fade(*coinWalletCanvasGroup, 1, canvasFadingDuration);
    Globals::sendStats(Counter::button, 1, "collect", "", gameScene::modeId + "_" + gameScene::roomTypeId,
                       "level_up_popup", SceneName::game_result_screen);
    co_await engine::WaitForSeconds(coinStartsAddingAfter);
    co_await CountUp();
    co_await engine::WaitForSeconds(snapDurationAfterCompletingCoinFlyAnimation);
    if (coinWalletCanvasGroup) walletFade_ = engine::Tween::Fade(*coinWalletCanvasGroup, 0, canvasFadingDuration);
}

engine::Routine PopupLevelUp::CountUp() {
    // onShowView has already added the reward to the cache, so the cached value is the end of the
    // count and the start is found by subtraction: 1500 - 500 = 1000.
    const std::int64_t end = PopupRoomJoin::CachedCoin();
    const std::int64_t start = end - rewardCoins;
    const double begin = engine::Time::timeAsDouble();
    while (engine::Time::timeAsDouble() - begin < coinAddingDuration) {
        const double elapsed = engine::Time::timeAsDouble() - begin;
        // The factor 2 belongs to a coinAddingDuration of 0.5 s, since 2 * 0.5 = 1 whole reward. A
        // reward of 500 has added 250 after 0.25 s. If the duration is made longer, min holds the
        // count at the end; if it is made shorter, the number jumps at the last step.
        const auto reached = start + static_cast<std::int64_t>(2.0 * static_cast<double>(rewardCoins) * elapsed);
        ShowWallet(std::min(end, reached));
        co_await engine::NextFrame();
    }
    // The last frame inside the loop usually falls short of the full amount, so the exact end is
    // written once more.
    ShowWallet(end);
}

engine::Routine PopupLevelUp::RestartFirecrackers() {
    co_await engine::WaitForSeconds(firecrackerRestartAfter);
    if (auto* sounds = AudioController::getInstance()) {
        sounds->StopFirecrackersSfx();
        sounds->PlayFirecrackersSfx();
    }
}

engine::Routine PopupLevelUp::Closing() {
    co_await engine::WaitForSeconds(closingDuration);
    AnimationIsFinished();
}

void PopupLevelUp::ShowWallet(std::int64_t amount) {
    if (playerCoinWalletCountText) playerCoinWalletCountText->text = Amount(amount);
}

void PopupLevelUp::KillTweens() {
    // Only the two fades are stopped. The show timer is left alone because ShowLevelUp handles it
    // itself.
    promptFade_.Kill();
    walletFade_.Kill();
}
