// `PopupFreestyleModes`: the lobby's picker of the online freestyle match. Every size of table leads
// to the freestyle room view (mode "1"), through the lobby's own freestyle handler.
// `PopupFreestyleModes::Build` lays one out hidden.
// Depends on lobby/OnlineModesPicker.h.
//
// Thread safety: main thread only.
#pragma once

#include "lobby/OnlineModesPicker.h"

class PopupFreestyleModes : public OnlineModesPicker {
  public:
    // A hidden picker named "PopupFreestyleModes" under parent (the buttons of OnlineModesPicker).
    static PopupFreestyleModes& Build(engine::GameObject* parent, lobbyScene* lobby);

  protected:
    void OpenRooms(lobbyScene& lobby) override;
};
