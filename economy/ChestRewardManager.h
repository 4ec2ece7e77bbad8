// `ChestRewardManager`: the full-screen view that opens one chest card by card (static `instance`).
// Each tap reveals the next card (coins, gems when there are any, then one card per equipment
// reward with the player's fragments of it), the tap after the last card lays all cards out, and
// the next closes the view 0.25 s later. The backend has already granted the rewards: the view
// only shows the opened chest's contents, on the store's striker and puck cards for equipment.
// The chest animator's triggers are recorded as the view's animation state.
// Depends on engine/Component.h, engine/Event.h, engine/Routine.h, economy/ChestAsset.h,
// economy/ChestRewardCard.h, the store's cards, economy/CarromChestReward.h, sdk/PlayerChest.h and the lobby's
// effects, top bar and audio.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "economy/CarromChestReward.h"
#include "economy/ChestAsset.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "sdk/PlayerChest.h"

class ChestRewardCard;
class ParticleEmitter;
class PuckCard;
class StrickerCard;
class StarParticleController;
namespace engine {
class GameObject;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace engine

class ChestRewardManager : public engine::Component {
  public:
    static inline ChestRewardManager* instance = nullptr;
    static ChestRewardManager* GetInstance() { return instance; }

    // One card of this opening.
    struct RewardCard {
        enum class Kind { coins, gems, striker, puck } kind = Kind::coins;
        engine::GameObject* object = nullptr;
        // The coin and gem card, or the store's striker or puck card.
        ChestRewardCard* coinCard = nullptr;
        StrickerCard* strikerCard = nullptr;
        PuckCard* puckCard = nullptr;
        // The striker or puck reward and the player's state of it.
        std::string equipmentId;
        std::int32_t fragments = 0;
        std::int32_t fragmentCount = 0;
        std::int32_t maxFragmentCount = 0;
        std::int32_t level = 0;
        std::int32_t rarity = 0;
    };

    std::shared_ptr<const TW::PlayerChest> playerChest;
    std::string chestType;
    engine::Event<> onChestOpen;
    engine::Event<> onAllCardsDone;
    engine::Event<> onExit;

    engine::GameObject* CardHolderTransform = nullptr;
    engine::GameObject* chestContainerTransform = nullptr;
    engine::ui::Text* tapToOpenText = nullptr;
    engine::ui::Text* cardAmount = nullptr;
    engine::GameObject* cardCountBG = nullptr;
    engine::GameObject* chestAnimator = nullptr;
    // The last trigger set on the chest animator.
    std::string chestAnimatorTrigger;
    ParticleEmitter* burstParticleSystem = nullptr;
    ParticleEmitter* allCardBurstParticleSystem = nullptr;
    StarParticleController* starParticleController = nullptr;
    engine::ui::Image* chestBottomImage = nullptr;
    engine::ui::Image* chestMidImage = nullptr;
    engine::ui::Image* chestTopOpenImage = nullptr;
    engine::ui::Image* chestTopCloseImage = nullptr;
    engine::ui::Image* chestLockedImage = nullptr;
    engine::ui::Image* chestUnlockedImage = nullptr;
    std::vector<ChestAsset> chestSprites;
    std::vector<engine::Vector2> RewardCardPositions;
    bool isIpad = false;
    engine::Vector3 startingPos;
    std::vector<RewardCard> activeCards;
    std::int32_t tapCount = 0;
    bool isAllCardShown = false;

    static inline const std::vector<engine::Vector2> starPositionsBeforeOpeningChest = {
        {-80, 130}, {-50, 160}, {60, 120}, {100, 165}, {0, 60}, {40, 0}, {-80, 10}};
    static inline const std::vector<engine::Vector2> starPositionsAfterOpeningChest = {
        {140, 80}, {150, 150}, {-5, 140}, {0, 60}, {40, 0}, {-80, 10}};

    // A view laid out under parent, inactive; taps on its full-screen "TapArea" button run Tap.
    static ChestRewardManager& Build(engine::GameObject& parent);

    void Awake() override;
    void Start() override;
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

    void UpdateView();
    void Reset();
    void Show();
    void Tap();
    void Hide();

    // The number of cards of the opened chest: coins, gems when any, one per equipment entry.
    std::int32_t CardCount() const;
    // The final position entry of card i of n cards.
    static std::size_t PositionIndex(std::size_t i, std::size_t n);

  private:
    void UpdateChestTypeSprite();
    void FinalChestShow();
    RewardCard& MakeCard(RewardCard::Kind kind);
    void ShowCardAnimated(RewardCard& card);
    void SetCardParticles(RewardCard& card, bool show);
    void SetTrigger(const std::string& name);
    void SendRevealStat(std::int32_t count, const std::string& clazz, std::int32_t t);
    std::string BucketTag() const;
    engine::Routine HideAfter(double seconds);
    engine::Routine HideRoutine();
    const CarromChestReward& Rewards();

    CarromChestReward rewards_;
    std::shared_ptr<const TW::PlayerChest> rewardsOf_;
};
