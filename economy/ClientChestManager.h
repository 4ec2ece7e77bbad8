// `ClientChestManager`: the lobby's chest slots (static `instance`, null outside the lobby). It
// shows one view per chest of the current player record in the slot the chest names, runs the
// unlock, the gem unlock and the opening (handing an opened chest to the opening view), and fills
// the chest information popup. Every state lives on the backend: after each step the player is
// reloaded and the lobby's refresh rebuilds the slots (UpdateView). Chests opened while this
// object lives are never shown again by it; the trainer chest ("PROGRESSION"), while present and
// not opened in this process, is the only one that reacts to taps.
// Depends on engine/Component.h, engine/Task.h, economy/Chest.h, economy/PopupChestUnlock.h,
// economy/ChestManager.h and the lobby's ribbon, top bar and audio.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "economy/ChestState.h"
#include "engine/Component.h"
#include "engine/Sprite.h"
#include "engine/Task.h"
#include "sdk/PlayerChest.h"

class Chest;
class PopupChestUnlock;
namespace engine {
class GameObject;
namespace ui {
class Image;
}
}  // namespace engine

class ClientChestManager : public engine::Component {
  public:
    static inline ClientChestManager* instance = nullptr;
    // The trainer chest was opened in this process.
    static inline bool trainerChestOpened = false;

    // Laid out; each chest view is made like it (Chest::Build).
    engine::GameObject* chestPrefab = nullptr;
    PopupChestUnlock* popupChestUnlock = nullptr;
    // Slot n is entry n - 1.
    std::vector<engine::GameObject*> chestSlots;
    // Container of the opening view.
    engine::GameObject* chestPanel = nullptr;
    std::map<std::string, Chest*> instantiatedChests;
    std::vector<std::string> openedChestIDs;
    engine::GameObject* parent = nullptr;
    std::int32_t chestSlotsNumber = 0;
    engine::GameObject* arrowPrefab = nullptr;

    // The slots (and the popup under popupParent) laid out under slotsParent.
    static ClientChestManager& Build(engine::GameObject& slotsParent, engine::GameObject& popupParent,
                                     std::int32_t slots = 4);

    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

    // Rebuilds the slots from the chests of the current player record.
    void UpdateView();
    void OnChestClicked(const std::string& chestId, engine::ui::Image* chestImg);
    void UnlockChest(const std::string& chestId);
    engine::Task<> ForceUnlockChestWithGem(std::string chestId);
    engine::Task<> ReduceChestTimeUsingRewardedAd(std::string chestId);
    // For a laid-out control: the rewarded-ad unlock of the popup's chest.
    void HandleChestReward();
    void OnChestRewardedAdWatched();
    std::string GetCurrentPopupChestId() const;
    Chest* GetChest(const std::string& chestId) const;
    // Deadline minus now for a started chest; 0 for a chest not held (or not started).
    std::int64_t GetChestsUnlockRemainingTime(const std::string& chestId) const;
    // The gem price of a remaining time; 0, with the error logged, when the reply sets no positive
    // time per gem (the offer then has no price and does nothing).
    std::int32_t GetGemValueFromRemainingTime(std::int64_t remainingTime) const;
    bool AnyOtherChestUnlocking() const;
    void OnStartUnlocking(std::shared_ptr<const TW::PlayerChest> chest, ChestState state, engine::ui::Image* chestImg);

  private:
    void Attach(Chest& chest, const std::string& chestId);
    void TryUnlock(const std::string& chestId);
    void Unlocked(const std::string& chestId);
    void TryOpen(const std::string& chestId);
    std::shared_ptr<const TW::PlayerChest> Record(const std::string& chestId) const;
    static engine::SpritePtr SpriteOf(engine::ui::Image* image);
};
