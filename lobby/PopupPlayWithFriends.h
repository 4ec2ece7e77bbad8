// `PopupPlayWithFriends`: the private-table popup. So far the join by a known room code that deep
// links and the in-game join dialog use: the code goes into the popup's field and the join selects
// the private match and loads the game scene. Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/Component.h"

class PopupPlayWithFriends : public engine::Component {
  public:
    // The room code typed or handed in.
    std::string roomCodeField;

    // An empty code only writes the error "Room code Null!!"; otherwise the code goes into the field,
    // the pending deep-link code is cleared and the join runs.
    void ShowJoinPvtBoard(const std::string& roomCode, bool forceReloadGameScene);
    // Selects the private match of the field's code and loads the game scene (again when forced).
    void OnJoinGame(bool forceReloadGameScene);
};
