// The app's runtime permissions as the SDK asks for them: the list in setting
// "TW_Permission"/"PermissionList", and the device's phone number. There is no permission plugin
// for these on this platform: the stand-in records the requests and has no phone number.
// Depends on sdk/ConfigFile.h and sdk/TWLogger.h.
//
// Thread safety: main thread.
#pragma once

#include <string>
#include <vector>

namespace TW {

class Permission {
  public:
    // Asks for the permission list when it is not empty; failures are logged, never thrown.
    static void RequestPermissionForApp();
    // The phone number, read once and kept; without the user's permission the empty text and the
    // error "Permission not granted by user to read phone number" (module "AndroidPermission").
    static std::string GetUserPhoneNumber();

    // The permission lists asked for so far (tests).
    static std::vector<std::string> requests();
    static void Reset();
};

}  // namespace TW
