// `PopupStrikerUpgrade`: the detail view of one striker, opened from its store card: name, rarity,
// level or "Locked", art, the five property rows of the current level beside the next level's, and
// the next upgrade's price ("Free", the amount, or "Maxed"). Its upgrade button unlocks or upgrades
// the striker, or sends a player short of coins or gems to the shortage popup with the exact
// shortfall; its select button equips it. Both need the network ("No Internet" ribbon otherwise)
// and stay disabled while their call runs (and after a failed one, until the popup is filled
// again). After an upgrade the store fills it again with the upgrade animation, during which the
// art changes to the new level's. Reached as `PopupController::popupStrikerUpgrade`; `Build` lays
// one out under a parent.
// Depends on lobby/PopupBase.h, economy/StrikerMeta.h and the engine's widgets.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "economy/StrikerMeta.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
#include "lobby/PopupBase.h"

namespace engine {
class GameObject;
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui
}  // namespace engine
class EquipmentPropertyView;
class StrickerCard;
class StrikerUpgradeAnimation;

class PopupStrikerUpgrade : public PopupBase {
  public:
    engine::ui::Image* bg = nullptr;
    engine::SpritePtr commonBgSprite, rareBgSprite, epicBgSprite, mythicBgSprite;
    engine::ui::Text* titleStrikerNameTxt = nullptr;
    engine::ui::Text* titleStrikerRarityTxt = nullptr;
    engine::ui::Text* strikerLevelTxt = nullptr;
    engine::ui::Text* upgradeCostTxt = nullptr;
    engine::ui::Text* selectBtnTxt = nullptr;
    engine::ui::Image* strikerImg = nullptr;
    engine::ui::Image* upgradeCostIconImg = nullptr;
    engine::SpritePtr coinIcon, gemIcon;
    engine::ui::Button* upgradeBtn = nullptr;
    engine::ui::Button* selectBtn = nullptr;
    engine::GameObject* upgradeParticleHolder = nullptr;
    StrikerUpgradeAnimation* upgradeAnimator = nullptr;
    std::vector<EquipmentPropertyView*> propertyViews;

    engine::Ref<StrickerCard> currentCard;
    std::optional<StrikerMeta> currentMeta;
    std::optional<StrikerMeta> nextMeta;
    std::string costType = "coin";
    std::int64_t cost = 0;
    std::string currentResPath;

    // A hidden popup named "PopupStrikerUpgrade" with its buttons ("UpgradeButton",
    // "SelectButton", "CrossButton", "BlackOverlay") wired.
    static PopupStrikerUpgrade& Build(engine::GameObject* parent);

    void SetProperties(std::int32_t level, engine::SpritePtr strikerSprite, std::int64_t upgradeCost,
                       const std::string& costType, StrickerCard* strikerRef, bool hasPendingUpgradeAnimation);

    void UpgradeButtonPressed();
    void SelectButtonPressed();
    void CrossButtonPressed() { HideView(); }
    void PressedOnBlackOverlay() { HideView(); }

    void StartUpgradeAnimation();
    void ChangeUpgradedStrikerSprite();
    void OnUpgradeAnimationEnd();

  protected:
    void onShowView() override;
    void onHideView(bool calledFromStart) override;

  private:
    // The row of both buttons; false (after the ribbon) without network.
    bool ButtonRowAndNetwork(const char* kingdom);
    // Closes this popup for the shortage popup with the amount missing.
    void ShowShortage(const std::string& currency, std::int64_t shortfall);
};
