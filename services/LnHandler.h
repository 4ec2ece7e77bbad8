// `LnHandler`: the local-notification handler of the lobby. When the player opened the app from
// the free-reward reminder, the lobby shows the daily reward; elsewhere nothing. There is one in the
// lobby (static `instance`, null elsewhere). This first form records that the reward was asked for;
// the popup comes with the lobby's rewards.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "engine/Component.h"

class LnHandler : public engine::Component {
  public:
    static inline LnHandler* instance = nullptr;

    // In the lobby scene, shows the daily-reward popup; elsewhere nothing.
    void OnFreeRewardLNOpened();
    std::int32_t freeRewardShows = 0;

  protected:
    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
};
