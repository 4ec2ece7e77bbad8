// The voice-pack refill popup. See PopupVoicePackRefil.h.
#include "economy/PopupVoicePackRefil.h"

#include <exception>
#include <optional>

#include "economy/AdsManager.h"
#include "economy/IAPControlManager.h"
#include "economy/PopupGameScenePurchase.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "frame/GlobalObserver.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/LobbyBottomHUD.h"
#include "lobby/LobbyHUDVoicePackInfo.h"
#include "lobby/LobbyMainHUD.h"
#include "lobby/PopupController.h"
#include "lobby/PopupLayout.h"
#include "lobby/RibbonText.h"
#include "match/gameScene.h"
#include "online/RoomView.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"

namespace {

// Counts every state other than NotReachable as online, so it tells that a connection exists, not
// that the backend answers.
bool Online() { return TW::TWSDK::platformSpecificNetworkState.load() != engine::NetworkReachability::NotReachable; }

void NoInternetRibbon() {
    if (RibbonText::instance) RibbonText::instance->ShowRibbon("No Internet", "Please Check Your Internet", 2.0f);
}

std::string ActiveScene() { return engine::SceneManager::GetActiveSceneName(); }

// Does nothing outside the lobby scene, so callers can use it after a purchase or refill without
// checking where they are.
void RefreshLobbyVoiceCounter() {
    if (ActiveScene() != "lobbyScene") return;
    if (LobbyMainHUD::instance && LobbyMainHUD::instance->voicePackInfo)
        LobbyMainHUD::instance->voicePackInfo->UpdateView();
}

std::string RoomClass() { return gameScene::modeId + "_" + gameScene::roomTypeId; }

// The in-match store offer of a spotlight pack; none without the pack id or its catalogue entry.
std::optional<ShopDisplayItem> MatchOffer(const std::optional<std::string> SpotLightShopPacks::*pack) {
    // The pack is chosen by a pointer to member, which lets the gem and voice offers share the
    // same checks on the load response, the store and the id.
    auto response = Globals::getCarromPlayerLoadResponse();
    auto* store = IAPControlManager::GetInstance();
    if (!response || !response->spotLightShopPacks || !store) return std::nullopt;
    const std::optional<std::string>& id = (*response->spotLightShopPacks).*pack;
    if (!id || id->empty()) return std::nullopt;
    return store->GetShopDisplayItem(*id);
}

void ShowMatchOffer(const ShopDisplayItem& offer, const std::string& kingdom, const std::string& title,
                    const std::string& message) {
    // The stat row goes out before the purchase popup is looked up, so it is sent even if that
    // popup is missing. Matches begun from the friends tab are reported as "friends" instead of by
    // play type.
    const std::string phylum = RoomView::gameFromFriendsTab ? "friends" : gameScene::GetSelectedGamePlayTypeString();
    Globals::sendStats(Counter::popup, 1, kingdom, phylum, RoomClass(), "show", SceneName::gameplay_screen);
    auto* popups = PopupController::GetInstance();
    if (!popups || !popups->popupGameScenePurchase) return;
    popups->popupGameScenePurchase->SetProperties(title, message, offer.packId, offer.packType, offer.itemName,
                                                  offer.specialType, offer.imageName, offer.localPrice,
                                                  offer.itemAmount);
}

}  // namespace

PopupVoicePackRefil& PopupVoicePackRefil::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PopupVoicePackRefil", parent);
    root.rectTransform()->SetSizeDelta({800, 700});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<PopupVoicePackRefil>();
    PopupLayout::AddText("Header", root, {0, 290})->text = "Voice Chat";
    popup.adIconSprite = engine::Sprite::Create("adIcon");
    popup.noAdSprite = engine::Sprite::Create("noAdIcon");

    const engine::Vector2 wide{300, 110};
    popup.adButton = PopupLayout::AddButton("AdButton", root, {0, 120}, wide, "Ad Unavailable");
    // The label is a child that AddButton created, so it is fetched from the button. SetAdButton
    // rewrites it later.
    popup.adButtonText = popup.adButton->gameObject().GetComponentInChildren<engine::ui::Text>(true);
    popup.adIconImage = PopupLayout::AddImage("AdIcon", popup.adButton->gameObject(), {-110, 0}, {60, 60});
    // The button starts as unavailable and changes only when CheckForAds finds a loaded ad.
    popup.adIconImage->sprite = popup.noAdSprite;

    popup.gemButton = PopupLayout::AddButton("GemButton", root, {0, -20}, wide, "");
    popup.gemButtonText = popup.gemButton->gameObject().GetComponentInChildren<engine::ui::Text>(true);
    popup.storeButton = PopupLayout::AddButton("StoreButton", root, {0, -160}, wide, "Store");
    popup.crossButton = PopupLayout::AddButton("CrossButton", root, {360, 310}, {80, 80}, "X");
    popup.BindButtons();
    root.SetActive(false);
    return popup;
}

void PopupVoicePackRefil::Awake() { BindButtons(); }

