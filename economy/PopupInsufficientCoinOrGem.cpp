/*
 * Runs one popup with two views: a shortage of coins or gems, and an offer to pay a room's fee
 * with gems. SetInsufficientProperties and SetCoversionProperties each store what the buttons will
 * need, switch the views and show the popup. The button handlers then act on that stored item or
 * room and on the active scene. In the lobby they lead to the shop through the bottom HUD, while a
 * gem shortage in the game scene gives up the running level and loads the lobby.
 */
#include "economy/PopupInsufficientCoinOrGem.h"

#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "frame/GameModeConfig.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "frame/clog.h"
#include "levels/DeepeningHelper.h"
#include "levels/LocalOfflineDeepeningGameplay.h"
#include "levels/PopupDeepeningLevel.h"
#include "lobby/LobbyBottomHUD.h"
#include "lobby/PopupController.h"
#include "lobby/PopupGeneric.h"
#include "lobby/PopupLayout.h"
#include "match/Gameplay.h"

namespace {

std::string ActiveScene() { return engine::SceneManager::GetActiveSceneName(); }

constexpr engine::Vector2 kButtonSize{260, 100};

// Does nothing when the controller or the level popup is absent, or when that popup is not
// visible.
void HideDeepeningLevelPopup() {
    auto* popups = PopupController::GetInstance();
    auto* level = popups ? popups->popupDeepeningLevel : nullptr;
    if (level && level->IsViewVisible()) level->HideView();
}

// The Deepening energy shortage: the level is given up and the lobby opens the gem store.
void LeaveDeepeningLevelForGemStore() {
    // Set before the scene changes and ahead of the match check, so the request stays pending even
    // when there is no level to forfeit.
    DeepeningHelper::visitToGemStorePending = true;
    if (auto* match = Gameplay::GetInstance()) {
        // Only a Deepening match is forfeited. Any other match just logs the warning, and the
        // lobby is loaded in either case.
        if (auto* deepening = dynamic_cast<LocalOfflineDeepeningGameplay*>(match)) {
            deepening->OnLevelForfeit();
            // This flag is static and outlives the match, so a pause left set here would carry
            // over into the next scene.
            DeepeningHelper::isGamePaused = false;
        } else {
            clog::warn("Gem shortage outside a Deepening level; no level to forfeit");
        }
    }
    Globals::cacheCurrentTimeForStats();
    Utils::LoadScene("lobbyScene", false, false);
}

}  // namespace

PopupInsufficientCoinOrGem& PopupInsufficientCoinOrGem::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PopupInsufficientCoinOrGem", parent);
    root.rectTransform()->SetSizeDelta({800, 700});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<PopupInsufficientCoinOrGem>();
    popup.headerText = PopupLayout::AddText("Header", root, {0, 290});
    popup.coinSprite = engine::Sprite::Create("coinIcon");
    popup.gemSprite = engine::Sprite::Create("gemIcon");

    auto& shortage = engine::GameObject::CreateUI("InsufficientView", &root);
    popup.insufficientView = &shortage;
    popup.insufficientCoinHolder = &engine::GameObject::CreateUI("InsufficientCoinHolder", &shortage);
    popup.insufficientGemHolder = &engine::GameObject::CreateUI("InsufficientGemHolder", &shortage);
    auto& picture = engine::GameObject::CreateUI("ItemImage", &shortage);
    picture.rectTransform()->SetAnchoredPosition({0, 80});
    picture.rectTransform()->SetSizeDelta({200, 200});
    popup.insufficientItemImg = &picture.AddComponent<engine::ui::Image>();
    // The picture is decoration only and must not catch presses.
    popup.insufficientItemImg->raycastTarget = false;
    popup.insufficientTxt = PopupLayout::AddText("InsufficientText", shortage, {0, -80});
    popup.insufficientBuyButton = PopupLayout::AddButton("BuyButton", shortage, {0, -230}, kButtonSize, "Buy");

    auto& convert = engine::GameObject::CreateUI("ConvertView", &root);
    popup.convertView = &convert;
    popup.coinText = PopupLayout::AddText("CoinText", convert, {-180, 60});
    popup.gemText = PopupLayout::AddText("GemText", convert, {180, 60});
    popup.buyGemButton = PopupLayout::AddButton("BuyGemButton", convert, {150, -230}, kButtonSize, "Buy");
    popup.cancelButton = PopupLayout::AddButton("CancelButton", convert, {-150, -230}, kButtonSize, "Cancel");
    // The shortage view stays active under the hidden root, so the two views start out exclusive,
    // as both Set methods keep them.
    convert.SetActive(false);

    popup.crossButton = PopupLayout::AddButton("CrossButton", root, {360, 310}, kButtonSize, "X");
    popup.BindButtons();
    root.SetActive(false);
    return popup;
}

void PopupInsufficientCoinOrGem::Awake() { BindButtons(); }

