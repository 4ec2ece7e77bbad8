/*
 * Builds and drives the detail popup of one striker. Build creates the widgets and wires the
 * buttons once; SetProperties then copies a card's state into them and shows the popup, and can be
 * called again while it is open. Button presses go through a stat row and a network check before
 * they start the card's own upgrade or equip call. The popup keeps its card in currentCard, which
 * the button handlers, the art change and the stat rows read, and hiding clears it, so
 * SetProperties has to run before a press can do anything.
 */
#include "economy/PopupStrikerUpgrade.h"

#include <utility>

#include "economy/EquipmentConfig.h"
#include "economy/EquipmentPropertyView.h"
#include "economy/PopupInsufficientCoinOrGem.h"
#include "economy/StrickerCard.h"
#include "economy/StrikerPropertyType.h"
#include "economy/StrikerUpgradeAnimation.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frame/AudioController.h"
#include "frame/CarromPlayerProfile.h"
#include "frame/Globals.h"
#include "lobby/PopupController.h"
#include "lobby/PopupLayout.h"
#include "lobby/RibbonText.h"
#include "sdk/TWSDK.h"

namespace {

constexpr float kNoNetworkRibbonSeconds = 2;

// Reads the chosen striker's id for the stat rows. A missing profile, preference or id gives an
// empty string, so the row is still sent.
std::string PreferenceStrikerId() {
    auto profile = Globals::getCarromPlayerProfile();
    return profile && profile->preference ? profile->preference->strikerID.value_or("") : "";
}

}  // namespace

PopupStrikerUpgrade& PopupStrikerUpgrade::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PopupStrikerUpgrade", parent);
    root.rectTransform()->SetAnchors({0, 0}, {1, 1});
    root.rectTransform()->SetSizeDelta({0, 0});
    auto& popup = root.AddComponent<PopupStrikerUpgrade>();
    engine::Ref<PopupStrikerUpgrade> self(&popup);
    // Turns a member function into a click handler. The handler keeps a Ref rather than a plain
    // pointer and tests it at each click, so a click that comes after the popup is gone does
    // nothing.
    auto run = [self](void (PopupStrikerUpgrade::*action)()) {
        return [self, action] {
            if (self) (self.get()->*action)();
        };
    };
    auto& overlay = *PopupLayout::AddButton("BlackOverlay", root, {0, 0}, {2000, 3000});
    overlay.onClick.AddListener(run(&PopupStrikerUpgrade::PressedOnBlackOverlay));
    overlay.targetGraphic->color = engine::Color(0, 0, 0, 0.6f);

    auto& panel = engine::GameObject::CreateUI("Panel", &root);
    panel.rectTransform()->SetSizeDelta({900, 1400});
    popup.bg = &panel.AddComponent<engine::ui::Image>();
    popup.commonBgSprite = engine::Sprite::Create("upgradeBgCOMMON");
    popup.rareBgSprite = engine::Sprite::Create("upgradeBgRARE");
    popup.epicBgSprite = engine::Sprite::Create("upgradeBgEPIC");
    popup.mythicBgSprite = engine::Sprite::Create("upgradeBgMYTHIC");
    popup.bg->sprite = popup.commonBgSprite;
    popup.titleStrikerNameTxt = PopupLayout::AddText("TitleStrikerNameTxt", panel, {0, 620});
    popup.titleStrikerRarityTxt = PopupLayout::AddText("TitleStrikerRarityTxt", panel, {0, 570});
    popup.strikerLevelTxt = PopupLayout::AddText("StrikerLevelTxt", panel, {0, 520});

    popup.strikerImg = PopupLayout::AddImage("StrikerImg", panel, {0, 300}, {320, 320});
    popup.upgradeAnimator = &popup.strikerImg->gameObject().AddComponent<StrikerUpgradeAnimation>();
    // The animation component sits on the striker picture and gets a pointer back to the popup,
    // since the art change and the end of the particles are popup methods.
    popup.upgradeAnimator->popupStrikerUpgrade = &popup;
    auto& particles = engine::GameObject::CreateUI("UpgradeParticleHolder", &panel);
    particles.rectTransform()->SetAnchoredPosition({0, 300});
    particles.SetActive(false);
    popup.upgradeParticleHolder = &particles;

    auto& rows = engine::GameObject::CreateUI("PropertyViews", &panel);
    // SetProperties fills these rows by position and stops at the shorter of the row list and the
    // figure list, so a different count here cannot cause an access out of range.
    for (int i = 0; i < 5; ++i) popup.propertyViews.push_back(&EquipmentPropertyView::Build(rows, i));

    popup.upgradeBtn = PopupLayout::AddButton("UpgradeButton", panel, {-200, -550}, {320, 120});
    popup.upgradeBtn->onClick.AddListener(run(&PopupStrikerUpgrade::UpgradeButtonPressed));
    popup.upgradeCostIconImg =
        PopupLayout::AddImage("UpgradeCostIcon", popup.upgradeBtn->gameObject(), {-100, 0}, {50, 50});
    popup.coinIcon = engine::Sprite::Create("coinIcon");
    popup.gemIcon = engine::Sprite::Create("gemIcon");
    popup.upgradeCostTxt = PopupLayout::AddText("UpgradeCostTxt", popup.upgradeBtn->gameObject(), {20, 0});
    popup.selectBtn = PopupLayout::AddButton("SelectButton", panel, {200, -550}, {320, 120});
    popup.selectBtn->onClick.AddListener(run(&PopupStrikerUpgrade::SelectButtonPressed));
    popup.selectBtnTxt = PopupLayout::AddText("SelectBtnTxt", popup.selectBtn->gameObject(), {0, 0});
    PopupLayout::AddButton("CrossButton", panel, {400, 650}, {90, 90})
        ->onClick.AddListener(run(&PopupStrikerUpgrade::CrossButtonPressed));
    root.SetActive(false);
    return popup;
}

