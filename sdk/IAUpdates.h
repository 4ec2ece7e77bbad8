// The in-app update bridge: asks the store's in-app update service for a flexible or an immediate
// update. There is no such service on this platform: the stand-in logs and records the request.
// The service answers through the SDK root's UpdateStart/UpdateStatus/IAUListenerCallback.
// Depends on sdk/TWLogger.h.
//
// Thread safety: main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TW {

enum class InAppUpdateType : std::int32_t { FLEXIBLE = 0, IMMEDIATE = 1 };

// "FLEXIBLE", "IMMEDIATE".
std::string InAppUpdateTypeName(InAppUpdateType type);

class IAUpdates {
  public:
    // Made on first use.
    static IAUpdates& Instance();
    // Info log "IAU mode: <name>" (module "InAppUpdate"), then the service's "CheckForInAppUpdate"
    // with the mode's name; failures are logged, never thrown.
    void CheckAppUpdate(InAppUpdateType mode);
    // The modes asked for (tests).
    const std::vector<std::string>& requests() const { return requests_; }
    static void Reset();

  private:
    std::vector<std::string> requests_;
};

}  // namespace TW
