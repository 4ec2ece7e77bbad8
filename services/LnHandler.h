// `LnHandler`: the local-notification handler of the lobby. When the player opened the app from
// the free-reward reminder, the lobby shows the daily reward; elsewhere nothing. There is one in the
// lobby (static `instance`, null elsewhere). The popup itself belongs to the lobby, which hands the
// handler the way to open it (`openDailyRewards`).
// Depends on engine/Component.h and frame/GlobalObserver.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/Component.h"

class LnHandler : public engine::Component {
  public:
    static inline LnHandler* instance = nullptr;
    // Opens the lobby's daily-reward popup; empty where the scene has none.
    static inline std::function<void()> openDailyRewards;

    // In the lobby scene, shows the daily-reward popup; elsewhere nothing.
    void OnFreeRewardLNOpened();
    // A tapped notification that waited for the lobby: the daily reward opens 0.3 s later and the
    // hub's flag is cleared. Nothing when the flag is not set.
    void CheckForPendindLnCallback();
    // Re-arms the free-reward reminders; the platform keeps none, so only the request is counted.
    void CheckForNewFreeRewardLN();
    std::int32_t freeRewardShows = 0;
    std::int32_t reminderReschedules = 0;

  protected:
    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

  private:
    engine::Routine OpenAfterDelay();
};
