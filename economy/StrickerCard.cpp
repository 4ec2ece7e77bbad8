/*
 * Builds a striker's card, draws it from its fields, and runs the upgrade and equip flows. The
 * caller fills in the id, rarity, variant and flags first; SetStrikerProperties then works out the
 * level and fragments and calls UpdateView, which redraws the widgets from those fields. Select
 * hands the card's figures to the upgrade popup. UpgradeStriker stores the player data the backend
 * returns and goes on to OnStrikerUpgrade, which equips the striker, redraws the card and opens
 * the popup again; EquipStriker does the same without the upgrade. Each flow suspends, so it
 * checks that the card still exists before touching it again.
 */
#include "economy/StrickerCard.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "economy/EquipmentConfig.h"
#include "economy/EquipmentManager.h"
#include "economy/EquipmentStore.h"
#include "economy/EquipmentStoreManager.h"
#include "economy/PopupStrikerUpgrade.h"
#include "economy/PuckStrikerBaseCard.h"
#include "economy/SimpleStrikerProperties.h"
#include "economy/StrikerPropertyType.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frame/ConfigManager.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/PopupController.h"
#include "lobby/PopupLayout.h"
#include "sdk/CrashReportUtils.h"
#include "sdk/StatsSink.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"
#include "social/InAppFbLoginPopUp.h"

namespace {

// Accepts null, so a card with some parts not laid out can still be drawn.
void Show(engine::GameObject* object, bool on) {
    if (object) object->SetActive(on);
}

// The lower panel's sprite of a rarity; a legendary card has none of its own.
std::optional<std::size_t> LowerPanelIndex(Rarity rarity) {
    // These positions follow the order in which Build fills lowerPanelSprites, not the order of
    // rarityCardImages: mythic is 3 here, but 4 there because legendary comes before it.
    switch (rarity) {
        case Rarity::COMMON:
            return 0;
        case Rarity::RARE:
            return 1;
        case Rarity::EPIC:
            return 2;
        case Rarity::MYTHIC:
            return 3;
        case Rarity::LEGENDARY:
            break;
    }
    return std::nullopt;
}

// Gives null for an index past the end, so a short sprite list clears the picture instead of
// reading out of bounds.
engine::SpritePtr At(const std::vector<engine::SpritePtr>& sprites, std::size_t index) {
    return index < sprites.size() ? sprites[index] : nullptr;
}

void ReportUpgradeFailure(const std::string& breadcrumb) {
    TW::StatsSink::Send({"TWSDK.error", 1, "EquipmentStoreManager.UpgradeEquipment", "", "", "", "", false, ""});
    TW::CrashReportUtils::sendCrashLogs(TW::CrashReportAction::Equipment, breadcrumb);
}

// The result points into the loaded config's map, so use it at once and don't keep it. Null means
// that no config is loaded or that the id is not in it.
const TW::Equipment* CatalogueItem(const std::string& id) {
    const auto& config = ConfigManager::GetInstance();
    if (!config || !config->equipmentStoreConfig) return nullptr;
    auto item = config->equipmentStoreConfig->equipment.find(id);
    return item == config->equipmentStoreConfig->equipment.end() ? nullptr : &item->second;
}

}  // namespace

