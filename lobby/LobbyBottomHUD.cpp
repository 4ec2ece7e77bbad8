#include "lobby/LobbyBottomHUD.h"

#include "lobby/PopupController.h"

void LobbyBottomHUD::OnDestroy() {
    if (auto* popups = PopupController::GetInstance()) popups->Forget(this);
    if (instance == this) instance = nullptr;
}

void LobbyBottomHUD::PushToStack() {
    if (auto* popups = PopupController::GetInstance()) popups->Push(this);
}

void LobbyBottomHUD::PopFromStack() {
    if (auto* popups = PopupController::GetInstance()) popups->Pop(this);
}
