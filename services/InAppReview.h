// `TW::InAppReview`: the store's in-app review, asked for when a player rates the game highly.
// `ShowTheReview` requests a review session and launches it; a failure is logged with the store's
// error code. The device's review flow is the local stand-in unless one is set.
// Depends on platform/device/InAppReview.h.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "platform/device/InAppReview.h"

namespace TW {

class InAppReview {
  public:
    static void ShowTheReview();

    static std::shared_ptr<platform::InAppReviewFlow> Flow();
    static void SetFlow(std::shared_ptr<platform::InAppReviewFlow> flow);

  private:
    static inline std::shared_ptr<platform::InAppReviewFlow> flow_;
};

}  // namespace TW
