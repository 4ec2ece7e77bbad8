// The SDK root's network handler and asset loading. See TWSDK.h.
#include "sdk/TWSDK.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "sdk/TWLogger.h"
#include "sdk/TWObservable.h"
#include "sdk/TWSDKGenericPopupController.h"
#include "sdk/UserManager.h"
#include "sdk/Utility.h"
#include "services/StatsController.h"

namespace TW {

void TWSDK::NetworkStateHandler(bool changed) {
    try {
        if (changed == lastNetworkState.load()) return;
        engine::NetworkReachability current = engine::Application::internetReachability();
        Utility::AddDebugCrashLog(std::string(engine::NetworkReachabilityName(current)));
        lastNetworkState.store(changed);
        platformSpecificNetworkState.store(current);
        TWObservable::Instance().ExecuteListener(lastNetworkState.load(), TWObservableType::NetworkChange);
        if (auto stats = StatsController::GetInstance()) {
            stats->Count("debug", 1, "network", std::string(engine::NetworkReachabilityName(current)), "", "", "",
                         false);
        }
    } catch (const std::exception& error) {
        TWLogger::error("Base", std::string("Error found while trying to check network State ") + error.what());
    }
}

std::shared_ptr<const engine::TextAsset> TWSDK::LoadAsset(std::string_view path) {
    Utility::AddDebugCrashLog("Assetbundle loadasset resourcepath: " + std::string(path));
    return engine::Resources::LoadTextAsset(path);
}

std::shared_ptr<UserManager> TWSDK::GetUserMgr() {
    try {
        return UserManager::SharedController();
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("Exception occured while configuring UserProfile controller: ") +
                                 error.what());
    }
}

void TWSDK::RegisterLoginCallBack(std::function<void(std::shared_ptr<PlayerLoadResponse>)> callback) {
    GetUserMgr()->RegisterLoginCallBack(std::move(callback));
}

std::string TWSDK::GetDuid() { return UserManager::GenerateDuid(); }

std::shared_ptr<GenericPopupData> TWSDK::GetGenericPopupData() {
    return TWSDKGenericPopupController::GetInstance().GetGenericPopupData();
}

void TWSDK::ResetState() {
    lastNetworkState.store(false);
    platformSpecificNetworkState.store(engine::NetworkReachability::NotReachable);
}

}  // namespace TW
