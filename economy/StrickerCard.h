// `StrickerCard`: the card of one striker, in the equipment store and in the chest opening: its
// rarity, art, name, level or lock, fragment progress and property figures. In the store, pressing
// it opens the striker's upgrade popup, from which the player upgrades (the game method
// "upgradeStriker") or equips it (a preference update). The social-login striker "Vored" asks for
// the social login while it is not owned. `Build` lays one out under a parent.
// Depends on economy/GlowingEquipmentCard.h, engine/Task.h, economy/StrikerMeta.h and the engine's widgets.
//
// Errors: the flows never throw; a failed upgrade sends the "TWSDK.error" row and a breadcrumb,
// a failed equip leaves the card as it was.
// Thread safety: main thread only; the backend calls resume on the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "economy/CarromEquipmentMeta.h"
#include "economy/GlowingEquipmentCard.h"
#include "economy/StrikerMeta.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Sprite.h"
#include "engine/Task.h"
#include "sdk/PlayerEquipment.h"

namespace engine {
class GameObject;
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui
}  // namespace engine
namespace TW {
struct Equipment;
}
class PuckStrikerBaseCard;
class SimpleStrikerProperties;

class StrickerCard : public GlowingEquipmentCard {
  public:
    static inline const std::string kDefaultStrikerId = "default_striker";
    // The striker that needs the social login before it can be owned.
    static inline const std::string kSocialLoginStrikerId = "Vored";

    engine::Event<> onClick;
    // By Rarity order; common, rare, epic, mythic; power, time, aim, rebound, size.
    std::vector<engine::SpritePtr> rarityCardImages;
    std::vector<engine::SpritePtr> lowerPanelSprites;
    std::vector<engine::SpritePtr> propertyIconSprites;
    engine::SpritePtr maxBottomPanelBg;
    engine::ui::Image* smallImage = nullptr;
    engine::ui::Image* largeImage = nullptr;
    engine::ui::Image* cardBGImage = nullptr;
    engine::ui::Image* bottomPanelBg = nullptr;
    PuckStrikerBaseCard* progressCard = nullptr;
    engine::ui::Text* equipmentname = nullptr;
    engine::ui::Text* equipmentTypeText = nullptr;
    engine::ui::Text* levelText = nullptr;
    engine::ui::Text* FragmentAmountText = nullptr;
    engine::ui::Button* selectButton = nullptr;
    std::vector<SimpleStrikerProperties*> simpleStrikerProperties;
    engine::GameObject* bottomProgressHolder = nullptr;
    engine::GameObject* upgradeAvilableArrow = nullptr;
    engine::GameObject* upgradeAvilableBg = nullptr;
    engine::GameObject* maxLevelText = nullptr;
    engine::GameObject* selector = nullptr;
    engine::GameObject* FragmentHolder = nullptr;
    engine::GameObject* progressHolder = nullptr;
    engine::GameObject* lockImg = nullptr;
    engine::GameObject* newPropertiesHolder = nullptr;
    engine::GameObject* InAppFbLoginButton = nullptr;
    engine::GameObject* BlackOverlay = nullptr;

    std::string strikerId;
    // -1: not owned.
    std::int32_t level = -1;
    StrikerMeta strikerMeta;
    std::int32_t fragmentCount = 0;
    std::int32_t maxFragmentCount = 0;
    bool canEquip = false;
    bool isUpgradable = false;
    bool isEquipped = false;
    bool isEquipStore = false;
    bool isMaxed = false;
    Rarity rarity = Rarity::COMMON;
    // The equipment experiment's value when the card was filled.
    std::int32_t variant = 0;

    // A hidden card named "StrickerCard" with every laid-out part; its select button and its
    // social-login button are wired to Click and InAppFbLoginButtonPressed.
    static StrickerCard& Build(engine::GameObject& parent);

    void UpdateView();
    // The level, fragments, limit and meta as the store fills them, then UpdateView.
    void SetStrikerProperties(const std::optional<TW::PlayerEquipment>& playerEquipment, const TW::Equipment* equipment,
                              StrikerMeta meta);
    // The card's press in the store: the upgrade popup (or the social-login popup).
    void Select(bool hasPendingUpgradeAnimation);
    engine::Task<> UpgradeStriker();
    engine::Task<> EquipStriker();
    engine::Task<> OnStrikerUpgrade();
    // The art of the card's current meta.
    std::string GetStrikerResPath() const;
    void Click() { onClick.Invoke(); }
    void InAppFbLoginButtonPressed();

  private:
    void ShowProgress();
};