StrickerCard& StrickerCard::Build(engine::GameObject& parent) {
    auto& root = PopupLayout::Rect("StrickerCard", parent, {0, 0}, {240, 340});
    auto& card = root.AddComponent<StrickerCard>();
    card.cardBGImage = &root.AddComponent<engine::ui::Image>();
    card.selectButton = &root.AddComponent<engine::ui::Button>();
    card.selectButton->targetGraphic = card.cardBGImage;
    // UpdateView indexes this list with the rarity cast to a number, so the order here has to
    // match the Rarity enum.
    for (Rarity r : {Rarity::COMMON, Rarity::RARE, Rarity::EPIC, Rarity::LEGENDARY, Rarity::MYTHIC})
        card.rarityCardImages.push_back(engine::Sprite::Create(std::string("strikerCard") + RarityName(r)));
    for (const char* r : {"COMMON", "RARE", "EPIC", "MYTHIC"})
        card.lowerPanelSprites.push_back(engine::Sprite::Create(std::string("lowerPanel") + r));
    // Filled in kInOrder order, because UpdateView finds a figure's icon through
    // StrikerProperties::IndexOf.
    for (auto type : StrikerProperties::kInOrder)
        card.propertyIconSprites.push_back(engine::Sprite::Create("propertyIcon" + StrikerProperties::Label(type)));
    card.maxBottomPanelBg = engine::Sprite::Create("maxBottomPanel");

    card.largeImage = PopupLayout::AddImage("LargeImage", root, {0, 40}, {180, 180});
    card.smallImage = PopupLayout::AddImage("SmallImage", root, {0, 60}, {120, 120});
    card.equipmentname = PopupLayout::AddText("EquipmentName", root, {0, 150});
    card.equipmentTypeText = PopupLayout::AddText("EquipmentTypeText", root, {0, 125});
    card.lockImg = &PopupLayout::AddImage("LockImg", root, {90, 140}, {40, 40})->gameObject();
    card.levelText = PopupLayout::AddText("LevelText", root, {90, 140});

    auto& properties = PopupLayout::Rect("NewPropertiesHolder", root, {0, -60}, {240, 30});
    card.newPropertiesHolder = &properties;
    for (int i = 0; i < 5; ++i) card.simpleStrikerProperties.push_back(&SimpleStrikerProperties::Build(properties, i));

    card.bottomPanelBg = PopupLayout::AddImage("BottomPanelBg", root, {0, -130}, {240, 80});
    auto& bottom = PopupLayout::Rect("BottomProgressHolder", root, {0, -130}, {240, 80});
    card.bottomProgressHolder = &bottom;
    auto& progress = PopupLayout::Rect("ProgressHolder", bottom, {0, 0}, {220, 40});
    card.progressHolder = &progress;
    card.progressCard = &PuckStrikerBaseCard::Build(progress);
    card.upgradeAvilableArrow = &PopupLayout::Rect("UpgradeAvilableArrow", bottom, {100, 0}, {30, 30});
    card.upgradeAvilableBg = &PopupLayout::Rect("UpgradeAvilableBg", bottom, {0, 0}, {240, 80});
    card.maxLevelText = &PopupLayout::Rect("MaxLevelText", root, {0, -130}, {200, 40});
    card.maxLevelText->AddComponent<engine::ui::Text>().text = "MAX LEVEL";
    card.selector = &PopupLayout::AddImage("Selector", root, {0, 0}, {250, 350})->gameObject();
    card.FragmentHolder = &PopupLayout::Rect("FragmentHolder", root, {0, -100}, {200, 30});
    card.FragmentAmountText = PopupLayout::AddText("FragmentAmountText", *card.FragmentHolder, {0, 0});

    auto& loginButton = *PopupLayout::AddButton("InAppFbLoginButton", root, {0, -130}, {220, 70}, "LOGIN TO UNLOCK");
    auto& login = loginButton.gameObject();
    card.InAppFbLoginButton = &login;
    card.BlackOverlay = &PopupLayout::Rect("BlackOverlay", root, {0, 0}, {240, 340});
    card.uiShineBg = &PopupLayout::Rect("UiShineBg", root, {0, 0}, {240, 340});
    card.uiShineIcon = &PopupLayout::Rect("UiShineIcon", root, {0, 40}, {180, 180});
    auto& glow = PopupLayout::Rect("BottomGlow", root, {0, -170}, {240, 40});
    card.bottomGlowImage = PopupLayout::AddImage("BottomGlowImage", glow, {0, 0}, {240, 40});
    // These parts start hidden; UpdateView and ShowProgress turn several of them on when the
    // card's state calls for it.
    for (auto* hidden :
         {card.BlackOverlay, card.uiShineBg, card.uiShineIcon, &card.bottomGlowImage->gameObject(), card.selector,
          card.FragmentHolder, card.upgradeAvilableArrow, card.upgradeAvilableBg, card.maxLevelText, &login})
        hidden->SetActive(false);

    // The listeners hold a Ref instead of a plain pointer, so a press that arrives after the card
    // is gone does nothing.
    engine::Ref<StrickerCard> self(&card);
    card.selectButton->onClick.AddListener([self] {
        if (self) self->Click();
    });
    loginButton.onClick.AddListener([self] {
        if (self) self->InAppFbLoginButtonPressed();
    });
    root.SetActive(false);
    return card;
}

