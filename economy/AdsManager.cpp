// The rewarded-ads front end. See AdsManager.h.
#include "economy/AdsManager.h"

#include <exception>

#include "economy/ClientChestManager.h"
#include "economy/DailyAdsManager.h"
#include "economy/PopupVoicePackRefil.h"
#include "engine/GameObject.h"
#include "frame/GlobalObserver.h"
#include "frame/Globals.h"
#include "frame/MainThreadDispatcher.h"
#include "frame/clog.h"
#include "levels/DeepeningEnergyPopup.h"
#include "levels/PopupDeepeningLevel.h"
#include "lobby/PopupController.h"
#include "lobby/RibbonText.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"

namespace {

// Any state other than NotReachable counts as online, whatever the kind of connection.
bool Online() { return TW::TWSDK::platformSpecificNetworkState.load() != engine::NetworkReachability::NotReachable; }

void NoInternetRibbon() {
    if (RibbonText::instance) RibbonText::instance->ShowRibbon("No Internet", "Please Check Your Internet", 2.0f);
}

// On the main thread, with the manager of that moment (it may be gone by then).
void OnMain(std::function<void(AdsManager&)> action) {
    MainThreadDispatcher::Enqueue([action = std::move(action)] {
        if (AdsManager* ads = AdsManager::GetInstance()) action(*ads);
    });
}

// Returns null when any link of the chain is missing, so callers need to test only the one
// pointer.
DeepeningEnergyPopup* EnergyPopup() {
    auto* popups = PopupController::GetInstance();
    if (!popups || !popups->popupDeepeningLevel) return nullptr;
    return popups->popupDeepeningLevel->energyPopup;
}

}  // namespace

// The mediator calls back on the ad network's worker or the push thread: every slot only logs
// there and takes the rest to the main thread.
class AdsManager::Handler final : public TW::IAdsHandler {
  public:
    void HandleAdLoadSuccess(TW::AdMediatortype, TW::AdType) override {
        OnMain([](AdsManager& ads) { ads.HandleAdLoadSuccess(); });
    }
    // A failure is only logged. isLateLoad stays set, so a later successful load can still show
    // the lobby ad the player asked for.
    void HandleAdLoadFailure(TW::AdMediatortype, TW::AdType, TW::TWAdErrorCode code, const std::string&) override {
        clog::log(std::string("ads Failed to load With ErrorCode : ") + TW::TWAdErrorCodeName(code),
                  clog::LEVEL::LEVEL2);
    }
    void HandleAdOpenedSuccess(TW::AdMediatortype, TW::AdType) override {
        clog::log("Ads Playing", clog::LEVEL::LEVEL2);
    }
    void HandleAdOpenedFailure(TW::AdMediatortype, TW::AdType, TW::TWAdErrorCode code, const std::string&) override {
        clog::log(std::string("Ads Failed  to Open With Error Code : ") + TW::TWAdErrorCodeName(code),
                  clog::LEVEL::LEVEL2);
    }
    void HandleAdClosedSuccess(TW::AdMediatortype, TW::AdType, const TW::AdUnit&) override {
        clog::log("Ads Closed Successfully", clog::LEVEL::LEVEL2);
        OnMain([](AdsManager& ads) { ads.HandleAdClosedSuccess(); });
    }
    void HandleAdLeavingApplication(TW::AdMediatortype, TW::AdType) override {}
    void HandleAdRewardEarned(TW::AdMediatortype, const TW::AdUnit&,
                              std::shared_ptr<TW::PlayerLoadResponse> reply) override {
        // The closure owns the reply, which keeps it alive until the main thread handles it.
        OnMain([reply = std::move(reply)](AdsManager& ads) { ads.HandleAdRewardEarned(reply); });
    }
    void HandleAdRewardWatched(TW::AdMediatortype, const TW::AdUnit&) override {
        OnMain([](AdsManager& ads) { ads.HandleAdRewardWatched(); });
    }
    void HandleAdMediationInit(TW::AdMediatortype, bool, const std::vector<std::string>&) override {
        clog::log("HandleAdMediationInit Initiated", clog::LEVEL::LEVEL2);
    }
};

