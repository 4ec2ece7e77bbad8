/*
 * Lays out and refreshes the card of one puck. The caller fills the public fields and then runs
 * UpdateView, which turns parts on or off for one of two looks: the store's, where
 * SetUpgradeButton picks progress, button or neither, or the chest opening's compact one. A press
 * on the face goes from selectButton through Click and onClick to Upgrade, while the update button
 * calls Upgrade directly. The face reacts only once Start has run.
 */
#include "economy/PuckCard.h"

#include <string>

#include "economy/EquipmentStoreManager.h"
#include "economy/PuckStrikerBaseCard.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frame/Counter.h"
#include "frame/Globals.h"
#include "lobby/PopupLayout.h"
#include "sdk/TWSDK.h"

namespace {

// Does nothing for a null object, so callers need not test each part first.
void Show(engine::GameObject* object, bool on) {
    if (object) object->SetActive(on);
}

}  // namespace

PuckCard& PuckCard::Build(engine::GameObject& parent) {
    auto& root = PopupLayout::Rect("PuckCard", parent, {0, 0}, {240, 300});
    auto& card = root.AddComponent<PuckCard>();
    card.cardBGImage = &root.AddComponent<engine::ui::Image>();
    card.selectButton = &root.AddComponent<engine::ui::Button>();
    card.selectButton->targetGraphic = card.cardBGImage;
    // UpdateView indexes this list by the numeric value of rarity, so the order here has to match
    // the Rarity enum.
    for (Rarity r : {Rarity::COMMON, Rarity::RARE, Rarity::EPIC, Rarity::LEGENDARY, Rarity::MYTHIC})
        card.rarityCardImages.push_back(engine::Sprite::Create(std::string("puckCard") + RarityName(r)));
    card.puckImage = PopupLayout::AddImage("PuckImage", root, {0, 40}, {140, 140});
    card.equipmentname = PopupLayout::AddText("EquipmentName", root, {0, 130});
    card.equipmentTypeText = PopupLayout::AddText("EquipmentTypeText", root, {0, 105});

    card.blackBG = &PopupLayout::AddImage("BlackBG", root, {0, -110}, {240, 70})->gameObject();
    auto& progress = PopupLayout::Rect("ProgressHolder", root, {0, -110}, {220, 40});
    card.progressHolder = &progress;
    card.progressCard = &PuckStrikerBaseCard::Build(progress);
    card.fillImg = PopupLayout::AddImage("FillArea", progress, {0, 0}, {200, 30});
    card.fillArea = &card.fillImg->gameObject();
    auto& updateButton = *PopupLayout::AddButton("UpdateButton", root, {0, -110}, {220, 70});
    auto& update = updateButton.gameObject();
    card.updateButtontext = PopupLayout::AddText("Label", update, {0, 0});
    card.updateBuuton = &update;
    card.BlackOverlay = &PopupLayout::Rect("BlackOverlay", root, {0, 0}, {240, 300});
    card.selector = &PopupLayout::Rect("Selector", root, {0, 0}, {250, 310});
    card.FragmentHolder = &PopupLayout::Rect("FragmentHolder", root, {0, -80}, {200, 30});
    card.FragmentAmountText = PopupLayout::AddText("FragmentAmountText", *card.FragmentHolder, {0, 0});
    card.uiShineBg = &PopupLayout::Rect("UiShineBg", root, {0, 0}, {240, 300});
    card.uiShineIcon = &PopupLayout::Rect("UiShineIcon", root, {0, 40}, {140, 140});
    auto& glow = PopupLayout::Rect("BottomGlow", root, {0, -150}, {240, 40});
    card.bottomGlowImage = PopupLayout::AddImage("BottomGlowImage", glow, {0, 0}, {240, 40});
    for (auto* hidden :
         {card.BlackOverlay, card.selector, card.FragmentHolder, card.uiShineBg, card.uiShineIcon, &glow, &update})
        hidden->SetActive(false);

    // Both handlers test the Ref first, so a press that arrives after the card is gone does
    // nothing.
    engine::Ref<PuckCard> self(&card);
    updateButton.onClick.AddListener([self] {
        if (self) self->Upgrade();
    });
    card.onClick.AddListener([self] {
        if (self) self->Upgrade();
    });
    root.SetActive(false);
    return card;
}

