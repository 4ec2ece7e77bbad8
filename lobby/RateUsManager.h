// `RateUsManager`: the store-rating popup (reached as `PopupController.rateUsManager`). So far its
// showing, which the lobby's rating rule asks for; the rating steps come with the feedback popups.
// Depends on lobby/PopupBase.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "lobby/PopupBase.h"

class RateUsManager : public PopupBase {
  public:
    // How often it was asked to show in this run.
    std::int32_t shownCount = 0;

    void ShowPopUp() {
        ++shownCount;
        ShowView();
    }
};