// Creates the manager on first use. The instance pointer is set by Awake, not here.
AdsManager* AdsManager::getAdmInstance() {
    if (instance) return instance;
    engine::GameObject& object = engine::GameObject::Create("AdsManager");
    engine::GameObject::DontDestroyOnLoad(&object);
    return &object.AddComponent<AdsManager>();
}

void AdsManager::Awake() { instance = this; }

void AdsManager::OnDestroy() {
    // Awake overwrites instance unconditionally, so an older manager destroyed later must not
    // clear the pointer to its successor.
    if (instance == this) instance = nullptr;
}

// Drops the mediator and any pending late show. Until Init creates a mediator again, loading and
// showing return at once and IsRewardedAdLoaded answers false.
void AdsManager::ResetState() {
    AdsManagerInstance.reset();
    isLateLoad = false;
}

// Reads the ad settings from the player's load response, starts mediation if needed and requests
// an ad for each placement. It can run again: an existing mediator is kept and ads already loaded
// are not requested twice.
void AdsManager::Init() {
    auto response = Globals::getCarromPlayerLoadResponse();
    // A missing response or missing ad settings count as switched off. Only 0 passes the check
    // below, so from there on response and clientAdProperty are known to be set and can be
    // dereferenced.
    adsKillSwitch = response && response->clientAdProperty ? response->clientAdProperty->AdKillSwitch : 1;
    if (adsKillSwitch != 0) return;
    if (!AdsManagerInstance) {
        try {
            AdsManagerInstance = TW::TWSDK::AdMgrInstance().InitializeAdMediation(
                std::make_shared<Handler>(), TW::AdMediatortype::None, nullptr, nullptr);
        } catch (const std::exception& error) {
            // A failed start leaves AdsManagerInstance null: the load calls below do nothing, and
            // a later Init tries again.
            clog::error(error, "ad mediation");
        }
    }
    LobbbyRewaredAdunitID = response->clientAdProperty->AndroidAdId.value_or("");
    // The lobby id may differ from the one of an earlier Init, so slot 0 is emptied and AdUnitFor
    // builds its unit afresh. The other units use fixed placement names and can stay cached.
    units_[0].reset();
    for (ADPLACEMENTID placement :
         {ADPLACEMENTID::LOBBY, ADPLACEMENTID::CHEST, ADPLACEMENTID::DEEPENING, ADPLACEMENTID::VOICE_PACK})
        LoadRewardedAds(placement);
}

// Builds the unit for a placement on first use and returns the same shared object afterwards. The
// enum value is the index into units_, so a new placement needs a slot, a higher bound here and a
// case below.
TW::AdUnit AdsManager::AdUnitFor(ADPLACEMENTID placement) const {
    const auto index = static_cast<std::size_t>(placement);
    // A value outside the table gives null, which every caller checks before using the unit.
    if (index >= 4) return nullptr;
    if (!units_[index]) {
        switch (placement) {
            case ADPLACEMENTID::LOBBY:
                units_[index] = std::make_shared<TW::AdUnitInfo>(TW::AdUnitIDType::Custom, LobbbyRewaredAdunitID);
                break;
            case ADPLACEMENTID::CHEST:
                units_[index] = std::make_shared<TW::AdUnitInfo>(TW::AdUnitIDType::TWPlacement, SKIP_COOK_PLACEMENT);
                break;
            case ADPLACEMENTID::DEEPENING:
                units_[index] =
                    std::make_shared<TW::AdUnitInfo>(TW::AdUnitIDType::TWPlacement, DEEPENING_ENERGY_PLACEMENT);
                break;
            case ADPLACEMENTID::VOICE_PACK:
                units_[index] = std::make_shared<TW::AdUnitInfo>(TW::AdUnitIDType::TWPlacement, VOICE_PACK_PLACEMENT);
                break;
        }
    }
    return units_[index];
}

