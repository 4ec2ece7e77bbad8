// `PopupFriends`: the friends list popup. Depends on lobby/PopupBase.h.
//
// Thread safety: main thread only.
#pragma once

#include "lobby/PopupBase.h"

class PopupFriends : public PopupBase {
  public:
    // Loads started since the popup was made (the list itself is filled by the friends code).
    int loadsStarted = 0;

    // Starts loading the friends list in the background.
    void LoadFriends();
};
