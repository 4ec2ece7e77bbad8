// `PuckCard`: the card of one puck, in the equipment store and in the chest opening: rarity, art,
// name, whether it is owned and equipped, and its fragment progress, or "EQUIP NOW" once the
// fragments unlock it. Pressing the card or that button raises `onTryUpgrade`, which the store
// answers by equipping or unlocking the puck. `Build` lays one out under a parent.
// Depends on economy/GlowingEquipmentCard.h, economy/PuckMeta.h and the engine's widgets.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "economy/CarromEquipmentMeta.h"
#include "economy/GlowingEquipmentCard.h"
#include "economy/PuckMeta.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Sprite.h"

namespace engine {
class GameObject;
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui
}  // namespace engine
class PuckStrikerBaseCard;

class PuckCard : public GlowingEquipmentCard {
  public:
    static inline const std::string kDefaultPuckId = "default_puck";

    engine::Event<> onClick;
    engine::Event<> onTryUpgrade;
    // By Rarity order.
    std::vector<engine::SpritePtr> rarityCardImages;
    engine::ui::Image* cardBGImage = nullptr;
    engine::ui::Image* puckImage = nullptr;
    engine::ui::Button* selectButton = nullptr;
    engine::ui::Text* equipmentname = nullptr;
    engine::ui::Text* equipmentTypeText = nullptr;
    engine::ui::Text* FragmentAmountText = nullptr;
    engine::ui::Text* updateButtontext = nullptr;
    PuckStrikerBaseCard* progressCard = nullptr;
    engine::GameObject* BlackOverlay = nullptr;
    engine::GameObject* selector = nullptr;
    engine::GameObject* updateBuuton = nullptr;
    engine::GameObject* FragmentHolder = nullptr;
    engine::GameObject* progressHolder = nullptr;
    engine::GameObject* fillArea = nullptr;
    engine::ui::Image* fillImg = nullptr;
    engine::GameObject* blackBG = nullptr;

    std::string puckId;
    Rarity rarity = Rarity::COMMON;
    bool canEquip = false;
    std::int32_t fragmentCount = 0;
    std::int32_t maxFragmentCount = 0;
    bool isEquipped = false;
    bool isUpgradable = false;
    PuckMeta puckMeta;
    bool isEquipStore = false;
    // The store's equip or unlock call for this card is out: presses are ignored meanwhile.
    bool callOut = false;

    // A hidden card named "PuckCard"; its "EQUIP NOW" button and its onClick run Upgrade.
    static PuckCard& Build(engine::GameObject& parent);

    void Start() override;
    void UpdateView();
    void SetUpgradeButton();
    // The card's upgrade press: a statistics row, then onTryUpgrade (not while a call is out).
    void Upgrade();
    void Click() { onClick.Invoke(); }

  private:
    bool clickBound_ = false;
};