// Extra key-value pairs handed to the mediator with each show. They are built at that moment, so
// ChestId names the chest whose popup is current then, or is empty without a chest manager.
std::vector<std::pair<std::string, std::string>> AdsManager::CustomParams(ADPLACEMENTID placement) const {
    switch (placement) {
        case ADPLACEMENTID::LOBBY:
            return {{"PlacementId", "Lobby"}};
        case ADPLACEMENTID::CHEST:
            return {{"PlacementId", "Chest"},
                    {"ChestId", ClientChestManager::instance ? ClientChestManager::instance->GetCurrentPopupChestId() : ""}};
        case ADPLACEMENTID::DEEPENING:
            return {{"PlacementId", "DeepeningEnergy"}};
        case ADPLACEMENTID::VOICE_PACK:
            return {{"PlacementId", "voicechat_talktime"}};
    }
    return {};
}

// False also covers a mediator that was not started and a placement without a unit, so callers
// need no separate checks for those.
bool AdsManager::IsRewardedAdLoaded(ADPLACEMENTID placement) const {
    if (!AdsManagerInstance) return false;
    TW::AdUnit unit = AdUnitFor(placement);
    return unit && AdsManagerInstance->IsRewardedAdLoaded(unit);
}

// Does nothing when the placement already has an ad, so Init and the close handler can call it for
// all placements without requesting duplicates.
void AdsManager::LoadRewardedAds(ADPLACEMENTID placement) {
    if (adsKillSwitch != 0 || !AdsManagerInstance) return;
    TW::AdUnit unit = AdUnitFor(placement);
    if (unit && !AdsManagerInstance->IsRewardedAdLoaded(unit)) AdsManagerInstance->LoadRewardedAd(unit);
}

// Shows the ad if one is loaded. If not, only the lobby starts a load and shows the ad when it
// arrives; for other placements the call ends without an ad.
void AdsManager::ShowRewardedAd(ADPLACEMENTID placement) {
    if (adsKillSwitch != 0 || !AdsManagerInstance) return;
    TW::AdUnit unit = AdUnitFor(placement);
    if (!unit) {
        clog::error("Ad unit type NULL!");
        return;
    }
    // Stored before showing because the callbacks passed on to the manager do not say which
    // placement they belong to; the reward is routed by this field.
    placementId = placement;
    if (AdsManagerInstance->IsRewardedAdLoaded(unit)) {
        AdsManagerInstance->ShowRewardedAd(unit, CustomParams(placement), "");
        // The request is fulfilled, so the next background load must not open another ad by
        // itself.
        isLateLoad = false;
    } else if (placement == ADPLACEMENTID::LOBBY) {
        AdsManagerInstance->LoadRewardedAd(unit);
        isLateLoad = true;
    }
}

void AdsManager::HandleAdLoadSuccess() {
    clog::log("HandleAdLoadSuccess", clog::LEVEL::LEVEL2);
    // The callback does not tell which unit loaded. If a chest ad arrives while the lobby is
    // waiting, ShowRewardedAd finds no lobby ad, requests it again and leaves isLateLoad set; the
    // lobby's own load then shows it. If the player has since asked for another placement, nothing
    // is shown.
    if (isLateLoad && placementId == ADPLACEMENTID::LOBBY) {
        clog::log("Late Loaded, Showing Ads", clog::LEVEL::LEVEL2);
        ShowRewardedAd(ADPLACEMENTID::LOBBY);
    }
}

// Closing grants nothing; rewards come through the earned and watched callbacks. Online, it
// refills the placements left without an ad.
void AdsManager::HandleAdClosedSuccess() {
    if (Online()) {
        for (ADPLACEMENTID placement :
             {ADPLACEMENTID::LOBBY, ADPLACEMENTID::CHEST, ADPLACEMENTID::DEEPENING, ADPLACEMENTID::VOICE_PACK})
            LoadRewardedAds(placement);
        return;
    }
    NoInternetRibbon();
    OnNoNetworkDepeningAdCheck();
}