// Redraws the card from its current fields and changes none of them except isMaxed, which it asks
// the store for. Call it again after changing a field, since nothing here watches for changes.
void StrickerCard::UpdateView() {
    const auto r = static_cast<std::size_t>(rarity);
    if (cardBGImage) cardBGImage->sprite = At(rarityCardImages, r);
    if (equipmentTypeText) equipmentTypeText->text = RarityName(rarity);

    const auto figures = StrikerProperties::ShownFigures(strikerMeta);
    // Stops at the shorter of the two lists. With three figures and five slots, the last two slots
    // keep what they showed before.
    for (std::size_t i = 0; i < figures.size() && i < simpleStrikerProperties.size(); ++i)
        if (auto* slot = simpleStrikerProperties[i])
            slot->SetProperties(At(propertyIconSprites, StrikerProperties::IndexOf(figures[i].type)), figures[i].value);

    if (equipmentname) equipmentname->text = strikerId == kDefaultStrikerId ? "Striker" : strikerId;
    // While the social-login striker cannot be equipped, the login button takes the place of the
    // bottom panel's background. Select makes the same test, so pressing the card and pressing the
    // button lead to the same popup.
    if (strikerId == kSocialLoginStrikerId && !canEquip) {
        Show(InAppFbLoginButton, true);
        if (bottomPanelBg) bottomPanelBg->SetEnabled(false);
    } else {
        Show(InAppFbLoginButton, false);
    }

    auto art = TW::TWSDK::LoadAsset<engine::Sprite>(GetStrikerResPath());
    // Variants 3 and up use the small picture, which leaves room for the row of property figures
    // shown under the same condition below. Select picks the sprite by the same threshold, so the
    // two must change together.
    engine::ui::Image* shown = variant >= 3 ? smallImage : largeImage;
    engine::ui::Image* other = variant >= 3 ? largeImage : smallImage;
    if (shown) {
        shown->sprite = art;
        shown->SetEnabled(true);
    }
    if (other) other->SetEnabled(false);
    Show(newPropertiesHolder, variant > 2);
    Show(selector, isEquipped);

    // Passes the fragment figures to progressCard, so it has to run before
    // progressCard->UpdateView below.
    ShowProgress();
    // Levels count from 0 and are shown from 1, so level 0 reads "1". An unowned striker, at -1,
    // gets the lock in place of a number.
    if (level == -1) {
        Show(lockImg, true);
        if (levelText) levelText->text.clear();
    } else {
        Show(lockImg, false);
        if (levelText) levelText->text = std::to_string(level + 1);
    }

    auto* store = EquipmentStoreManager::GetInstance();
    // Without a store the card counts as not maxed and keeps its progress panel.
    isMaxed = store && store->IsMaxLevel(strikerId);
    if (isMaxed) {
        Show(bottomProgressHolder, false);
        if (bottomPanelBg) bottomPanelBg->sprite = maxBottomPanelBg;
        Show(maxLevelText, true);
    } else {
        Show(bottomProgressHolder, true);
        Show(maxLevelText, false);
        // A legendary card has no index, so its panel keeps the sprite it already has.
        if (auto index = LowerPanelIndex(rarity); index && bottomPanelBg)
            bottomPanelBg->sprite = At(lowerPanelSprites, *index);
    }
    if (progressCard) progressCard->UpdateView();

    if (isEquipStore) {
        Show(progressHolder, true);
        ShowProgress();
        if (progressCard) progressCard->UpdateView();
        // activeInHierarchy also takes hidden parents into account. A maxed card gets here
        // although progressHolder was just switched on, because bottomProgressHolder above it is
        // hidden. The small picture is then made smaller and moved.
        if (!isUpgradable && progressCard && !progressCard->gameObject().activeInHierarchy() && smallImage) {
            smallImage->rectTransform().SetAnchoredPosition3D({0, 10, 0});
            smallImage->rectTransform().SetSizeDelta({85, 85});
        }
        if (selectButton) selectButton->interactable = true;
    } else {
        // The chest opening's compact card.
        Show(FragmentHolder, true);
        if (selectButton) selectButton->interactable = false;
        if (equipmentname) equipmentname->fontSize = 22;
        if (equipmentTypeText) {
            equipmentTypeText->fontSize = 14;
            equipmentTypeText->rectTransform().SetAnchoredPosition({0, -50});
        }
        if (smallImage) {
            smallImage->rectTransform().SetAnchoredPosition({0, 35});
            smallImage->rectTransform().SetSizeDelta({100, 100});
        }
        EquipmentStoreManager::SetOffsets(progressHolder, {13, 0}, {-13, 0});
        EquipmentStoreManager::SetOffsets(newPropertiesHolder, {12, 0}, {-12, 0});
        for (auto* slot : simpleStrikerProperties)
            if (slot) slot->gameObject().rectTransform()->SetSizeDelta({50, 30});
    }
}

