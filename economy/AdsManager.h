// `AdsManager`: the rewarded-ads front end (static `instance`, null when the scene has none). So
// far what the chest popup asks of it, with ads switched off as it starts (`adsKillSwitch` 1):
// no ad unit reports a loaded ad, and loading or showing one does nothing.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "engine/Component.h"

class AdsManager : public engine::Component {
  public:
    enum class ADPLACEMENTID : std::int32_t { LOBBY = 0, CHEST = 1, DEEPENING = 2, VOICE_PACK = 3 };

    static inline AdsManager* instance = nullptr;
    static AdsManager* GetInstance() { return instance; }

    // 1: ads are off.
    std::int32_t adsKillSwitch = 1;

    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

    // The mediator reports a rewarded ad of the placement loaded.
    bool IsRewardedAdLoaded(ADPLACEMENTID placement) const {
        (void)placement;
        return false;
    }
    void LoadRewardedAds(ADPLACEMENTID placement) { (void)placement; }
    void ShowRewardedAd(ADPLACEMENTID placement) { (void)placement; }
};