void PopupStrikerUpgrade::SetProperties(std::int32_t level, engine::SpritePtr strikerSprite, std::int64_t upgradeCost,
                                        const std::string& type, StrickerCard* strikerRef,
                                        bool hasPendingUpgradeAnimation) {
    // A null card leaves the popup exactly as it was: nothing is refilled and nothing is shown.
    if (!strikerRef) return;
    StrickerCard& card = *strikerRef;
    currentCard = engine::Ref<StrickerCard>(strikerRef);
    currentMeta = card.strikerMeta;

    // With an animation pending, the passed sprite is ignored and the old art stays up.
    // ChangeUpgradedStrikerSprite swaps it later, so the new look is not given away before the
    // animation reaches that point.
    if (hasPendingUpgradeAnimation) {
        StartUpgradeAnimation();
    } else {
        currentResPath = "equipments/strickers/" + card.strikerMeta.resourceName.value_or("") + "/Striker";
        if (strikerImg) strikerImg->sprite = std::move(strikerSprite);
    }
    // Cleared first because the popup may be refilled while open: a striker that has just reached
    // its last level must not keep the next level's figures from the previous fill.
    nextMeta.reset();
    if (!card.isMaxed) nextMeta = EquipmentConfig::GetInstance().GetStrikerMeta(card.strikerId, level + 1);

    if (titleStrikerNameTxt)
        titleStrikerNameTxt->text = card.strikerId == StrickerCard::kDefaultStrikerId ? "Striker" : card.strikerId;
    if (titleStrikerRarityTxt) titleStrikerRarityTxt->text = RarityName(card.rarity);
    // Levels count from 0 and -1 means not owned. Level 0 reads "Level 1" and level 3 reads "Level
    // 4"; for a locked striker, level + 1 above asks for the figures of level 0.
    if (strikerLevelTxt) strikerLevelTxt->text = level == -1 ? "Locked" : "Level " + std::to_string(level + 1);
    if (upgradeCostIconImg) upgradeCostIconImg->sprite = type == "coin" ? coinIcon : gemIcon;
    // A maxed card ignores the passed price. Its cost becomes 0, so an amount from an earlier fill
    // cannot remain for the coin and gem checks.
    if (card.isMaxed) {
        cost = 0;
        if (upgradeCostTxt) upgradeCostTxt->text = "Maxed";
    } else {
        cost = upgradeCost;
        if (upgradeCostTxt) upgradeCostTxt->text = upgradeCost == 0 ? "Free" : std::to_string(upgradeCost);
    }
    costType = type;

    // Each fill sets both buttons from the card again. This is also what enables them after a
    // press has disabled them.
    if (upgradeBtn) upgradeBtn->interactable = card.isUpgradable;
    if (selectBtn) selectBtn->interactable = card.canEquip && !card.isEquipped;
    if (selectBtnTxt) selectBtnTxt->text = card.isEquipped ? "Selected" : "Select";

    if (bg) switch (card.rarity) {
            case Rarity::COMMON:
                bg->sprite = commonBgSprite;
                break;
            case Rarity::RARE:
                bg->sprite = rareBgSprite;
                break;
            case Rarity::EPIC:
                bg->sprite = epicBgSprite;
                break;
            case Rarity::MYTHIC:
                bg->sprite = mythicBgSprite;
                break;
            case Rarity::LEGENDARY:
                break;
        }

    // currentMeta was assigned above, so it holds a value here.
    const auto current = StrikerProperties::ShownFigures(*currentMeta);
    for (std::size_t i = 0; i < current.size() && i < propertyViews.size(); ++i) {
        EquipmentPropertyView* row = propertyViews[i];
        if (!row) continue;
        // Icons are looked up by property type, not by row position. An index past the card's
        // sprite list clears the icon instead of reading beyond the end.
        const auto index = StrikerProperties::IndexOf(current[i].type);
        if (row->propertyIcon)
            row->propertyIcon->sprite =
                index < card.propertyIconSprites.size() ? card.propertyIconSprites[index] : nullptr;
        row->propertyName = StrikerProperties::Label(current[i].type);
        // The bars take fractions, with a figure of 10 as a full bar: 7 gives 0.7.
        row->currentFillValue = static_cast<float>(current[i].value) / 10.0f;
        // Without a next level both bars get the same value, so no gain is shown, and the row is
        // drawn now. Otherwise drawing waits for the loop below, which supplies the next value.
        if (!nextMeta) {
            row->nextFillValue = row->currentFillValue;
            row->UpdateView();
        }
    }
    if (nextMeta) {
        const auto next = StrikerProperties::ShownFigures(*nextMeta);
        for (std::size_t i = 0; i < next.size() && i < propertyViews.size(); ++i) {
            if (!propertyViews[i]) continue;
            propertyViews[i]->nextFillValue = static_cast<float>(next[i].value) / 10.0f;
            propertyViews[i]->UpdateView();
        }
    }
    // Filled again while open (after an upgrade): the popup is already shown and on the stack once.
    if (!IsViewVisible()) ShowView();
}

