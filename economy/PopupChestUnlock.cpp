/*
 * Shows what a chest can contain and offers the ways to open it that fit its state: gems, starting
 * the timer, or watching an ad. SetProperties is the entry point: it stores the chest, fills the
 * texts, gives each visible button its action and shows the popup. While an unlocking chest is on
 * screen, Update refreshes the countdown, changes the ad button as ads load or the limit nears,
 * and hides the popup at zero. CheckForAds keeps requesting an ad meanwhile; hiding or destroying
 * the popup stops it.
 */
#include "economy/PopupChestUnlock.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "economy/AdsManager.h"
#include "economy/Chest.h"
#include "economy/ClientChestManager.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frame/ConfigManager.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "lobby/PopupLayout.h"
#include "lobby/RibbonText.h"
#include "sdk/TWSDK.h"

namespace {

bool Online() { return TW::TWSDK::platformSpecificNetworkState.load() != engine::NetworkReachability::NotReachable; }

void ShowNoInternet() {
    if (RibbonText::instance) RibbonText::instance->ShowRibbon("No Internet", "Please Check Your Internet", 2.0f);
}

// Times are 64-bit here while the stat counts are 32-bit. Clamping keeps a large value from
// wrapping to a negative one: 3000000000 becomes 2147483647.
std::int32_t Count(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Ads are on: the manager exists and its kill switch is 0.
AdsManager* AdsOn() {
    AdsManager* ads = AdsManager::GetInstance();
    return ads && ads->adsKillSwitch == 0 ? ads : nullptr;
}

bool ChestAdLoaded() {
    AdsManager* ads = AdsOn();
    return ads && ads->IsRewardedAdLoaded(AdsManager::ADPLACEMENTID::CHEST);
}

// The popup's texts and buttons share one size each.
constexpr engine::Vector2 kTextSize{300, 50};
constexpr engine::Vector2 kButtonSize{260, 90};

}  // namespace

PopupChestUnlock& PopupChestUnlock::Build(engine::GameObject& parent) {
    auto& root = PopupLayout::Rect("PopupChestUnlock", parent, {0, 0}, {1080, 1920});
    auto& overlay = root.AddComponent<engine::ui::Image>();
    overlay.color = {0, 0, 0, 0.6f};
    auto& popup = root.AddComponent<PopupChestUnlock>();
    popup.hideOnStart = true;
    auto& panel = PopupLayout::Rect("Panel", root, {0, 0}, {800, 1000});
    panel.AddComponent<engine::ui::Image>();
    popup.chestImg = &PopupLayout::Rect("ChestImage", panel, {0, 300}, {200, 200}).AddComponent<engine::ui::Image>();
    popup.chestNameTxt = PopupLayout::AddText("ChestName", panel, {0, 440}, kTextSize);
    popup.chestRoomNameTxt = PopupLayout::AddText("RoomName", panel, {0, 180}, kTextSize);
    popup.chestCoinAmountTxt = PopupLayout::AddText("CoinAmount", panel, {-200, 80}, kTextSize);
    popup.chestGemAmountTxt = PopupLayout::AddText("GemAmount", panel, {200, 80}, kTextSize);
    popup.chestCommonCardAmountTxt = PopupLayout::AddText("CommonCards", panel, {-250, -20}, kTextSize);
    popup.chestRareCardAmountTxt = PopupLayout::AddText("RareCards", panel, {0, -20}, kTextSize);
    popup.chestEpicCardAmountTxt = PopupLayout::AddText("EpicCards", panel, {250, -20}, kTextSize);
    popup.unlockingTimeText = PopupLayout::AddText("UnlockingTime", panel, {0, -140}, kTextSize);
    popup.gemButton = PopupLayout::AddButton("GemButton", panel, {-180, -300}, kButtonSize);
    popup.gemButtonAmountText = PopupLayout::AddText("Amount", popup.gemButton->gameObject(), {40, 0}, kTextSize);
    popup.gemButtonText = PopupLayout::AddText("Label", popup.gemButton->gameObject(), {0, 30}, kTextSize);
    popup.unlockButton = PopupLayout::AddButton("UnlockButton", panel, {180, -300}, kButtonSize);
    popup.unlockButtonTimeText = PopupLayout::AddText("Time", popup.unlockButton->gameObject(), {0, -20}, kTextSize);
    popup.unlockButtonText = PopupLayout::AddText("Label", popup.unlockButton->gameObject(), {0, 20}, kTextSize);
    // Shares its place with the unlock button. That works because SetProperties hides both and
    // then shows at most one of them.
    popup.rewardedAdsButton = PopupLayout::AddButton("RewardedAdsButton", panel, {180, -300}, kButtonSize);
    popup.rewardedAdsIconImg = &PopupLayout::Rect("Icon", popup.rewardedAdsButton->gameObject(), {-90, 0}, {45, 45})
                                    .AddComponent<engine::ui::Image>();
    popup.rewardedAdsText = PopupLayout::AddText("Label", popup.rewardedAdsButton->gameObject(), {20, 0}, kTextSize);
    popup.rewardAdsIcon = engine::Sprite::Create("reward_ad_icon", {45, 45});
    popup.noAdsIcon = engine::Sprite::Create("no_ad_icon", {40, 40});
    PopupLayout::AddButton("CrossButton", panel, {360, 460}, kButtonSize)->onClick.AddListener([&popup] {
        popup.OnCrossButtonPress();
    });
    return popup;
}

std::string PopupChestUnlock::GetChestDisplayName(const std::string& chestType) {
    if (chestType == ChestType::WOOD) return "Wooden Chest";
    if (chestType == ChestType::BRONZE) return "Bronze Chest";
    if (chestType == ChestType::SILVER) return "Silver Chest";
    if (chestType == ChestType::GOLD) return "Golden Chest";
    if (chestType == ChestType::PROGRESSION) return "Trainer Chest";
    return "Chest";
}

// Turns milliseconds into text, dropping the rest below a second and leaving out parts that are
// zero: 3725000 gives "1h 2m 5s" and 3605000 gives "1h 5s". Zero, negative values and anything
// under one second give an empty string.
std::string PopupChestUnlock::GetDisplayTime(std::int64_t milliseconds) {
    const std::int64_t total = std::max<std::int64_t>(milliseconds, 0) / 1000;
    const std::int64_t hours = (total / 3600) % 24, minutes = (total / 60) % 60, seconds = total % 60;
    std::string text;
    if (hours != 0) text += std::to_string(hours) + "h ";
    if (minutes != 0) text += std::to_string(minutes) + "m ";
    if (seconds != 0) text += std::to_string(seconds) + "s";
    return text;
}

// Joins the chest type and room name for the stats. Room names are looked up by bucket id plus
// one, so bucket 0 asks for room "1"; without a grant payload the tag ends at the underscore.
std::string PopupChestUnlock::StatsTag() const {
    std::string room;
    if (playerChest_ && playerChest_->grantContext && playerChest_->grantContext->payload) {
        const auto& payload = *playerChest_->grantContext->payload;
        room = Globals::GetRoomName(payload.modeId.value_or(""), std::to_string(payload.bucketId + 1)).value_or("");
    }
    return chestType + "_" + room;
}

// Replaces the action this popup put on a button. The popup is refilled many times, and without
// removing the earlier listener one press would also run the actions of previous chests. An id of
// 0 means nothing is installed, and an empty action leaves it so.
void PopupChestUnlock::SetButtonAction(engine::ui::Button* button, engine::ListenerId& installed,
                                       std::function<void()> action) {
    if (!button) return;
    if (installed) button->onClick.RemoveListener(installed);
    installed = action ? button->onClick.AddListener(std::move(action)) : 0;
}

// Sets icon, label and action together so they cannot disagree. The two icon sizes match the sizes
// the sprites are created with in Build.
void PopupChestUnlock::SetAdButton(bool adIcon, const std::string& text, std::function<void()> action) {
    if (rewardedAdsIconImg) {
        rewardedAdsIconImg->sprite = adIcon ? rewardAdsIcon : noAdsIcon;
        rewardedAdsIconImg->rectTransform().SetSizeDelta(adIcon ? engine::Vector2{45, 45} : engine::Vector2{40, 40});
    }
    if (rewardedAdsText) rewardedAdsText->text = text;
    SetButtonAction(rewardedAdsButton, adAction_, std::move(action));
}

// Fills the popup for one chest and shows it. It can be called while the popup is already visible,
// so whatever belonged to the previous chest has to be reset or replaced here. A null chest
// changes nothing.
void PopupChestUnlock::SetProperties(std::shared_ptr<const TW::PlayerChest> playerChest, ChestState state,
                                     bool parallelChestUnlocking, engine::SpritePtr chestSprite, std::int32_t gemCount,
                                     std::int64_t remainingTime) {
    if (!playerChest) return;
    playerChest_ = playerChest;
    // This latch stops Update from touching the ad button once a chest's limit is reached, so a
    // new fill must release it.
    adMaxTimeLimitReached = false;
    chestTimerText = nullptr;
    currentChest = nullptr;
    // Without the conversion values in the load response, skipTime keeps the value it had.
    if (auto reply = Globals::getCarromPlayerLoadResponse(); reply && reply->premiumCurrencyConversionValues)
        skipTime = reply->premiumCurrencyConversionValues->chestAdSkipTime;
    currentChestState = state;
    chestId = playerChest->id.value_or("");
    chestType = playerChest->type.value_or("");
    if (chestImg) chestImg->sprite = chestSprite;
    if (chestNameTxt) chestNameTxt->text = GetChestDisplayName(chestType);
    std::string modeId;
    std::int32_t bucketId = 0;
    if (playerChest->grantContext && playerChest->grantContext->payload) {
        modeId = playerChest->grantContext->payload->modeId.value_or("");
        bucketId = playerChest->grantContext->payload->bucketId;
    }
    if (chestRoomNameTxt)
        chestRoomNameTxt->text = Globals::GetRoomName(modeId, std::to_string(bucketId + 1)).value_or("");

    // The reward configuration is fetched once and then kept; while it is still absent, each fill
    // tries again.
    if (!chestConfigs)
        if (auto config = ConfigManager::GetInstance()) chestConfigs = config->clientChestRewardConfigs;
    std::shared_ptr<ClientChestReward> ranges;
    // The ranges are looked up by the bucket id itself, unlike the room name above, which uses the
    // id plus one.
    if (chestConfigs)
        ranges = ClientChestRewardConfigs::GetClientChestReward(modeId, std::to_string(bucketId), chestType,
                                                                chestConfigs->chestRewards);
    if (ranges) {
        auto money = [](const std::vector<std::int64_t>& range) {
            if (range.size() < 2) return std::string();
            return Utils::getINCurencyFormatString(range[0], false) + "-" +
                   Utils::getINCurencyFormatString(range[1], false);
        };
        // A range needs a low and a high entry: {3, 5} reads "3-5", and a shorter list gives an
        // empty text instead of reading past its end.
        auto cards = [](const std::vector<std::int32_t>& range) {
            return range.size() < 2 ? std::string() : std::to_string(range[0]) + "-" + std::to_string(range[1]);
        };
        if (chestCoinAmountTxt) chestCoinAmountTxt->text = money(ranges->coins);
        if (chestGemAmountTxt) chestGemAmountTxt->text = money(ranges->gems);
        if (chestCommonCardAmountTxt) chestCommonCardAmountTxt->text = cards(ranges->common);
        if (chestRareCardAmountTxt) chestRareCardAmountTxt->text = cards(ranges->rare);
        if (chestEpicCardAmountTxt) chestEpicCardAmountTxt->text = cards(ranges->epic);
    } else {
        Globals::SendCrashLog(SceneName::lobby_screen, *this, Globals::CRASH_ACTION::POPUP,
                              "ChestPopup reward null,  modeId: " + modeId + " roomId: " + std::to_string(bucketId) +
                                  " chestType: " + chestType);
    }

    // Everything optional is hidden first, so each state below only has to switch on what it
    // offers. An unlocked chest matches none of the branches and shows none of these buttons.
    for (engine::ui::Button* button : {gemButton, unlockButton, rewardedAdsButton})
        if (button) button->gameObject().SetActive(false);
    if (unlockingTimeText) unlockingTimeText->gameObject().SetActive(false);
    checkPending_ = false;

    // The button actions copy these values, so a press reports the chest and the time the button
    // was set up with, even if the members have changed since.
    const std::string id = chestId;
    const std::string tag = StatsTag();
    const std::string genus = SceneNameText(SceneName::lobby_screen);
    const std::int32_t bake = Count(BakeTime());
    const std::int32_t remaining = Count(remainingTime);
    // No gem price (see ClientChestManager::GetGemValueFromRemainingTime): the amount stays empty.
    if (gemButtonAmountText) gemButtonAmountText->text = gemCount > 0 ? std::to_string(gemCount) : std::string();
    if (gemButtonText) gemButtonText->text = "Open now";
    auto gemUnlock = [id] {
        if (ClientChestManager::instance) ClientChestManager::instance->ForceUnlockChestWithGem(id);
    };
    auto showGemButton = [&](std::function<void()> action) {
        if (gemButton) gemButton->gameObject().SetActive(true);
        SetButtonAction(gemButton, gemAction_, std::move(action));
    };
    // Not every branch gives these two buttons an action, so those of the previous fill are
    // removed here. The gem button needs no such step, because showGemButton replaces its action
    // whenever it shows the button.
    SetButtonAction(unlockButton, unlockAction_, nullptr);
    SetButtonAction(rewardedAdsButton, adAction_, nullptr);

    // No other chest is being unlocked, so this one may start its timer or be opened with gems.
    if (state == ChestState::CLOSED && !parallelChestUnlocking) {
        showGemButton([this, gemUnlock, id, tag, genus, bake] {  // A1
            // Offline, only the unlock is withheld; the stat is still sent and the popup still
            // closes.
            if (Online())
                gemUnlock();
            else
                ShowNoInternet();
            Globals::sendGenericStat("button", bake, "open_now_gems", id, tag, "chest_info_popup", genus);
            HideView();
        });
        if (unlockButton) unlockButton->gameObject().SetActive(true);
        if (unlockButtonTimeText) unlockButtonTimeText->text = GetDisplayTime(remainingTime);
        if (unlockButtonText) unlockButtonText->text = "Start unlocking";
        SetButtonAction(unlockButton, unlockAction_, [id, tag, genus, bake] {  // A2
            if (ClientChestManager::instance) ClientChestManager::instance->UnlockChest(id);
            Globals::sendGenericStat("button", bake, "start_unlocking", id, tag, "chest_info_popup", genus);
        });
    } else if (state == ChestState::UNLOCKING) {
        showGemButton([this, gemUnlock, id, tag, genus, remaining] {  // A3
            gemUnlock();
            Globals::sendGenericStat("button", remaining, "open_now_gems", id, tag, "chest_info_popup", genus);
            HideView();
        });
        if (rewardedAdsButton) rewardedAdsButton->gameObject().SetActive(true);
        // Three outcomes: a loaded ad gets its button now, ads that are on but not loaded leave a
        // check for onShowView to start, and ads that are off leave neither. The last two both
        // show the unavailable label, whose press only sends a stat. Update swaps that label once
        // an ad has loaded.
        isAdAvilable = false;
        if (AdsOn()) {
            isAdAvilable = ChestAdLoaded();
            if (isAdAvilable)
                HandleAdsButton(remainingTime, *playerChest);
            else
                checkPending_ = true;
        }
        if (!isAdAvilable)
            SetAdButton(false, "Ad Unavilable", [id, tag, genus, remaining] {  // A4
                Globals::sendGenericStat("button", remaining, "no_ads_available_skip", id, tag, "chest_info_popup",
                                         genus, true);
            });
        // Only made visible here; Update writes the countdown into it.
        if (unlockingTimeText) unlockingTimeText->gameObject().SetActive(true);
    } else if (state == ChestState::CLOSED) {
        showGemButton([this, gemUnlock, id, tag, genus, bake] {  // A5
            gemUnlock();
            Globals::sendGenericStat("button", bake, "open_now_gems", id, tag, "chest_info_popup", genus);
            HideView();
        });
        // Another chest holds the timer, so gems are the one way to open this chest now. The ad
        // button serves as a notice: with ads on it has no action, with ads off a press only sends
        // a stat.
        if (rewardedAdsButton) rewardedAdsButton->gameObject().SetActive(true);
        if (AdsOn())
            SetAdButton(false, "Another chest unlocking", nullptr);
        else
            SetAdButton(false, "Ad Unavilable", [id, tag, genus, bake] {  // A6
                Globals::sendGenericStat("button", bake, "no_ads_available_skip", id, tag, "chest_info_popup", genus,
                                         true);
            });
    }
    if (IsViewVisible())
        onShowView();  // a refill of the shown popup starts its pending check too
    else
        ShowView();
}

// Chooses what the ad button offers once an ad is loaded. It is called when the popup is filled
// and again from Update when an ad arrives later, each time with the time then remaining.
void PopupChestUnlock::HandleAdsButton(std::int64_t timeRemaining, const TW::PlayerChest& chest) {
    (void)chest;
    // Both default to 0 and the comparison is strict, so without a profile or load response the
    // button reads "Ad limit over" rather than offering an ad.
    std::int32_t watched = 0;
    std::int32_t cap = 0;
    if (auto profile = Globals::getCarromPlayerProfile(); profile && profile->ads)
        watched = profile->ads->numberOfChestRewardAdWatched;
    if (auto reply = Globals::getCarromPlayerLoadResponse(); reply && reply->clientAdProperty)
        cap = reply->clientAdProperty->chestRewardAdGlobalCap;
    const std::string id = chestId;
    const std::string tag = StatsTag();
    const std::string genus = SceneNameText(SceneName::lobby_screen);
    const std::int32_t remaining = Count(timeRemaining);
    if (watched < cap) {
        // An ad shortens the wait by skipTime. With skipTime at 1800000 and 3600000 remaining, the
        // button offers to skip 30m and the popup stays open after the press. With 1800000 or less
        // remaining it reads "Unlock now", and a press closes the popup.
        const bool skips = skipTime < timeRemaining;
        SetAdButton(true, skips ? "Skip " + GetDisplayTime(skipTime) : std::string("Unlock now"),
                    [this, id, tag, genus, remaining, skips] {
                        if (!Online()) {
                            ShowNoInternet();
                        } else if (AdsManager* ads = AdsManager::GetInstance()) {
                            ads->ShowRewardedAd(AdsManager::ADPLACEMENTID::CHEST);
                        }
                        Globals::sendGenericStat("button", remaining, "skip_cook_time", id, tag, "chest_info_popup",
                                                 genus);
                        if (!skips) HideView();
                    });
    } else {
        SetAdButton(false, "Ad limit over", [id, tag, genus, remaining] {
            Globals::sendGenericStat("button", remaining, "ad_limit_global", id, tag, "chest_info_popup", genus, true);
        });
    }
}

// Requests an ad about once a second until one is loaded, then ends. It leaves the button alone:
// Update sees the loaded ad on its own and sets the button up.
engine::Routine PopupChestUnlock::CheckForAds() {
    while (!ChestAdLoaded()) {
        if (AdsManager* ads = AdsManager::GetInstance()) ads->LoadRewardedAds(AdsManager::ADPLACEMENTID::CHEST);
        co_await engine::WaitForSeconds(1.0);
    }
}

void PopupChestUnlock::StopRoutines() {
    StopAllCoroutines();
    // onShowView starts a check only while this handle is empty, so a handle left over from a
    // stopped routine could block the next one.
    availableAdCheckCoroutine = {};
}

void PopupChestUnlock::Update() {
    // Other states have no running countdown, so only a visible popup with an unlocking chest
    // needs the work below.
    if (!IsViewVisible() || currentChestState != ChestState::UNLOCKING || chestId.empty()) return;
    auto* manager = ClientChestManager::instance;
    if (!manager) return;
    // Looked up every frame: the lobby's rebuild after each reply replaces the slot views, so a
    // view kept from an earlier frame may be gone.
    currentChest = manager->GetChest(chestId);
    chestTimerText = currentChest ? currentChest->timeText : nullptr;
    // A trainer chest gets no countdown, ad switch or automatic close from here.
    if (!currentChest || chestType == ChestType::PROGRESSION) return;
    const std::int64_t remaining = manager->GetChestsUnlockRemainingTime(chestId);
    if (!adMaxTimeLimitReached) {
        // Runs once per loaded ad: isAdAvilable is set first, so the button is not rebuilt on each
        // later frame. The remaining time read in this frame decides between skipping and
        // unlocking.
        if (AdsOn() && !isAdAvilable && ChestAdLoaded() && playerChest_) {
            isAdAvilable = true;
            HandleAdsButton(remaining, *playerChest_);
        }
        // A chest type without a configured threshold has no such limit, hence the separate flag
        // rather than treating 0 as a threshold.
        std::int64_t threshold = 0;
        bool hasThreshold = false;
        if (chestConfigs)
            if (auto it = chestConfigs->chestRewardAdSkipTimeThresholds.find(chestType);
                it != chestConfigs->chestRewardAdSkipTimeThresholds.end()) {
                hasThreshold = true;
                threshold = it->second;
            }
        // Comes after the ad switch above, so the limit wins if both happen in one frame. With
        // skipTime 1800000 and a threshold of 600000, an ad is still offered at 2400000 remaining
        // but not at 2399999.
        if (hasThreshold && remaining < skipTime + threshold) {
            StopRoutines();
            const std::string id = chestId;
            const std::string tag = StatsTag();
            const std::string genus = SceneNameText(SceneName::lobby_screen);
            const std::int32_t count = Count(remaining);
            SetAdButton(false, "Ad limit over", [id, tag, genus, count] {
                Globals::sendGenericStat("button", count, "ad_limit_perchest", id, tag, "chest_info_popup", genus,
                                         true);
            });
            // Remaining time only has to cross the limit once; the latch keeps the listener from
            // being replaced on every following frame.
            adMaxTimeLimitReached = true;
        }
    }
    if (remaining <= 0) {
        HideView();
        return;
    }
    // Takes the text from the chest's slot view instead of formatting the time again, so popup and
    // slot show the same countdown.
    if (unlockingTimeText) unlockingTimeText->text = "Unlocking in " + (chestTimerText ? chestTimerText->text : "");
}

// Sends the press as its own stat; HideView then leads to onHideView, which reports the closing
// separately.
void PopupChestUnlock::OnCrossButtonPress() {
    Globals::sendStats(Counter::button, 1, "cross", "", "", "chest_info_popup", SceneName::lobby_screen);
    HideView();
}

void PopupChestUnlock::OnBlackoverlayTouched() { HideView(); }

void PopupChestUnlock::OnUnlockButtonPress() {
    if (ClientChestManager::instance) ClientChestManager::instance->UnlockChest(chestId);
    HideView();
}

void PopupChestUnlock::OnGemButtonPress() {
    if (ClientChestManager::instance) ClientChestManager::instance->ForceUnlockChestWithGem(chestId);
    HideView();
}

void PopupChestUnlock::OnRewardAdButtonPress() {
    if (!AdsManager::GetInstance()) return;
    if (!Online()) {
        ShowNoInternet();
        return;
    }
    if (ClientChestManager::instance) ClientChestManager::instance->ForceUnlockChestWithGem(chestId);
}

void PopupChestUnlock::onStartView() { adUnitType = "skip_cook"; }

void PopupChestUnlock::onShowView() {
    // SetProperties only marks the check as wanted, and the routine starts here, once the popup is
    // shown. The handle test prevents a second polling routine when a visible popup is refilled.
    if (checkPending_ && !availableAdCheckCoroutine) {
        checkPending_ = false;
        availableAdCheckCoroutine = StartCoroutine(CheckForAds());
    }
}

void PopupChestUnlock::onHideView(bool calledFromStart) {
    isAdAvilable = false;
    // Comes before the early return so that polling ends on every hide, including the one at
    // start, which sends no stat.
    StopRoutines();
    if (calledFromStart) return;
    // The reported time depends on the state: 0 for an unlocked chest, the remaining time for an
    // unlocking one, and the full bake time otherwise. An unlocking chest without a manager to ask
    // also falls back to the bake time.
    std::int64_t count = BakeTime();
    if (currentChestState == ChestState::UNLOCKED) count = 0;
    if (currentChestState == ChestState::UNLOCKING && ClientChestManager::instance)
        count = ClientChestManager::instance->GetChestsUnlockRemainingTime(chestId);
    Globals::sendGenericStat("popup", Count(count), "chest_info_unlocking", chestId, StatsTag(), "hide",
                             SceneNameText(SceneName::lobby_screen));
}

// Covers destruction without a hide before it: the polling is stopped, and no closing stat is
// sent.
void PopupChestUnlock::onDestroyView() {
    isAdAvilable = false;
    StopRoutines();
}