// Called from Awake and from Build. The bound array is new on each call, so buttonsBound_ alone
// prevents a second binding. It stays false while nothing was bound, which lets Build retry after
// an early Awake. Once one button is bound, later calls return at once, so assign all four
// controls first.
void PopupInsufficientCoinOrGem::BindButtons() {
    if (buttonsBound_) return;
    bool bound[4] = {};
    PopupLayout::BindOnce(bound[0], insufficientBuyButton, *this,
                          &PopupInsufficientCoinOrGem::OnInsufficientBuyButtonPress);
    PopupLayout::BindOnce(bound[1], buyGemButton, *this, &PopupInsufficientCoinOrGem::OnBuyGemButtonPress);
    PopupLayout::BindOnce(bound[2], cancelButton, *this, &PopupInsufficientCoinOrGem::OnCancelButtonPress);
    PopupLayout::BindOnce(bound[3], crossButton, *this, &PopupInsufficientCoinOrGem::OnCrossButtonPress);
    buttonsBound_ = bound[0] || bound[1] || bound[2] || bound[3];
}

void PopupInsufficientCoinOrGem::SetInsufficientProperties(const std::string& itemType, std::int64_t missingAmount) {
    currentView = VIEW::INSUFFICIENT_VIEW;
    currentItem = itemType;
    const std::string amount = Utils::getINCurencyFormatStringWithoutDecimal(missingAmount);
    const bool coins = itemType == "coins";
    // Any other item type leaves the header, picture and text as they were, but the view is still
    // shown.
    if (coins || itemType == "gems") {
        if (headerText) headerText->text = coins ? "Buy Coins" : "Buy Gems";
        if (insufficientItemImg) insufficientItemImg->sprite = coins ? coinSprite : gemSprite;
        if (insufficientTxt) insufficientTxt->text = "Need " + amount + (coins ? " more Coins" : " more Gems");
    }
    if (convertView) convertView->SetActive(false);
    if (insufficientView) insufficientView->SetActive(true);
    ShowView();
}

// Uses the item stored by SetInsufficientProperties. A coin shortage in the game scene, or any
// press in another scene, only hides the popup.
void PopupInsufficientCoinOrGem::OnInsufficientBuyButtonPress() {
    const std::string scene = ActiveScene();
    if (scene == "lobbyScene") {
        if (auto* navigation = LobbyBottomHUD::getInstance()) {
            if (currentItem == "coins") {
                navigation->AddCoin();
            } else if (currentItem == "gems") {
                navigation->AddGem();
                // Only the gem path closes the level popup as well; the coin path leaves it as it
                // is.
                HideDeepeningLevelPopup();
            }
        }
    } else if (scene == "gameScene" && currentItem == "gems") {
        LeaveDeepeningLevelForGemStore();
    }
    HideView();
}

void PopupInsufficientCoinOrGem::SetCoversionProperties(const std::string& mode, const std::string& room) {
    currentView = VIEW::CONVERT_VIEW;
    if (headerText) headerText->text = "Buy Coins";
    modeId = mode;
    roomId = room;
    // The fee stays 0 when the config table or the room is not found.
    std::int64_t fee = 0;
    if (auto table = GameModeConfig::getInstance())
        if (auto config = table->GetRoomConfig(modeId, roomId)) fee = config->betamount;
    // Shows the shortfall, not the fee: a fee of 5000 with 3200 coins owned is formatted from
    // 1800. The number is positive only while the fee exceeds the user's coins.
    if (coinText)
        coinText->text = Utils::getINCurencyFormatStringWithoutDecimal(fee - Globals::GetUserCoins()) + " Coins";
    // The same constant is checked in OnBuyGemButtonPress, so the price shown and the balance
    // required agree.
    if (gemText) gemText->text = std::to_string(kConvertGems) + " Gems";
    if (convertView) convertView->SetActive(true);
    if (insufficientView) insufficientView->SetActive(false);
    ShowView();
}

void PopupInsufficientCoinOrGem::OnBuyGemButtonPress() {
    // The balance is read at the press, not when the popup was shown, and owning exactly
    // kConvertGems is enough. The conversion uses the mode and room stored by
    // SetCoversionProperties.
    if (Globals::GetUserGems() >= kConvertGems) {
        Globals::ConvertRoomJoinGemToCoin(modeId, roomId);
        HideView();
        return;
    }
    const std::string scene = ActiveScene();
    auto* dialog = PopupGeneric::getInstance();
    if (dialog && scene == "lobbyScene") {
        dialog->ShowGenericPopup(
            "Oops!", "Not enough gems", "Buy Gems", "",
            [] {
                // The HUD is looked up when the dialog's button is pressed, which can be long
                // after this method has returned, so no pointer to it is captured.
                if (auto* navigation = LobbyBottomHUD::getInstance()) navigation->OpenShopViewWithGem();
            },
            nullptr, true, false, true, "", "", "");
    } else if (dialog && scene == "gameScene") {
        // In the game scene the dialog only informs: its action is empty and the match goes on,
        // unlike the gem shortage view, which leaves for the lobby.
        dialog->ShowGenericPopup(
            "Oops!", "Not enough gems", "Okay", "", [] {}, nullptr, true, false, true, "", "", "");
    }
    HideView();
}
