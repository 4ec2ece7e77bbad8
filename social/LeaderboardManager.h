// `LeaderboardManager`: the lobby's leaderboard page (static `instance`, null outside the lobby).
// So far its holder and its start entry; the boards come with the leaderboard feature.
// Depends on engine/Component.h, frame/Globals.h and frame/clog.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "frame/Globals.h"
#include "frame/clog.h"

namespace engine {
class GameObject;
}

class LeaderboardManager : public engine::Component {
  public:
    static inline LeaderboardManager* instance = nullptr;

    engine::GameObject* viewHolder = nullptr;
    // The weekly assignments asked for; the assignment call itself comes with the boards.
    std::int32_t assignRequests = 0;

    // The page's start after the lobby opens: with the leaderboard experiment above 1, the week's
    // assignment; nothing otherwise.
    void UnlockAndInitializeLb() {
        if (Globals::GetLeaderboardVariant() <= 1) return;
        ++assignRequests;
        clog::debug("Leaderboard assignment asked for");
    }

    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
};