// clickBound_ keeps a second call from adding the listener again, which would make one press run
// Upgrade twice.
void PuckCard::Start() {
    if (clickBound_ || !selectButton) return;
    clickBound_ = true;
    engine::Ref<PuckCard> self(this);
    selectButton->onClick.AddListener([self] {
        if (self) self->Click();
    });
}

void PuckCard::UpdateView() {
    if (cardBGImage) {
        // A rarity outside the list gives no sprite instead of a read past the end; a negative one
        // turns huge as size_t and fails the same test.
        const auto r = static_cast<std::size_t>(rarity);
        cardBGImage->sprite = r < rarityCardImages.size() ? rarityCardImages[r] : nullptr;
    }
    if (equipmentTypeText) equipmentTypeText->text = RarityName(rarity);
    if (puckImage) {
        puckImage->gameObject().SetActive(true);
        puckImage->sprite = TW::TWSDK::LoadAsset<engine::Sprite>("equipments/pucks/" +
                                                                 puckMeta.resourceName.value_or("") + "/coinEquipment");
    }
    if (equipmentname) equipmentname->text = puckId == kDefaultPuckId ? "Puck" : puckId;
    // Has to come before SetUpgradeButton, which lifts the overlay again for an upgradable puck
    // although canEquip is still false.
    Show(BlackOverlay, !canEquip);
    Show(selector, isEquipped);
    engine::GameObject* progressImage = progressCard ? progressCard->progressImage : nullptr;
    if (isEquipStore) {
        Show(FragmentHolder, false);
        SetUpgradeButton();
        if (selectButton) selectButton->interactable = true;
        // Upgrade hides this image on a press; the next refresh brings it back here for a puck
        // that is still locked.
        Show(progressImage, !isEquipped && !canEquip);
        return;
    }
    // The chest opening's compact card.
    Show(progressImage, true);
    if (progressCard) {
        progressCard->value = fragmentCount;
        progressCard->limit = maxFragmentCount;
        progressCard->UpdateView();
    }
    Show(FragmentHolder, true);
    if (selectButton) selectButton->interactable = false;
    EquipmentStoreManager::SetOffsets(blackBG, {23, 23}, {-23, -234});
    EquipmentStoreManager::SetOffsets(progressImage, {23, 25}, {-23, -237});
    EquipmentStoreManager::SetOffsets(fillArea, {13.5f, 0}, {-13.5f, 0});
    if (fillImg) EquipmentStoreManager::SetOffsets(&fillImg->gameObject(), {0, -7}, {0, 1});
}

// Later steps override earlier ones: isUpgradable swaps the progress for the button, and
// isEquipped has the last word, leaving the dark strip alone. With canEquip and isEquipped false
// and isUpgradable true, the button ends up on, and progress and overlay off.
void PuckCard::SetUpgradeButton() {
    if (canEquip) {
        Show(progressHolder, false);
        Show(updateBuuton, false);
        Show(blackBG, false);
    } else {
        Show(progressHolder, true);
        if (progressCard) {
            progressCard->value = fragmentCount;
            progressCard->limit = maxFragmentCount;
            progressCard->UpdateView();
        }
        Show(updateBuuton, false);
        if (isUpgradable) {
            Show(progressHolder, false);
            Show(updateBuuton, true);
            if (updateButtontext) updateButtontext->text = "EQUIP NOW";
            Show(BlackOverlay, false);
        }
    }
    if (isEquipped) {
        Show(blackBG, true);
        Show(progressHolder, false);
        Show(updateBuuton, false);
    }
}

// While callOut is set, a press writes no statistic and raises no event. Otherwise onTryUpgrade is
// raised even for a locked puck, with 0 in the statistic instead of 1, so the listener has to tell
// the cases apart.
void PuckCard::Upgrade() {
    if (callOut) return;
    const bool pressable = canEquip || isEquipped || isUpgradable;
    Globals::sendStats(Counter::button, pressable ? 1 : 0, "equipment_card", puckId, "", "puck",
                       SceneName::equipment_store);
    onTryUpgrade.Invoke();
    if (progressCard && progressCard->progressImage) progressCard->progressImage->SetActive(false);
}
