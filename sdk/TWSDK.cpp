// The SDK root's network handler and asset loading. See TWSDK.h.
#include "sdk/TWSDK.h"

#include <exception>
#include <string>

#include "sdk/StatsSink.h"
#include "sdk/TWLogger.h"
#include "sdk/TWObservable.h"
#include "sdk/Utility.h"

namespace TW {

void TWSDK::NetworkStateHandler(bool changed) {
    try {
        if (changed == lastNetworkState.load()) return;
        engine::NetworkReachability current = engine::Application::internetReachability();
        Utility::AddDebugCrashLog(std::string(engine::NetworkReachabilityName(current)));
        lastNetworkState.store(changed);
        platformSpecificNetworkState.store(current);
        TWObservable::Instance().ExecuteListener(lastNetworkState.load(), TWObservableType::NetworkChange);
        StatsSink::Send(
            StatsRow{"debug", 1, "network", std::string(engine::NetworkReachabilityName(current)), "", "", "", false});
    } catch (const std::exception& error) {
        TWLogger::error("Base", std::string("Error found while trying to check network State ") + error.what());
    }
}

std::shared_ptr<const engine::TextAsset> TWSDK::LoadAsset(std::string_view path) {
    Utility::AddDebugCrashLog("Assetbundle loadasset resourcepath: " + std::string(path));
    return engine::Resources::LoadTextAsset(path);
}

void TWSDK::ResetState() {
    lastNetworkState.store(false);
    platformSpecificNetworkState.store(engine::NetworkReachability::NotReachable);
}

}  // namespace TW