// Starts the fallback for a reward whose reply may not arrive: when the check ends, OnPnCheckEnd
// takes over. The callback looks the manager up again, since it may be gone by then.
void AdsManager::HandleAdRewardWatched() {
    if (auto* observer = GlobalObserver::GetInstance())
        observer->StartAdsPnCheckCoroutine(2, [] {
            if (AdsManager* ads = AdsManager::GetInstance()) ads->OnPnCheckEnd();
        });
    clog::log("Ad SuccessFully Watched", clog::LEVEL::LEVEL2);
}

void AdsManager::HandleAdRewardEarned(std::shared_ptr<TW::PlayerLoadResponse> reply) {
    // A reply without player data is ignored before the check is stopped, so the fallback can
    // still finish the reward.
    if (!reply || !reply->playerData || reply->playerData->is_null()) return;
    if (auto* observer = GlobalObserver::GetInstance()) observer->StopAdsPnCheckCoroutine();
    // Here, on the main thread: every reader of the player record reads it here too.
    if (auto users = TW::TWSDK::GetUserMgr()) users->setPlayerData(*reply->playerData);
    // Comes after setPlayerData, so that the screens told about the reward find the new player
    // record already in place.
    DispatchReward();
}

// Passes the reward to the screen that asked for the ad. Offline it shows the ribbon instead,
// though the player record from the reply has been stored by then. A screen that no longer exists
// is skipped.
void AdsManager::DispatchReward() {
    if (!Online()) {
        NoInternetRibbon();
        OnNoNetworkDepeningAdCheck();
        return;
    }
    auto* popups = PopupController::GetInstance();
    switch (placementId) {
        case ADPLACEMENTID::LOBBY:
            if (DailyAdsManager::instance) DailyAdsManager::instance->HandleAdsClose();
            break;
        case ADPLACEMENTID::CHEST:
            if (ClientChestManager::instance) ClientChestManager::instance->OnChestRewardedAdWatched();
            break;
        case ADPLACEMENTID::DEEPENING:
            if (DeepeningEnergyPopup* energy = EnergyPopup()) energy->OnAdWatchedSuccess();
            break;
        case ADPLACEMENTID::VOICE_PACK:
            if (popups && popups->popupVoicePackRefil) popups->popupVoicePackRefil->OnVoicePackRefilSuccess();
            break;
    }
}

// The counterpart of DispatchReward for when no usable reply came. With no new player record at
// hand, lobby, chest and voice pack start a reload of the user first; the energy popup is told
// directly.
void AdsManager::OnPnCheckEnd() {
    if (!Online()) {
        NoInternetRibbon();
        if (placementId == ADPLACEMENTID::DEEPENING) OnNoNetworkDepeningAdCheck();
        return;
    }
    auto* popups = PopupController::GetInstance();
    switch (placementId) {
        case ADPLACEMENTID::LOBBY:
            ReloadUser();
            if (DailyAdsManager::instance) DailyAdsManager::instance->HandleAdsClose();
            break;
        case ADPLACEMENTID::CHEST:
            ReloadUser();
            if (ClientChestManager::instance) ClientChestManager::instance->OnChestRewardedAdWatched();
            break;
        case ADPLACEMENTID::DEEPENING:
            if (DeepeningEnergyPopup* energy = EnergyPopup()) energy->OnAdWatchedSuccess();
            break;
        case ADPLACEMENTID::VOICE_PACK:
            ReloadUser();
            if (popups && popups->popupVoicePackRefil) popups->popupVoicePackRefil->OnVoicePackRefilSuccess();
            break;
    }
}

// Starts the reload and discards what it returns, so the caller learns nothing about success or
// failure.
void AdsManager::ReloadUser() {
    auto reload = Globals::ReloadUserInBg();
    (void)reload;
}

void AdsManager::OnNoNetworkDepeningAdCheck() {
    if (placementId != ADPLACEMENTID::DEEPENING) return;
    DeepeningEnergyPopup* energy = EnergyPopup();
    // ShowView is called again only on a popup that is already visible, so losing the network
    // never brings up a hidden one.
    if (energy && energy->IsViewVisible()) energy->ShowView();
}
