// `LobbyMainHUD`: the lobby top bar (static `instance`, null outside the lobby): the user panel,
// the coin, gem and voice-pack counters, and the buttons that open the profile, settings, friends
// and equipment pages. It keeps two facts the navigation relies on: the page holder shown now
// (`activeView`) and whether the profile or settings page was opened from the room view
// (`isOpenedFomRoomScene`, so that their way back leads to the room view).
// Depends on engine/Component.h and engine/Event.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/Event.h"

namespace engine {
class GameObject;
}
class LobbyHUDCoinInfo;
class LobbyHUDGemInfo;
class LobbyHUDUserProfile;
class LobbyHUDVoicePackInfo;

class LobbyMainHUD : public engine::Component {
  public:
    static inline LobbyMainHUD* instance = nullptr;
    static LobbyMainHUD* getInstance() { return instance; }

    engine::GameObject* homeViewHolder = nullptr;
    LobbyHUDUserProfile* userProfile = nullptr;
    LobbyHUDCoinInfo* coinInfo = nullptr;
    LobbyHUDGemInfo* gemInfo = nullptr;
    LobbyHUDVoicePackInfo* voicePackInfo = nullptr;
    engine::GameObject* settingsBtn = nullptr;
    bool isOpenedFomRoomScene = false;
    // Story chapters listen for the profile button.
    engine::Event<> onProfileClick;
    // The page holder shown now; the home holder from the start.
    engine::GameObject* activeView = nullptr;

    // Lays out the bar under parent: user panel, counters and page buttons, wired to the
    // navigation. Counters are made before the bar, so that they show the previous totals before
    // the bar's first refresh walks them on.
    static LobbyMainHUD& Build(engine::GameObject* parent);

    void Awake() override { instance = this; }
    void Start() override;
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

    // Refreshes the counters and the user panel from the cached player.
    void UpdateView();
    void UpdateShopCoins(std::int64_t coinAMount);
    void UpdateShopGems(std::int64_t gemAmount);

    void OnUserProfileClicked();
    void OnSettingsClicked();
    void OnFriendsClicked();
    void OnEquipmentClicked();
};
