#include "online/RoomShortage.h"

#include <string>

#include "frame/clog.h"
#include "lobby/PopupBase.h"
#include "lobby/PopupController.h"

void ShowCoinShortage(std::int64_t missing) {
    clog::log("Need " + std::to_string(missing) + " more Coins");
    auto* popups = PopupController::GetInstance();
    if (popups && popups->popupInsufficientCoinOrGem) popups->popupInsufficientCoinOrGem->ShowView();
}
