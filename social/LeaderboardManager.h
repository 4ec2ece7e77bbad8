// `LeaderboardManager`: the lobby's leaderboard page (static `instance`, null outside the lobby).
// So far its holder; the boards come with the leaderboard feature.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

namespace engine {
class GameObject;
}

class LeaderboardManager : public engine::Component {
  public:
    static inline LeaderboardManager* instance = nullptr;

    engine::GameObject* viewHolder = nullptr;

    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
};