void StrickerCard::ShowProgress() {
    if (progressCard) {
        progressCard->value = fragmentCount;
        progressCard->limit = maxFragmentCount;
    }
    // Reaching the limit is enough: 10 fragments of 10 show the arrow and its background, 9 of 10
    // hide them.
    const bool enough = fragmentCount >= maxFragmentCount;
    Show(upgradeAvilableArrow, enough);
    Show(upgradeAvilableBg, enough);
}

void StrickerCard::SetStrikerProperties(const std::optional<TW::PlayerEquipment>& playerEquipment,
                                        const TW::Equipment* equipment, StrikerMeta meta) {
    auto* store = EquipmentStoreManager::GetInstance();
    // strikerId must be set before this call, as the level is looked up by it. The store's answer
    // wins over the level in playerEquipment, which is used only when there is no store.
    level = store ? store->GetEquipmentLevel(strikerId)
                  : (playerEquipment ? playerEquipment->level : TW::EquipmentManager::UNAVAILABLE_EQUIPMENT_LEVEL);
    if (playerEquipment) {
        fragmentCount = playerEquipment->fragments;
        maxFragmentCount = equipment ? equipment->GetMaxFragmentsForLevel(playerEquipment->level) : 0;
    } else {
        fragmentCount = 0;
        // With no player entry, the limit is the one for level -1, the step from not owned to
        // owned.
        maxFragmentCount = equipment ? equipment->GetMaxFragmentsForLevel(-1) : 0;
    }
    strikerMeta = std::move(meta);
    UpdateView();
}

std::string StrickerCard::GetStrikerResPath() const {
    // The resource name is the folder: "Fire" would give "equipments/strickers/Fire/Striker".
    return "equipments/strickers/" + strikerMeta.resourceName.value_or("") + "/Striker";
}

void StrickerCard::Select(bool hasPendingUpgradeAnimation) {
    if (strikerId == kSocialLoginStrikerId && !canEquip) {
        InAppFbLoginButtonPressed();
        return;
    }
    // With no store or no known cost, the popup is opened with a cost of 0 coin.
    std::string costType = "coin";
    std::int64_t amount = 0;
    if (auto* store = EquipmentStoreManager::GetInstance())
        if (auto cost = store->GetUpgradeCost(strikerId)) {
            costType = cost->costType.value_or("");
            amount = cost->costAmount;
        }
    auto* popups = PopupController::GetInstance();
    if (!popups || !popups->popupStrikerUpgrade) return;
    // Takes the sprite from the picture UpdateView made visible, so the popup shows the same art
    // as the card.
    engine::ui::Image* shown = variant < 3 ? largeImage : smallImage;
    popups->popupStrikerUpgrade->SetProperties(level, shown ? shown->sprite : nullptr, amount, costType, this,
                                               hasPendingUpgradeAnimation);
}