// Sends the stat row before looking at the network, so presses made offline are counted too. The
// level goes out one higher than stored: a locked striker reports 0, the first level 1.
bool PopupStrikerUpgrade::ButtonRowAndNetwork(const char* kingdom) {
    const StrickerCard* card = currentCard.get();
    const std::int32_t level = card ? card->level : -1;
    Globals::sendGenericStat("button", level + 1, kingdom, card ? card->strikerId : "", PreferenceStrikerId(),
                             "striker", "equipment_card_popup");
    if (TW::TWSDK::platformSpecificNetworkState.load() == engine::NetworkReachability::NotReachable) {
        if (auto* ribbon = RibbonText::getInstance())
            ribbon->ShowRibbon("No Internet", "Please Check Your Internet", kNoNetworkRibbonSeconds);
        return false;
    }
    return true;
}

// Checks run from cheapest to final: a card must be set, the network reachable and the balance
// sufficient. Only then is the button disabled and the card's call started.
void PopupStrikerUpgrade::UpgradeButtonPressed() {
    StrickerCard* card = currentCard.get();
    if (!card) return;
    if (!ButtonRowAndNetwork(card->level == -1 ? "unlock" : "upgrade")) return;
    // A balance equal to the price is enough. With a cost of 500 and 320 coins, the shortage popup
    // is told 180.
    if (costType == "coin" && Globals::GetUserCoins() < cost) {
        ShowShortage("coins", cost - Globals::GetUserCoins());
        return;
    }
    if (costType == "gem" && Globals::GetUserGems() < cost) {
        ShowShortage("gems", cost - Globals::GetUserGems());
        return;
    }
    // Disabled before the call starts, so a second tap cannot start another upgrade meanwhile.
    if (upgradeBtn) upgradeBtn->interactable = false;
    (void)card->UpgradeStriker();
}

