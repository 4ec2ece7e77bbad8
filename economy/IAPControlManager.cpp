// The game side of store purchases. See IAPControlManager.h.
#include "economy/IAPControlManager.h"

#include <charconv>
#include <exception>
#include <utility>

#include "economy/PaymentSuccessfulPopup.h"
#include "economy/PopupGameScenePurchase.h"
#include "economy/PopupVoicePackRefil.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "levels/LuckyShotHelper.h"
#include "lobby/PopupBase.h"
#include "lobby/PopupController.h"
#include "lobby/RibbonText.h"
#include "sdk/TWLogger.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"

namespace {

bool InGameScene() { return engine::SceneManager::GetActiveSceneName() == "gameScene"; }

bool Online() { return TW::TWSDK::platformSpecificNetworkState.load() != engine::NetworkReachability::NotReachable; }

void ShowNoInternet() {
    if (RibbonText::instance) RibbonText::instance->ShowRibbon("No Internet", "Please Check Your Internet", 2.0f);
}

// Does nothing for a null popup or one already hidden, so callers need not know which popup is
// open.
void HideIfShown(PopupBase* popup) {
    if (popup && popup->IsViewVisible()) popup->HideView();
}

// Unreadable game data counts as none: such a pack is not sold.
std::shared_ptr<const CarromPurchaseGameData> GameDataOf(const TW::ConfigItem& pack) {
    try {
        return pack.getGameData<CarromPurchaseGameData>();
    } catch (const std::exception& e) {
        clog::error(e, "Pack game data unreadable");
        return nullptr;
    }
}

std::string PlainDecimal(double value) {
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string();
}

}  // namespace

void IAPControlManager::Awake() {
    if (instance && instance != this) {
        // The first manager stays and a later one removes its own object. The flag keeps Start and
        // Update of the duplicate from doing any work if they still run before it is gone.
        duplicate_ = true;
        engine::GameObject::Destroy(&gameObject());
        return;
    }
    instance = this;
    engine::GameObject::DontDestroyOnLoad(&gameObject());
}

void IAPControlManager::Start() {
    if (duplicate_ || IsIAPInitialized()) return;
    Init();
    clog::debug("iap control manager inited");
}

void IAPControlManager::Update() {
    // Polls for the store becoming ready, which happens some time after Init. The flag is set
    // before UpdateView, so the shop cards are built once per manager and not on every frame.
    if (duplicate_ || isInitialisationSuccesful || !IsIAPInitialized()) return;
    isInitialisationSuccesful = true;
    UpdateView();
}

void IAPControlManager::OnDestroy() {
    // The check matters for a duplicate: its destruction must not clear the pointer to the manager
    // that stays.
    if (instance == this) instance = nullptr;
}

// Starts the purchase service, then copies the packs this game sells out of its configuration. An
// exception while starting counts as not started: both end in the crash log, with
// IapManagerInstance and shopItemPacks left as they were.
void IAPControlManager::Init() {
    bool started = false;
    try {
        started = TW::TWSDK::InitIAPMgr(
            [](std::shared_ptr<TW::PlayerLoadResponse> reply, const std::string& id, const TW::ConfigItem& pack) {
                // Goes through the static instance rather than a captured this, so an outcome that
                // arrives after the manager was destroyed is dropped instead of reaching a dead
                // object.
                if (instance) instance->onSuccessCallback(std::move(reply), id, pack);
            },
            [](TW::TWPaymentErrorCode code, const std::string& message, const std::string& id) {
                if (instance) instance->onFailureCallback(code, message, id);
            },
            nullptr);
    } catch (const std::exception& e) {
        clog::error(e, "InitIAPMgr");
    }
    if (!started || !TW::TWIAPManager::GetInstance()) {
        TWLogger::sendCrashLogs("init iap manager failed");
        return;
    }
    IapManagerInstance = TW::TWIAPManager::GetInstance();
    for (const auto& [id, pack] : IapManagerInstance->pkg_config) {
        // Packs already kept are skipped, so running Init again adds new ids without replacing the
        // known ones.
        if (shopItemPacks.contains(id)) continue;
        auto data = GameDataOf(pack);
        if (!data) continue;
        const auto category = data->product_category;
        if (category == 0 || category == 2 || category == 3) shopItemPacks.emplace(id, pack);
    }
}

// The last entry of the list is the price shown: {99, 79} in "India" gives "₹ 79". Elsewhere the
// numbers are not used, but the list must still be non-empty before the store is asked for its
// text.
std::string IAPControlManager::PriceText(const std::vector<double>& prices, const std::string& country,
                                         const std::function<std::string()>& localisedPrice) {
    if (prices.empty()) return "";
    if (country == "India") return "₹ " + PlainDecimal(prices.back());
    return localisedPrice ? localisedPrice() : std::string();
}

std::optional<ShopDisplayItem> IAPControlManager::DisplayItem(const std::string& id, const TW::ConfigItem& pack) const {
    // The front and back reads below need at least one grant. Missing game data is milder: the
    // item is still made, with an empty image and name and special type 0.
    if (pack.grantItems.empty()) {
        clog::error("Grant item missing!");
        return std::nullopt;
    }
    auto data = GameDataOf(pack);
    ShopDisplayItem item;
    item.packId = id;
    item.packType = pack.grantItems.front().name;
    item.specialType = data ? data->special_type : 0;
    item.itemAmount = std::to_string(pack.grantItems.back().val);
    item.imageName = data ? data->image : "";
    item.itemName = data ? data->description_text : "";
    item.localPrice = PriceText(pack.price, Globals::getCountry(), [&] { return GetLocalisedPrice(id); });
    return item;
}

