// The permission requests. See Permission.h.
#include "sdk/Permission.h"

#include <memory>
#include <optional>

#include "platform/Singleton.h"
#include "sdk/ConfigFile.h"
#include "sdk/TWLogger.h"

namespace TW {

namespace {
struct State {
    std::vector<std::string> asked;
    std::optional<std::string> phoneNumber;
};
State& TheState() {
    static platform::Singleton<State> state("TW::Permission");
    return state.get([] { return std::make_shared<State>(); });
}
}  // namespace

void Permission::RequestPermissionForApp() {
    try {
        std::string list = ConfigFile::getInstance().Value("TW_Permission", "PermissionList", "");
        if (list.empty()) return;
        TheState().asked.push_back(list);
    } catch (const std::exception& error) {
        TWLogger::error("AndroidPermission", std::string("Permission request failed ") + error.what());
    }
}

std::string Permission::GetUserPhoneNumber() {
    State& state = TheState();
    if (!state.phoneNumber) {
        // No plugin to read it with: the same as a refused permission.
        TWLogger::error("AndroidPermission", "Permission not granted by user to read phone number");
        state.phoneNumber = "";
    }
    return *state.phoneNumber;
}

std::vector<std::string> Permission::requests() { return TheState().asked; }

void Permission::Reset() { TheState() = State{}; }

}  // namespace TW
