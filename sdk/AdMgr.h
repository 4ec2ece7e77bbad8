// Ad mediation: the entry object (TWSDK::AdMgrInstance) makes the one mediator of the process,
// `IAdMediator`, which loads and shows ads per ad unit and tells the game's `IAdsHandler` what
// happens. Rewards are granted by the backend, never by the client: a rewarded show carries
// verification data (player id, the placement's custom parameters and the unit id); the backend's
// grant arrives as an "adReward" push, after which the mediator logs in again and hands the fresh
// player reply to the handler. The mediator stands on the device's ad network (platform/device/
// AdNetwork.h), set with SetNetwork before the first initialisation (else a stand-in that confirms
// views to nobody).
// Depends on sdk/PlayerLoadResponse.h, sdk/TWException.h and platform/device/AdNetwork.h.
//
// Thread safety: AdMgr and the mediator may be called from any thread; the handler is called on
// the ad network's worker thread (load, open, close, watched) or the main thread (earned) and must
// move game work to the main thread itself.
#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/AdNetwork.h"
#include "sdk/PlayerLoadResponse.h"

namespace TW {

enum class AdMediatortype : std::int32_t { None = 0, Network1 = 1, Network2 = 2, Network3 = 3 };
enum class AdType : std::int32_t { RewardedAd = 0, InterstitialAd = 1, BannerView = 2, None = 3 };
enum class TWAdErrorCode : std::int32_t {
    UNKNOWN = 0,
    SAME_AD_RUNNING = 1,
    DIFFERENT_AD_RUNNING = 2,
    SAME_AD_LOADED = 3,
    LOAD = 4,
    NOT_READY = 5,
    SHOW = 6,
};
const char* TWAdErrorCodeName(TWAdErrorCode code);

enum class AdUnitIDType : std::int32_t { Custom = 0, TWPlacement = 1 };

// A reference to an ad unit. Two references denote the same ad only when they are the same object,
// so units travel as shared pointers.
struct AdUnitInfo {
    AdUnitInfo(AdUnitIDType type, std::string id) : adUnitIDType(type), adUnitId(std::move(id)) {}
    AdUnitIDType adUnitIDType;
    std::string adUnitId;
};
using AdUnit = std::shared_ptr<const AdUnitInfo>;

// Placement key -> (entry key -> text); each placement's entry kAndroidUnitKey holds the unit id.
class AdConfig {
  public:
    static constexpr const char* kAndroidUnitKey = "android_unit_id";
    using Map = std::map<std::string, std::map<std::string, std::string>>;
    // From the client map when given, else the server configuration "AdConfig"; throws
    // TWException "Not able to init adConfig" when neither can be read.
    explicit AdConfig(const Map* clientMap);
    // Throws when a key is missing.
    std::string Value(const std::string& section, const std::string& entry) const;

  private:
    Map adConfig_;
};

class IAdsHandler {
  public:
    virtual ~IAdsHandler() = default;
    virtual void HandleAdLoadSuccess(AdMediatortype type, AdType adType) = 0;
    virtual void HandleAdLoadFailure(AdMediatortype type, AdType adType, TWAdErrorCode code,
                                     const std::string& msg) = 0;
    virtual void HandleAdOpenedSuccess(AdMediatortype type, AdType adType) = 0;
    virtual void HandleAdOpenedFailure(AdMediatortype type, AdType adType, TWAdErrorCode code,
                                       const std::string& msg) = 0;
    virtual void HandleAdClosedSuccess(AdMediatortype type, AdType adType, const AdUnit& unit) = 0;
    virtual void HandleAdLeavingApplication(AdMediatortype type, AdType adType) = 0;
    virtual void HandleAdRewardEarned(AdMediatortype type, const AdUnit& unit,
                                      std::shared_ptr<PlayerLoadResponse> reply) = 0;
    virtual void HandleAdRewardWatched(AdMediatortype type, const AdUnit& unit) = 0;
    virtual void HandleAdMediationInit(AdMediatortype type, bool status, const std::vector<std::string>& adapters) = 0;
};

class IAdMediator {
  public:
    virtual ~IAdMediator() = default;
    virtual void LoadRewardedAd(const AdUnit& unit) = 0;
    virtual void ShowRewardedAd(const AdUnit& unit,
                                const std::vector<std::pair<std::string, std::string>>& customParams,
                                const std::string& userId) = 0;
    virtual bool DestroyRewardedAd(const AdUnit& unit) = 0;
    virtual bool IsRewardedAdLoaded(const AdUnit& unit) = 0;
    // Reward delivery: every push event of the SDK event hub.
    virtual void processReward(const std::any& event) = 0;
};

class AdMgr {
  public:
    // Throws TWException: "ADMediation is already initialized" after a successful one, "You need
    // to login first" for type None without a player, "Error Occured while initializing Ad
    // Mediation" (type 2) or that text + ": " + the inner error. A failure leaves no mediator.
    std::shared_ptr<IAdMediator> InitializeAdMediation(std::shared_ptr<IAdsHandler> adsHandler, AdMediatortype type,
                                                       const std::vector<std::string>* deviceIds,
                                                       const AdConfig::Map* clientAdConfig);
    // Throws TWException "Please initialize the Ad Mediation" without one.
    std::shared_ptr<IAdMediator> GetAdMediationInstance() const;

    // The ad network the next mediator stands on.
    static void SetNetwork(std::shared_ptr<platform::LocalAdNetwork> network);
    // Forgets the mediator and the network (a fresh process).
    void Reset();

  private:
    // One initialisation at a time; the mediator itself lives in a process-wide holder.
    std::mutex mutex_;
};

// The custom data of a rewarded show: "true", then "%26" key "%3D" value per parameter.
std::string AdCustomData(const std::vector<std::pair<std::string, std::string>>& params);

}  // namespace TW
