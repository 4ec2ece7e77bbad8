// `LobbyHUDCoinInfo`: the coin counter of the lobby top bar (static `instance`, set when it starts).
// A new balance is not shown as a jump: the counter walks there in as many 0.05 s steps as coin
// icons would fly for the difference, swelling its icon on each step, and the last step shows the
// exact balance. It starts from the totals the player saw last (Globals' previous totals), so a
// balance that changed while the player was away is walked up on arrival. A dummy counter stands in
// during the level-mode level-up sequence.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "engine/Component.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui
class FlyObject;
struct LobbyCounterWalk;

class LobbyHUDCoinInfo : public engine::Component {
  public:
    static inline LobbyHUDCoinInfo* instance = nullptr;
    static LobbyHUDCoinInfo* GetInstance() { return instance; }

    engine::ui::Text* coinText = nullptr;
    // Carries a text below it; may be absent.
    engine::GameObject* deepeningDummyCoinGO = nullptr;
    engine::ui::Image* coinIcon = nullptr;
    std::int64_t coins = 0;
    std::int64_t finalCoins = 0;
    std::int64_t numberOfPendingDeltas = 0;
    std::int64_t pendingDeltaCoins = 0;
    // Kept, not shown: the last step shows finalCoins, which takes it in.
    std::int64_t pendingReminderCoins = 0;
    float elapsedPendingCoinAnimation = 0;
    float pendingCoinanimationMaxTime = 0.05f;

    void Start() override;
    void Update() override;
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

    void SetUserCoins(std::int64_t coin);
    void SetUserPendingCoins(std::int64_t coins);
    // End of a flying coin's flight: the tick only; the walk moves the number.
    void CollectCoin(FlyObject& flyObject);
    void SetTempDataForOfflineDeepeningLevelUpShow();
    void ResetDummy();

  private:
    // The walk over this counter's own fields.
    LobbyCounterWalk Walk();
};
