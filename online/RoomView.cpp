#include "online/RoomView.h"

#include "engine/GameObject.h"
#include "lobby/UItouchBlocker.h"

void RoomView::UpdateView(bool fromLobby) { (void)fromLobby; }

void RoomView::DisableTouchInputsFor(float seconds) {
    if (uiTouchBlocker) uiTouchBlocker->BlockTouchFor(seconds);
}
