// `LobbyBottomHUD`: the lobby navigation bar, one per lobby scene (static `instance`, null outside
// the lobby). The frame reads its `state`: above LOBBY_LEADERBOARD means one of the room views.
// The tabs between LOBBY and LOBBY_LEADERBOARD and the navigation itself come with the lobby; away
// from home the bar is an item of the back-key stack. Depends on engine/Component.h and
// lobby/IDeviceBackButtonInterface.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "lobby/IDeviceBackButtonInterface.h"

class LobbyBottomHUD : public engine::Component, public IDeviceBackButtonInterface {
  public:
    enum class CURRENT_STATE : std::int32_t {
        LOBBY = 0,
        LOBBY_LEADERBOARD = 6,
        ROOM = 7,
        ROOM_PROFILE = 8,
        ROOM_SETTING = 9,
    };

    static inline LobbyBottomHUD* instance = nullptr;
    CURRENT_STATE state = CURRENT_STATE::LOBBY;

    void Awake() override { instance = this; }
    void OnDestroy() override;

    void PushToStack() override;
    void PopFromStack() override;
    // The way back home comes with the navigation; until then the key only takes the bar off.
    void OnDeviceBackButtonPressed() override {}
    bool IsPopableOnDeviceBackBtn() override { return true; }
};