void PopupVoicePackRefil::BindButtons() {
    if (buttonsBound_) return;
    bool bound[4] = {};
    PopupLayout::BindOnce(bound[0], adButton, *this, &PopupVoicePackRefil::AdButtonPressed);
    PopupLayout::BindOnce(bound[1], storeButton, *this, &PopupVoicePackRefil::BuyVoicePackButtonPressed);
    PopupLayout::BindOnce(bound[2], crossButton, *this, &PopupVoicePackRefil::CrossButtonPressed);
    // Bound by hand because its handler is a coroutine returning a Task, which the lambda
    // discards. The Ref makes a click after the popup's end harmless to the popup.
    if (gemButton) {
        bound[3] = true;
        engine::Ref<PopupVoicePackRefil> self(this);
        gemButton->onClick.AddListener([self] {
            if (self) self.get()->BuyVoicePackWithGemButtonPressed();
        });
    }
    buttonsBound_ = bound[0] || bound[1] || bound[2] || bound[3];
}

// Reads the wallet at the moment of the press. Handlers call this before HideView, since hiding
// resets isTriggeredAuto and the wallet would no longer read "auto".
void PopupVoicePackRefil::SendButtonStat(const std::string& kingdom) const {
    Globals::sendGenericStat("button", 1, kingdom, statsPhylum, RoomClass(),
                             "vc_refill_popup_" + SceneNameText(sceneName), GetCurrentVoiceWallet());
}

// A loaded ad is shown and the popup hides; OnVoicePackRefilSuccess can bring it back. Otherwise
// the button turns unavailable, a load is requested and the timer makes Update look again in one
// second.
void PopupVoicePackRefil::AdButtonPressed() {
    SendButtonStat("ads");
    if (!Online()) {
        NoInternetRibbon();
        return;
    }
    AdsManager* ads = AdsManager::GetInstance();
    if (ads && ads->IsRewardedAdLoaded(AdsManager::ADPLACEMENTID::VOICE_PACK)) {
        ads->ShowRewardedAd(AdsManager::ADPLACEMENTID::VOICE_PACK);
        HideView();
        return;
    }
    SetAdButton(false, "");
    if (ads) ads->LoadRewardedAds(AdsManager::ADPLACEMENTID::VOICE_PACK);
    checkForAdsIn_ = 1.0f;
}

// With enough gems it buys a pack through the backend and waits for the reply; with too few it
// leads to a place to get gems. A failed call is logged and leaves the popup open, so the player
// can press again.
engine::Task<void> PopupVoicePackRefil::BuyVoicePackWithGemButtonPressed() {
    SendButtonStat("gems");
    if (!Online()) {
        NoInternetRibbon();
        co_return;
    }
    auto voice =
        Globals::getCarromPlayerLoadResponse() ? Globals::getCarromPlayerLoadResponse()->voiceChatClientData : nullptr;
    const std::int64_t price = voice ? voice->numberOfGemNeededForVoicePack : 0;
    if (Globals::GetUserGems() >= price) {
        // Taken before the wait, since the popup may be destroyed while the call runs. After
        // resuming, the popup is touched only through this reference.
        engine::Ref<PopupVoicePackRefil> self(this);
        auto users = TW::TWSDK::GetUserMgr();
        if (!users) co_return;
        platform::json::Json payload = platform::json::Json::object();
        payload["modeId"] = gameScene::modeId;
        payload["roomTypeId"] = gameScene::roomTypeId;
        std::shared_ptr<TW::PlayerLoadResponse> reply;
        try {
            reply = co_await users->callGameMethod("purchaseVoicePackWithGem", std::move(payload));
        } catch (const std::exception& error) {
            clog::error(error, "purchaseVoicePackWithGem");
        }
        if (!reply) co_return;
        std::shared_ptr<VoiceChatClientData> bought;
        try {
            bought = reply->getResponseData<VoiceChatClientData>();
        } catch (const std::exception& error) {
            // A reply whose data is no voice record keeps the cached one rather than losing it.
            clog::error(error, "purchaseVoicePackWithGem");
        }
        // Fetched again after the wait rather than kept from before it, as the cached load
        // response may have been replaced in the meantime.
        auto cached = Globals::getCarromPlayerLoadResponse();
        if (!bought || !cached) co_return;
        // The new record goes into the cache before the lobby counter is refreshed, so the refresh
        // comes after the data has changed.
        cached->voiceChatClientData = bought;
        RefreshLobbyVoiceCounter();
        if (self) self.get()->HideView();
        co_return;
    }
    // Too few gems: the lobby closes the popup and opens the gem section, while a match offers a
    // gem pack on the spot and does not hide this popup here. Other scenes do nothing.
    const std::string scene = ActiveScene();
    if (scene == "lobbyScene") {
        HideView();
        if (auto* navigation = LobbyBottomHUD::getInstance()) navigation->AddGem();
    } else if (scene == "gameScene") {
        if (auto offer = MatchOffer(&SpotLightShopPacks::gPlaySpotlightPackOfGem))
            ShowMatchOffer(*offer, "vc_purchase_confirm_rematch_gems", "Gem Pack", "Purchase Gem Pack");
    }
}

