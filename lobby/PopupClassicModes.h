// `PopupClassicModes`: the lobby's picker of the online classic match. Every size of table leads to
// the room view of classic one against one (mode "2"), through the lobby's own classic handler.
// `PopupClassicModes::Build` lays one out hidden.
// Depends on lobby/OnlineModesPicker.h.
//
// Thread safety: main thread only.
#pragma once

#include "lobby/OnlineModesPicker.h"

class PopupClassicModes : public OnlineModesPicker {
  public:
    // A hidden picker named "PopupClassicModes" under parent (the buttons of OnlineModesPicker).
    static PopupClassicModes& Build(engine::GameObject* parent, lobbyScene* lobby);

  protected:
    void OpenRooms(lobbyScene& lobby) override;
};
