/*
 * Offers one pack on a card during a match and reports button presses and hiding as statistics
 * rows. Build creates the hidden controls. SetProperties keeps the pack id and type, fills the
 * card and shows the popup. The later handlers read that stored state: the buy press passes packId
 * to the purchase manager, and packType picks the word in each row, so SetProperties has to come
 * before any press.
 */
#include "economy/PopupGameScenePurchase.h"

#include <charconv>

#include "economy/IAPControlManager.h"
#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "frame/Counter.h"
#include "frame/Globals.h"
#include "lobby/PopupLayout.h"
#include "match/gameScene.h"
#include "online/RoomView.h"

PopupGameScenePurchase& PopupGameScenePurchase::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PopupGameScenePurchase", parent);
    root.rectTransform()->SetSizeDelta({800, 800});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<PopupGameScenePurchase>();
    popup.titleText = PopupLayout::AddText("Title", root, {0, 330});
    popup.msgText = PopupLayout::AddText("Message", root, {0, 250});
    popup.pack = &CommonCoinPack::Build("Pack", &root, false);
    popup.closeButton = PopupLayout::AddButton("CloseButton", root, {360, 360}, {80, 80});
    // The control pointers are set only after AddComponent returns, so this call binds them even
    // if Awake ran earlier and found them null. The member flags are shared by both calls.
    popup.BindButtons();
    root.SetActive(false);
    return popup;
}

void PopupGameScenePurchase::Awake() { BindButtons(); }

void PopupGameScenePurchase::BindButtons() {
    PopupLayout::BindOnce(buyBound_, pack ? pack->buyButton : nullptr, *this,
                          &PopupGameScenePurchase::BuyButtonPressed);
    PopupLayout::BindOnce(closeBound_, closeButton, *this, &PopupGameScenePurchase::ClosePopup);
}

void PopupGameScenePurchase::SetProperties(const std::string& title, const std::string& msg, const std::string& id,
                                           const std::string& type, const std::string& packName,
                                           std::int32_t specialType, const std::string& imgName,
                                           const std::string& price, const std::string& coinAmount) {
    if (titleText) titleText->text = title;
    if (msgText) msgText->text = msg;
    packId = id;
    packType = type;
    if (pack) {
        pack->PackID = id;
        pack->LocalPrice = price;
        pack->PackName = packName;
        std::int64_t amount = 0;
        // Parsing stops at the first character that is not part of the number, and amount stays 0
        // if none can be read or it overflows: "5000" gives 5000, "abc" gives 0.
        std::from_chars(coinAmount.data(), coinAmount.data() + coinAmount.size(), amount);
        pack->CoinAmount = amount;
        pack->CoinImageName = imgName;
        pack->SetPackProperties(type, specialType);
    }
    ShowView();
}

std::string PopupGameScenePurchase::Phylum() const {
    return RoomView::gameFromFriendsTab ? "friends" : gameScene::GetSelectedGamePlayTypeString();
}

std::string PopupGameScenePurchase::Label() const { return gameScene::modeId + "_" + gameScene::roomTypeId; }

// Every type other than "gems" counts as "voice", including the empty type before SetProperties.
std::string PopupGameScenePurchase::Word() const { return packType == "gems" ? "gems" : "voice"; }

void PopupGameScenePurchase::BuyButtonPressed() {
    Globals::sendStats(Counter::button, 1, "buy", Phylum(), Label(), "vc_purchase_confirm_rematch_" + Word() + "_popup",
                       SceneName::game_result_screen);
    // The spinner starts before the purchase, so if the purchase hides the popup at once,
    // onHideView stops a spinner that is already running.
    if (pack && pack->spinRef) pack->spinRef->playSpinner();
    if (auto* purchases = IAPControlManager::GetInstance()) purchases->Purchase(packId);
}

void PopupGameScenePurchase::ClosePopup() {
    Globals::sendStats(Counter::button, 1, "cross", Phylum(), Label(),
                       "vc_purchase_confirm_rematch_" + Word() + "_popup", SceneName::game_result_screen);
    HideView();
}

void PopupGameScenePurchase::onHideView(bool calledFromStart) {
    // A hide made from the start phase closes no offer, so it sends no row.
    if (calledFromStart) return;
    Globals::sendStats(Counter::popup, 1, "vc_purchase_confirm_rematch_" + Word(), Phylum(), Label(), "hide",
                       SceneName::gameplay_screen);
    if (pack && pack->spinRef) pack->spinRef->stopSpinner();
}
