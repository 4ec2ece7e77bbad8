// `AdsManager`: the game's front end to the ad mediator (sdk/AdMgr.h), one per process
// (`getAdmInstance` makes it on first use; static `instance`). Ads are off (`adsKillSwitch` 1)
// until `Init` finds the server's kill switch at 0: it starts the mediator with this object as the
// ads handler and loads the four placements. A show tags the ad with the placement's custom
// parameters, by which the backend grants the reward; the grant comes back as a fresh player reply
// (`HandleAdRewardEarned`), or, when it does not come within 2 s of the watched ad, the fallback
// `OnPnCheckEnd` reloads the player. Either way the reward goes to the feature of `placementId`.
// Depends on engine/Component.h and sdk/AdMgr.h.
//
// Thread safety: the game calls it on the main thread; the mediator's callbacks may come on any
// thread and are taken to the main thread before they touch game state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "sdk/AdMgr.h"

class AdsManager : public engine::Component {
  public:
    enum class ADPLACEMENTID : std::int32_t { LOBBY = 0, CHEST = 1, DEEPENING = 2, VOICE_PACK = 3 };
    static constexpr const char* SKIP_COOK_PLACEMENT = "skip_cook";
    static constexpr const char* DEEPENING_ENERGY_PLACEMENT = "arena_energy";
    static constexpr const char* VOICE_PACK_PLACEMENT = "voicechat_talktime";

    static inline AdsManager* instance = nullptr;
    static AdsManager* GetInstance() { return instance; }
    // The manager, made (kept across scenes) on first use.
    static AdsManager* getAdmInstance();

    // 1: ads are off.
    std::int32_t adsKillSwitch = 1;
    std::string LobbbyRewaredAdunitID;
    ADPLACEMENTID placementId = ADPLACEMENTID::LOBBY;
    static inline std::shared_ptr<TW::IAdMediator> AdsManagerInstance;
    static inline bool isLateLoad = false;

    void Awake() override;
    void OnDestroy() override;

    void Init();
    void LoadRewardedAds(ADPLACEMENTID placement);
    void ShowRewardedAd(ADPLACEMENTID placement);
    // The mediator reports a rewarded ad of the placement loaded (never without a mediator).
    bool IsRewardedAdLoaded(ADPLACEMENTID placement) const;
    void OnPnCheckEnd();
    void ReloadUser();
    void OnNoNetworkDepeningAdCheck();

    // The placement's ad unit; the same object for every call, as the mediator tells units apart by
    // identity.
    TW::AdUnit AdUnitFor(ADPLACEMENTID placement) const;
    // The custom parameters of a show.
    std::vector<std::pair<std::string, std::string>> CustomParams(ADPLACEMENTID placement) const;

    // The handler's slots, on the main thread.
    void HandleAdLoadSuccess();
    void HandleAdClosedSuccess();
    void HandleAdRewardEarned(std::shared_ptr<TW::PlayerLoadResponse> reply);
    void HandleAdRewardWatched();

    static void ResetState();

  private:
    class Handler;
    void DispatchReward();
    mutable TW::AdUnit units_[4];
};
