/*
 * Gives the shared online picker its freestyle object name and title, and routes OpenRooms to the
 * lobby's handler.
 */
#include "lobby/PopupFreestyleModes.h"

#include "lobby/lobbyScene.h"

PopupFreestyleModes& PopupFreestyleModes::Build(engine::GameObject* parent, lobbyScene* lobby) {
    return Lay<PopupFreestyleModes>("PopupFreestyleModes", "Freestyle", parent, lobby);
}

void PopupFreestyleModes::OpenRooms(lobbyScene& lobby) { lobby.OnPlayOnlineFreestyleCarrom(); }
