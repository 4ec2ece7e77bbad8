// `PopupDailyRewards`: the daily free-reward popup that the lobby's free-reward button opens
// (reached as `PopupController.popupDailyRewards`). So far the popup itself; its reward, countdown
// and collect button come with the lobby popups. Depends on lobby/PopupBase.h.
//
// Thread safety: main thread only.
#pragma once

#include "lobby/PopupBase.h"

class PopupDailyRewards : public PopupBase {};