engine::Task<> StrickerCard::UpgradeStriker() {
    // The card can be destroyed while the backend call is pending, so self is tested after the
    // wait, and the id is copied because the members may be gone by then.
    engine::Ref<StrickerCard> self(this);
    const std::string id = strikerId;
    // An upgrade needs an entry in the player's equipment; without one the failure is reported and
    // no backend call is made.
    if (!TW::EquipmentManager::Get().GetPlayerEquipmentIfPresent(id)) {
        ReportUpgradeFailure("unable to upgrade equipment with equipmentId : " + id);
        co_return;
    }
    std::string failure;
    try {
        auto manager = TW::TWSDK::GetUserMgr();
        // Throwing here sends a missing manager down the same reporting path as a failed call.
        if (!manager) throw std::runtime_error("no user manager");
        auto call = manager->callGameMethod("upgradeStriker", platform::json::Json{{"strikerId", id}});
        auto reply = co_await call;
        // A reply without player data ends the flow quietly: nothing is stored, redrawn or
        // reported.
        if (!reply || !reply->playerData || reply->playerData->is_null()) co_return;
        // Stored before the check on self, so the player's new state is kept even if the card was
        // closed during the call.
        manager->setPlayerData(*reply->playerData);
        if (!self) co_return;
        // Awaited inside the try, so an error while equipping is reported here as well, although
        // the new player data is already stored.
        auto next = OnStrikerUpgrade();
        co_await next;
    } catch (const engine::OperationCanceledException&) {
        // Cancellation is not a failure, so it sends no report.
        co_return;
    } catch (const std::exception& error) {
        failure = error.what();
        if (failure.empty()) failure = "unknown failure";
    }
    if (!failure.empty()) ReportUpgradeFailure(failure);
}

// Makes the upgraded striker the equipped one, then refreshes the card. It catches nothing itself:
// an exception from the equip call goes to whoever awaits it, which in UpgradeStriker is the
// reporting catch.
engine::Task<> StrickerCard::OnStrikerUpgrade() {
    engine::Ref<StrickerCard> self(this);
    const std::string id = strikerId;
    auto* store = EquipmentStoreManager::GetInstance();
    if (!store) co_return;
    engine::Ref<EquipmentStoreManager> storeRef(store);
    auto equip = store->UpdateStrikerID(id);
    co_await equip;
    // store is used as a plain pointer from here on, so both it and the card must have survived
    // the wait.
    if (!self || !storeRef) co_return;
    clog::log("Striker upgraded: " + id + " to level " + std::to_string(store->GetEquipmentLevel(id) + 1));
    // Comes before isEquipped is set, so this card ends up marked as equipped whatever the call
    // does to its flag.
    store->UnselectStrikerCards();
    canEquip = true;
    isEquipped = true;
    // Asked again because the level and fragments behind the old answer have just changed.
    isUpgradable = store->IsUpgradable(id);
    store->OrderStrikerCards();
    // The flags above have to be set by now, as this ends in UpdateView, which draws from them.
    SetStrikerProperties(store->GetPlayerEquipment(id), CatalogueItem(id),
                         EquipmentConfig::GetInstance().GetStrikerMeta(id, store->GetEquipmentLevel(id)));
    // Passes true to tell the popup that an upgrade animation is pending; EquipStriker passes
    // false.
    Select(true);
}

// Equips the striker without upgrading it. Errors are caught and logged here, and the card's
// fields change only after the wait succeeds, so a failed or cancelled equip leaves them
// untouched.
engine::Task<> StrickerCard::EquipStriker() {
    engine::Ref<StrickerCard> self(this);
    const std::string id = strikerId;
    auto* store = EquipmentStoreManager::GetInstance();
    if (!store) co_return;
    engine::Ref<EquipmentStoreManager> storeRef(store);
    try {
        auto equip = store->UpdateStrikerID(id);
        co_await equip;
    } catch (const engine::OperationCanceledException&) {
        co_return;
    } catch (const std::exception& error) {
        clog::error(error, " Exception");
        co_return;
    }
    if (!self || !storeRef) co_return;
    clog::log("Striker equipped: " + id);
    store->UnselectStrikerCards();
    isEquipped = true;
    store->OrderStrikerCards();
    SetStrikerProperties(store->GetPlayerEquipment(id), CatalogueItem(id),
                         EquipmentConfig::GetInstance().GetStrikerMeta(id, store->GetEquipmentLevel(id)));
    Select(false);
}

// Reached from the login button and from Select. Does nothing when there is no popup controller or
// it has no login popup.
void StrickerCard::InAppFbLoginButtonPressed() {
    auto* popups = PopupController::GetInstance();
    if (popups && popups->inAppFbLoginPopUp) popups->inAppFbLoginPopUp->ShowView();
}
