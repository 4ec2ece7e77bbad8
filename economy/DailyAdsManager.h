// `DailyAdsManager`: the lobby's daily ad offer (static `instance`, registered when it starts with
// ads on): the lobby button, the reset countdown on `GlobalObserver.dailyAdsRemainingTime`, the
// backend's reset ("resetPlayderAdsProperty") when it runs out, the watch button and the reward of
// a lobby ad (`HandleAdsClose`). `DailyAdsManager::Build` lays out the lobby button and the manager.
// Depends on engine/Component.h, engine/Task.h and economy/DailyAdsPopUp.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/Task.h"

class DailyAdsPopUp;
class PopupController;

class DailyAdsManager : public engine::Component {
  public:
    static inline DailyAdsManager* instance = nullptr;
    static DailyAdsManager* getInstance() { return instance; }

    engine::GameObject* AdsButtonInLobby = nullptr;
    PopupController* popupController = nullptr;
    std::int32_t adsKillSwitch = 1;
    std::int64_t timeRemaining = 0;
    bool isDataResetDone = true;
    bool isRibbonShowed = false;

    // The hidden-until-started button "WatchAdsButton" under buttonParent, whose press watches an ad,
    // and the manager on an object of its own (its countdown runs while the button is hidden).
    static DailyAdsManager& Build(engine::GameObject& buttonParent);

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    engine::Task<void> ResetTimer();
    void HandleAdsClose();
    static std::string GetTimeFormated(std::int64_t ms);
    static std::string AddZeroIfLessThanTen(std::int64_t value);

    void PlayRewardeAd();
    void ShowInfo();
    void lobbyAdsButtonForStat();
    void PopUpadsButtonForStat();
    // The lobby button: its statistic, then an ad.
    void OnLobbyAdsButtonPressed();

  private:
    DailyAdsPopUp* Popup() const;
    static void StartLobbyMusic();
};
