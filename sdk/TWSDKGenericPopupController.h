// Hands out the server's generic popup record of the current player reply. Made on first use.
// Depends on sdk/UserManager.h.
//
// Thread safety: any thread.
#pragma once

#include <memory>

#include "sdk/PlayerLoadResponse.h"

namespace TW {

class TWSDKGenericPopupController {
  public:
    static TWSDKGenericPopupController& GetInstance();

    // The genericPopupData of the user manager's current reply; null when there is no reply.
    std::shared_ptr<GenericPopupData> GetGenericPopupData() const;

  private:
    TWSDKGenericPopupController() = default;
};

}  // namespace TW