// Hands each displayable pack to the shop page, then signals the end once, after the last card.
// Packs without grants are passed over, and without a shop page nothing is built.
void IAPControlManager::UpdateView() {
    for (const auto& [id, pack] : shopItemPacks) {
        auto item = DisplayItem(id, pack);
        if (item && shopView.exists()) shopView.instantiateCoinPackPrefab(*item);
    }
    if (shopView.exists() && shopView.onInstantiationEnd) shopView.onInstantiationEnd();
}

std::optional<ShopDisplayItem> IAPControlManager::GetShopDisplayItem(const std::string& packId) const {
    auto pack = shopItemPacks.find(packId);
    if (pack == shopItemPacks.end()) return std::nullopt;
    return DisplayItem(pack->first, pack->second);
}

std::string IAPControlManager::GetLocalisedPrice(const std::string& packID) const {
    // Display items can be requested before Init has succeeded, so no service means an empty price
    // rather than a failure.
    if (!IapManagerInstance) return "";
    try {
        return IapManagerInstance->GetLocalisedPrice(packID);
    } catch (const std::exception& e) {
        clog::error(e, "GetLocalisedPrice");
        return "";
    }
}

bool IAPControlManager::IsIAPInitialized() { return TW::TWIAPayment::Initialized.load(); }

// Only starts the purchase. Its outcome comes back later through the two callbacks registered in
// Init, which is why the spinners are reset here only on the paths that never reach the store.
void IAPControlManager::Purchase(const std::string& productId) {
    if (!Online()) {
        ShowNoInternet();
        ResetSpinners();
        return;
    }
    if (!IapManagerInstance) {
        // Takes the same route as a failure reported by the store, so the log entry and the
        // spinner reset happen in one place.
        onFailureCallback(TW::TWPaymentErrorCode::PurchasingUnavailable, "the purchase service did not start",
                          productId);
        return;
    }
    IapManagerInstance->BuyProduct(productId);
}

engine::Task<void> IAPControlManager::ReloadUser() {
    auto reload = Globals::ReloadUserInBg();
    (void)co_await reload;
}

void IAPControlManager::ResetSpinners() const {
    if (shopView.resetSpinner) shopView.resetSpinner();
    // The offer popup's card is looked up only during a match; the shop's own hook runs in either
    // scene.
    if (!InGameScene()) return;
    auto* popups = PopupController::GetInstance();
    auto* offer = popups ? popups->popupGameScenePurchase : nullptr;
    if (auto* card = offer ? offer->GetCurrentPack() : nullptr; card && card->spinRef) card->spinRef->stopSpinner();
}

void IAPControlManager::onSuccessCallback(std::shared_ptr<TW::PlayerLoadResponse> response,
                                          const std::string& productId, const TW::ConfigItem& pack) {
    if (!response || !response->playerData || response->playerData->is_null()) {
        ResetSpinners();
        return;
    }
    // The player record is stored before any reward handling, so the Lucky Shot call, the reload
    // and the popup all come after the new balance is in place.
    if (auto users = TW::TWSDK::GetUserMgr()) users->setPlayerData(*response->playerData);
    auto* popups = PopupController::GetInstance();
    const bool inGame = InGameScene();
    auto sold = shopItemPacks.find(productId);
    // The copy kept at Init is preferred for the image; the pack passed with the reply serves for
    // ids that are not among the sold ones, such as another product category.
    auto soldData = GameDataOf(sold == shopItemPacks.end() ? pack : sold->second);
    PaymentReward reward;
    for (const auto& item : pack.grantItems) {
        // A shot grant ends the handling here: Lucky Shot takes over and the payment popup is not
        // shown.
        if (item.name == "shot") {
            LuckyShotHelper::OnPurchaseSuccess(item.val);
            return;
        }
        if (item.name == "voicePack") {
            ReloadUser();
            if (inGame && popups) {
                HideIfShown(popups->popupGameScenePurchase);
                HideIfShown(popups->popupVoicePackRefil);
            }
        } else if (item.name == "gems" && inGame && popups) {
            HideIfShown(popups->popupGameScenePurchase);
        }
        // Each pass overwrites the previous one, so the last grant is what the popup shows: gems
        // 50 followed by coins 1000 reads as 1000 coins.
        reward.amount = item.val;
        reward.type = item.name;
        reward.image = soldData ? soldData->image : "";
    }
    if (auto data = GameDataOf(pack)) {
        reward.name = data->description_text;
        reward.specialType = data->special_type;
    }
    // The hook takes precedence over the popup controller's own popup, which is filled before it
    // is shown.
    if (showPaymentSuccessfulPopup) {
        showPaymentSuccessfulPopup(reward);
    } else if (auto* popup = popups ? popups->paymentSuccessfulPopup : nullptr) {
        popup->SetPopupProperties(reward.amount, reward.type, reward.image, reward.name, reward.specialType);
        popup->ShowView();
    }
    ResetSpinners();
}

void IAPControlManager::onFailureCallback(TW::TWPaymentErrorCode error, const std::string& msg,
                                          const std::string& productId) {
    (void)msg;
    (void)productId;
    // The ribbon is added only when the device is offline at this moment; the log entry and the
    // spinner reset follow in either case.
    if (!Online()) ShowNoInternet();
    clog::error("Purrchase failed: " + TW::TWPaymentErrorCodeName(error));
    // The in-match offer's spinner stops too: a failure is that purchase's end as well.
    ResetSpinners();
}

void IAPControlManager::Reset() {
    instance = nullptr;
    IapManagerInstance = nullptr;
    shopView = {};
    showPaymentSuccessfulPopup = nullptr;
}
