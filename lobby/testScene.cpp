/*
 * Drives the matchmaking popup from three test handlers. Each asks Popup(), which prefers the
 * scene's own field and falls back to the registry; with neither set, the handlers do nothing.
 */
#include "lobby/testScene.h"

#include "lobby/PopupController.h"
#include "online/PopupRoomJoin.h"

PopupRoomJoin* testScene::Popup() const {
    if (popupRoomJoin) return popupRoomJoin;
    auto* popups = PopupController::instance;
    return popups ? popups->popupRoomJoin : nullptr;
}

void testScene::Test1() {
    if (auto* popup = Popup()) popup->ShowView();
}

void testScene::Test2() {
    if (auto* popup = Popup()) {
        popup->SetPlayerLeftName("Player1", std::nullopt);
        popup->SetPlayerRightName("Player2", std::nullopt);
    }
}

void testScene::Test3() {
    if (auto* popup = Popup()) popup->PlayRevealBetAmount();
}