// Makes no network check of its own and follows the same split by scene as the gem shortage, with
// the voice pack as the goal.
void PopupVoicePackRefil::BuyVoicePackButtonPressed() {
    SendButtonStat("purchase");
    const std::string scene = ActiveScene();
    if (scene == "lobbyScene") {
        HideView();
        if (auto* navigation = LobbyBottomHUD::getInstance()) navigation->AddVoicePack();
    } else if (scene == "gameScene") {
        // A specialType of 1 makes the amount a number of days, any other value a number of games:
        // amount "3" with type 1 ends in "for 3 days".
        if (auto offer = MatchOffer(&SpotLightShopPacks::gPlaySpotlightPackOfVoiceChat))
            ShowMatchOffer(*offer, "vc_purchase_confirm_rematch_voice", "Voice Pack",
                           "Purchase unlimited voice packs for " + offer->itemAmount +
                               (offer->specialType == 1 ? " days" : " games"));
    }
}

void PopupVoicePackRefil::CrossButtonPressed() {
    SendButtonStat("cross");
    HideView();
}

// Decides by the packs now held. If a pack takes several ads, one view may still leave 0 packs,
// and the popup is shown again for the next ad; with at least one pack it closes. Missing voice
// data counts as 0.
void PopupVoicePackRefil::OnVoicePackRefilSuccess() {
    RefreshLobbyVoiceCounter();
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

// Describes the player's voice balance for the stat rows. An automatic opening gives "auto", a
// running subscription its remaining time such as "60000ms", and otherwise the pack count such as
// "3g". Without voice data the text is empty.
std::string PopupVoicePackRefil::GetCurrentVoiceWallet() const {
    if (isTriggeredAuto) return "auto";
    auto voice = Voice();
    if (!voice) return "";
    auto* observer = GlobalObserver::GetInstance();
    if (voice->hasVoicePackSubscription && observer) {
        const std::int64_t left = Globals::differenceTimeFromNow(observer->voiceChatSubscriptionRemainingTime);
        // A subscription whose time has run out falls through to the pack count, even while its
        // flag is still set.
        if (left > 0) return std::to_string(left) + "ms";
    }
    return std::to_string(voice->numberOfActiveVoicePack) + "g";
}

std::int32_t PopupVoicePackRefil::AdsStillNeeded(std::int32_t perPack, std::int32_t watched) {
    // No ads configured per pack: the backend makes a pack of every view.
    if (perPack <= 0) return 1;
    // The remainder drops views already used up by earlier packs. With 3 ads per pack, 4 watched
    // leaves 3 - 1 = 2, while 3 watched starts a new pack and gives 3. The check above also keeps
    // the divisor from being 0.
    return watched != 0 ? perPack - watched % perPack : perPack;
}

// Sets icon and label together so they agree. A non-empty text replaces the standard label;
// otherwise an available ad reads "Watch 1 Ad" or "Watch 2 Ads", by the views still needed.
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

// Without voice data the labels stay as they were and no ad is requested.
void PopupVoicePackRefil::onShowView() {
    auto voice = Voice();
    if (!voice) return;
    if (gemButtonText) gemButtonText->text = "Spend " + std::to_string(voice->numberOfGemNeededForVoicePack) + " Gems";
    AdsManager* ads = AdsManager::GetInstance();
    const bool adsOff = !ads || ads->adsKillSwitch == 1;
    if (adsOff && voice->currentWatchedAdCount >= voice->maxAdCap) {
        SetAdButton(false, "");
    } else if (voice->currentWatchedAdCount < voice->maxAdCap) {
        // Below the cap an ad is requested, and the first look at it comes a second later through
        // Update. With a cap of 5, the fifth view ends these requests.
        if (ads) ads->LoadRewardedAds(AdsManager::ADPLACEMENTID::VOICE_PACK);
        checkForAdsIn_ = 1.0f;
    }
}

void PopupVoicePackRefil::onHideView(bool calledFromStart) {
    // A negative value stops the polling, so a hidden popup does not go on asking for ads. This
    // also applies to the hide at start.
    checkForAdsIn_ = -1;
    if (calledFromStart) return;
    // Reset before the row is sent, so the hide row carries the actual balance instead of "auto",
    // and the next opening starts as a manual one.
    isTriggeredAuto = false;
    Globals::sendGenericStat("popup", 1, "vc_refill", statsPhylum, RoomClass(), "hide_" + SceneNameText(sceneName),
                             GetCurrentVoiceWallet());
}

// Counts down by frame time, and a negative value means no check is due. From 1.0 with frames of
// 0.4 seconds it goes to 0.6, 0.2 and -0.2, and the third frame runs the check.
void PopupVoicePackRefil::Update() {
    if (checkForAdsIn_ < 0) return;
    checkForAdsIn_ -= engine::Time::deltaTime();
    if (checkForAdsIn_ <= 0) CheckForAds();
}

// Sets the timer on both paths: off once an ad is loaded, or one more second after a new load
// request. The polling therefore repeats until an ad arrives or the popup hides.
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
