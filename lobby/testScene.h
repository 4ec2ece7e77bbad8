// `testScene`: three buttons of a test scene that exercise the matchmaking popup: show it, name its
// two seats, play its pot reveal. Depends on online/PopupRoomJoin.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

class PopupRoomJoin;

class testScene : public engine::Component {
  public:
    // The scene's matchmaking popup; the popup registry's when unset.
    PopupRoomJoin* popupRoomJoin = nullptr;

    void Test1();
    void Test2();
    void Test3();

  private:
    PopupRoomJoin* Popup() const;
};
