// `LobbyHUDGemInfo`: the gem counter of the lobby top bar (static `instance`), walking to a new
// balance as the coin counter does (lobby/LobbyCounterWalk.h), without a dummy counter.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "engine/Component.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui
class FlyObject;
struct LobbyCounterWalk;

class LobbyHUDGemInfo : public engine::Component {
  public:
    static inline LobbyHUDGemInfo* instance = nullptr;
    static LobbyHUDGemInfo* GetInstance() { return instance; }

    engine::ui::Text* gemText = nullptr;
    engine::ui::Image* gemIcon = nullptr;
    std::int64_t gems = 0;
    std::int64_t finalGems = 0;
    std::int64_t numberOfPendingDeltas = 0;
    std::int64_t pendingDeltaGems = 0;
    std::int64_t pendingReminderGems = 0;
    float elapsedPendingGemAnimation = 0;
    float pendingGemAnimationMaxTime = 0.05f;

    void Start() override;
    void Update() override;
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

    void SetUserGems(std::int64_t gem);
    void SetUserPendingGems(std::int64_t gems);
    void CollectGems(FlyObject& flyObject);

  private:
    // The walk over this counter's own fields.
    LobbyCounterWalk Walk();
};
