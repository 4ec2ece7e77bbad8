// The generic popup record of the current reply. See TWSDKGenericPopupController.h.
#include "sdk/TWSDKGenericPopupController.h"

#include "sdk/UserManager.h"

namespace TW {

TWSDKGenericPopupController& TWSDKGenericPopupController::GetInstance() {
    static TWSDKGenericPopupController instance;
    return instance;
}

std::shared_ptr<GenericPopupData> TWSDKGenericPopupController::GetGenericPopupData() const {
    auto reply = UserManager::SharedController()->GetPlayerLoadResponse();
    return reply ? reply->genericPopupData : nullptr;
}

}  // namespace TW
