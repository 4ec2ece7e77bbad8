// The permission requests. See Permission.h.
#include "sdk/Permission.h"

#include <optional>

#include "sdk/ConfigFile.h"
#include "sdk/TWLogger.h"

namespace TW {

namespace {
std::vector<std::string> asked;
std::optional<std::string> phoneNumber;
}  // namespace

void Permission::RequestPermissionForApp() {
    try {
        std::string list = ConfigFile::getInstance().Value("TW_Permission", "PermissionList", "");
        if (list.empty()) return;
        asked.push_back(list);
    } catch (const std::exception& error) {
        TWLogger::error("AndroidPermission", std::string("Permission request failed ") + error.what());
    }
}

std::string Permission::GetUserPhoneNumber() {
    if (!phoneNumber) {
        // No plugin to read it with: the same as a refused permission.
        TWLogger::error("AndroidPermission", "Permission not granted by user to read phone number");
        phoneNumber = "";
    }
    return *phoneNumber;
}

std::vector<std::string> Permission::requests() { return asked; }

void Permission::Reset() {
    asked.clear();
    phoneNumber.reset();
}

}  // namespace TW
