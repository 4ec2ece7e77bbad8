// `EquipmentStoreManager`: the lobby's equipment store page (static `instance`, null outside the
// lobby) with its striker and puck tabs: one card per catalogue item that the player's equipment
// experiment admits (an item's `varientList`), ordered equippable first, then upgradable, then by
// lower rarity. A tab builds its cards the first time it is shown after start, `Hide` or
// `resetActiveTab`, and reuses them after; the metas are those of the tab's first showing, except
// for a card that was upgraded. Equipping is a preference update ("preferenceUpdate" with the whole
// preference record): a failed striker equip keeps the new local choice, a failed puck equip puts
// the previous puck back. A puck card unlocks through "/upgradeEquipment" and ignores presses
// while its call is out, so one press unlocks once.
// Depends on engine/Component.h, engine/Task.h, the economy's cards and records.
//
// Errors: failures of the puck flow are logged as errors with " Exception" and leave the card as it
// was; `UpdatePreference`'s task fails with the error after the failure action ran.
// Thread safety: main thread only; backend calls resume on the main thread.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "economy/PuckMeta.h"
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
class Image;
class ScrollView;
}  // namespace ui
}  // namespace engine
struct PlayerPreference;
namespace TW {
class PlayerLoadResponse;
}
class PuckCard;
class StrickerCard;

class EquipmentStoreManager : public engine::Component {
  public:
    enum class EquipmentStoreTab : std::int32_t { STRIKER = 0, PUCK = 1 };

    static inline EquipmentStoreManager* instance = nullptr;
    static EquipmentStoreManager* GetInstance() { return instance; }

    engine::Event<> onExit;
    engine::GameObject* viewHolder = nullptr;
    engine::GameObject* StoreHolder = nullptr;
    engine::ui::ScrollView* scrollRect = nullptr;
    engine::ui::ScrollView* EquipmentStoreScrollReact = nullptr;
    engine::GameObject* parent = nullptr;
    // The card templates: each lays out one hidden card under the parent it is given.
    std::function<StrickerCard&(engine::GameObject&)> strikerCardPrefab;
    std::function<PuckCard&(engine::GameObject&)> puckCardPrefab;
    engine::ui::Image* strickerButtonImage = nullptr;
    engine::ui::Image* puckButtonImage = nullptr;
    engine::SpritePtr selectedButtonSprite;
    engine::SpritePtr nonSelectedButtonSprite;

    std::map<std::string, StrickerCard*> strikerMap;
    std::map<std::string, PuckCard*> puckMap;
    // Taken from the catalogue the first time each tab opens, then kept.
    std::optional<std::map<std::string, StrikerMeta>> strikers;
    std::optional<std::map<std::string, PuckMeta>> pucks;
    std::optional<EquipmentStoreTab> activeTab;

    // Lays out the store's content (the holder, both tab buttons, the scroll of cards) inside the
    // page's viewHolder, which must be set.
    static void LayOut(EquipmentStoreManager& store);

    void Awake() override;
    // Opens the striker tab whenever the lobby navigation opens the store.
    void Start() override;
    void OnDestroy() override;

    void ShowStrikers();
    void ShowPucks();
    void Show();
    void Hide();
    void resetActiveTab() { activeTab.reset(); }

    engine::Task<> UpdateStrikerID(std::string strikerID);
    engine::Task<> UpdatePuckID(std::string puckID);
    // Applies modifications to the profile's preference in place and sends the whole record; a
    // reply's game part becomes the cached load response, then onSuccess. An empty reply or a
    // failed call runs onFailure with the error, and the task fails with it.
    engine::Task<> UpdatePreference(std::function<void(PlayerPreference&)> modifications,
                                    std::function<void()> onSuccess,
                                    std::function<void(const std::exception&)> onFailure);
    // The striker upgrade game method for another caller, the reply handed to the callback.
    engine::Task<> UpgradeEquipment(std::string equipmentId,
                                    std::function<void(std::shared_ptr<TW::PlayerLoadResponse>)> onEquipmentUpgrade);

    // -1 without an entry.
    std::int32_t GetEquipmentLevel(const std::string& id) const;
    std::optional<TW::PlayerEquipment> GetPlayerEquipment(const std::string& id) const;
    bool IsUpgradable(const std::string& id) const;
    bool IsMaxLevel(const std::string& id) const;
    // The price of the owned striker's next step at its current level; none when not owned.
    std::optional<EquipmentUpgradeCost> GetUpgradeCost(const std::string& id) const;
    std::int32_t GetPlayerEquiableStrikerNumber() const;
    std::int32_t GetPlayerEquiablePuckNumber() const;
    std::string EquippedStrikerId() const;
    std::string EquippedPuckId() const;

    void UnselectStrikerCards();
    void UnselectPuckCards();
    void OrderStrikerCards();
    void OrderPuckCards();
    // Sets a rectangle's offsets from its anchors (the lower-left and upper-right corners).
    static void SetOffsets(engine::GameObject* object, engine::Vector2 min, engine::Vector2 max);

  private:
    void BuildStrikerCard(const std::string& id, const StrikerMeta& meta);
    void BuildPuckCard(const std::string& id, const PuckMeta& meta);
    void SelectTabLooks(bool strikerTab);
    engine::Task<> TryUpgradePuck(engine::Ref<PuckCard> card);
    engine::Routine ScrollToTop();
    engine::ListenerId visitListener_ = 0;
};
