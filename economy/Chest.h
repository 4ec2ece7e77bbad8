// `Chest`: the lobby view of one chest slot: its art by state and type, the countdown while it
// unlocks, and the tap that starts, shows or opens it. The slot manager (ClientChestManager)
// attaches the actions of its three events.
// Depends on engine/Component.h, engine/Event.h, engine/ui, sdk/PlayerChest.h and
// economy/ChestState.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "economy/ChestState.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Sprite.h"
#include "sdk/PlayerChest.h"

namespace engine {
class GameObject;
namespace ui {
class Image;
class Text;
class Button;
}  // namespace ui
}  // namespace engine

class Chest : public engine::Component {
  public:
    engine::Event<> onTryUnlock;
    engine::Event<> onUnlocked;
    engine::Event<> onTryOpen;

    // Indexed by ChestState.
    std::vector<engine::SpritePtr> chestStateImageList;
    std::vector<engine::SpritePtr> chestStatusSprite;
    // WOOD, BRONZE, SILVER, GOLD, PROGRESSION.
    std::vector<engine::SpritePtr> chestTypeImages;

    engine::ui::Image* chestBG = nullptr;
    engine::ui::Image* chestTypeImage = nullptr;
    engine::ui::Image* chestStatusImage = nullptr;
    engine::ui::Image* openedChestGlow = nullptr;
    engine::ui::Image* OpenedChestWhiteBorder = nullptr;
    engine::GameObject* arrowHolder = nullptr;
    engine::ui::Text* timeText = nullptr;
    engine::ui::Text* OpenText = nullptr;
    engine::ui::Text* LockedText = nullptr;
    engine::ui::Image* Clock = nullptr;
    engine::GameObject* trainerChestFtueLockPanel = nullptr;
    engine::ui::Button* button = nullptr;

    // The record shown: an object of the current player record, so its deadline is that record's.
    std::shared_ptr<const TW::PlayerChest> playerChest;
    ChestState chestState = ChestState::CLOSED;
    bool canClick = true;
    bool timerIsRunning = false;

    // A slot view laid out under parent.
    static Chest& Build(engine::GameObject& parent, const std::string& name);

    void UpdateView();
    // The slot's button.
    void Click();
    // The countdown text of a remaining time.
    static std::string DisplayTime(std::int64_t milliseconds);
    // The "Unlock : " duration of a closed chest.
    static std::string LockedDuration(std::int64_t milliseconds);

    void Update() override;

    std::string chestId() const { return playerChest && playerChest->id ? *playerChest->id : std::string(); }
    std::string chestType() const { return playerChest && playerChest->type ? *playerChest->type : std::string(); }
    // type + "_" + the room name of the grant.
    std::string StatsTag() const;

  private:
    void SetStateSprites(std::size_t index);
};
