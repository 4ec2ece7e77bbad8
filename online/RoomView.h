// `RoomView`: the lobby's room list of a mode (static `instance`, null outside the lobby), with the
// statics that the game scene and the seat panel read. So far the page's holder, its refresh and the
// short touch block when the page opens; the rooms and their cards come with room selection.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/Component.h"

namespace engine {
class GameObject;
}
class UItouchBlocker;

class RoomView : public engine::Component {
  public:
    // The room type id given to the game scene for an automatic Lucky Shot.
    static inline const std::string DEFAULT_ROOMID = "0";
    // The game was started from the friends tab.
    static inline bool gameFromFriendsTab = false;
    static inline RoomView* instance = nullptr;

    // The page shown while the navigation is in the room view.
    engine::GameObject* viewHolder = nullptr;
    // Swallows the taps of the first moments after opening; may be absent.
    UItouchBlocker* uiTouchBlocker = nullptr;

    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

    // Refreshes the page; fromLobby: the navigation opened it.
    void UpdateView(bool fromLobby);
    void DisableTouchInputsFor(float seconds);
};
