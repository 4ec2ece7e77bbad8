/*
 * Finds the insufficient-coins popup through the lobby's popup controller and hands it the missing
 * amount; without a controller or such a popup, only the log line remains.
 */
#include "online/RoomShortage.h"

#include <string>

#include "economy/PopupInsufficientCoinOrGem.h"
#include "frame/clog.h"
#include "lobby/PopupController.h"

void ShowCoinShortage(std::int64_t missing) {
    clog::log("Need " + std::to_string(missing) + " more Coins");
    auto* popups = PopupController::GetInstance();
    auto* popup = popups ? dynamic_cast<PopupInsufficientCoinOrGem*>(popups->popupInsufficientCoinOrGem) : nullptr;
    if (popup) popup->SetInsufficientProperties("coins", missing);
}
