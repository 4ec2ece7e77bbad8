/*
 * Hands the layout to the shared `Lay` and the choice of rooms to the lobby's handler.
 */
#include "lobby/PopupClassicModes.h"

#include "lobby/lobbyScene.h"

PopupClassicModes& PopupClassicModes::Build(engine::GameObject* parent, lobbyScene* lobby) {
    return Lay<PopupClassicModes>("PopupClassicModes", "Classic", parent, lobby);
}

void PopupClassicModes::OpenRooms(lobbyScene& lobby) { lobby.OnPlayOnlineCarrom(); }