// The caller works out the shortfall beforehand, because hiding runs onHideView, which drops the
// card. If the controller or the shortage popup is missing, this popup still closes.
void PopupStrikerUpgrade::ShowShortage(const std::string& currency, std::int64_t shortfall) {
    HideView();
    auto* popups = PopupController::GetInstance();
    if (auto* shortage = popups ? popups->popupInsufficientCoinOrGem : nullptr)
        shortage->SetInsufficientProperties(currency, shortfall);
}

void PopupStrikerUpgrade::SelectButtonPressed() {
    StrickerCard* card = currentCard.get();
    if (!card) return;
    if (!ButtonRowAndNetwork("equip")) return;
    if (selectBtn) selectBtn->interactable = false;
    (void)card->EquipStriker();
}

// Sound, animation and particles are guarded separately, so a missing one does not hold back the
// others.
void PopupStrikerUpgrade::StartUpgradeAnimation() {
    if (auto* audio = AudioController::getInstance()) audio->playLuckyShotLandingSfx(0, 1);
    if (upgradeAnimator) upgradeAnimator->SetTrigger("start");
    if (upgradeParticleHolder) upgradeParticleHolder->SetActive(true);
}

// Asks the card for its path at this moment, so the art follows the card's present state. If the
// card is already gone, the last known path is loaded instead.
void PopupStrikerUpgrade::ChangeUpgradedStrikerSprite() {
    if (const StrickerCard* card = currentCard.get()) currentResPath = card->GetStrikerResPath();
    if (strikerImg) strikerImg->sprite = TW::TWSDK::LoadAsset<engine::Sprite>(currentResPath);
}

void PopupStrikerUpgrade::OnUpgradeAnimationEnd() {
    if (upgradeParticleHolder) upgradeParticleHolder->SetActive(false);
}

void PopupStrikerUpgrade::onShowView() {
    const StrickerCard* card = currentCard.get();
    const bool owned = card && (card->isEquipped || card->canEquip);
    Globals::sendGenericStat("popup", owned ? 1 : 0, "equipment_card_popup", "", "", "show", "equipment_store");
}

// The card is read for the stat row first and cleared last. A hide with no card set, such as one
// before the first fill, sends no row.
void PopupStrikerUpgrade::onHideView(bool calledFromStart) {
    (void)calledFromStart;
    if (const StrickerCard* card = currentCard.get()) {
        const bool owned = card->isEquipped || card->canEquip;
        Globals::sendGenericStat("popup", owned ? 1 : 0, "equipment_card_popup", "", "", "hide", "equipment_store");
    }
    // An animation cut short by the hide never reaches its end.
    if (upgradeParticleHolder) upgradeParticleHolder->SetActive(false);
    // From here on both button handlers return at once, until SetProperties sets a card again.
    currentCard = nullptr;
    currentMeta.reset();
    nextMeta.reset();
}
