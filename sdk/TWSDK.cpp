// The SDK root's network handler and asset loading. See TWSDK.h.
#include "sdk/TWSDK.h"

#include <exception>
#include <string>

#include "sdk/AssetBundleManager.h"
#include "sdk/ConfigFile.h"
#include "sdk/DownLoadMgr.h"
#include "sdk/StatsSink.h"
#include "sdk/TWException.h"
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

// --- Downloaded content ---

DownLoadMgr* TWSDK::InitTWDLC(std::function<void(EventCode)> callback) {
    try {
        DownLoadMgr* manager = DownLoadMgr::GetInstance();
        if (!manager) {
            auto& settings = ConfigFile::getInstance();
            const std::string gameId = settings.Value("TWSDK", "game_id");
            const std::string manifestUrl = settings.Value("TW_Downloader", "CurrentManifestURL");
            if (gameId.empty() || manifestUrl.empty()) {
                TWLogger::fatal("Base", "Downloader Parameters are not initialized");
                throw TWException("Downloader Parameters are not initialized");
            }
            AssetBundleManager::GetInstance().updateLiveAssetBundles();
            manager = &DownLoadMgr::GetSharedController(gameId, manifestUrl);
        }
        if (callback) manager->eventMgr.RegisterCB(std::move(callback));
        return manager;
    } catch (const std::exception& error) {
        TWLogger::fatal("Base", TWException::FullText(error));
        throw TWException("Error occured while configuring Downloader \n", std::current_exception());
    }
}

DownLoadMgr& TWSDK::DLCInstance() {
    if (DownLoadMgr* manager = DownLoadMgr::GetInstance()) return *manager;
    TWLogger::fatal("Base", "Downloader Parameters are not initialized");
    throw TWException("Exception occured while fetching Downloader controller instance: \n",
                      std::make_exception_ptr(TWException("Downloader Parameters are not initialized")));
}

template <>
std::shared_ptr<const engine::TextAsset> TWSDK::LoadAsset<engine::TextAsset>(std::string_view path) {
    Utility::AddDebugCrashLog("Assetbundle loadasset resourcepath: " + std::string(path));
    return AssetBundleManager::GetInstance().loadAsset<engine::TextAsset>(path);
}

template <>
std::shared_ptr<const engine::Sprite> TWSDK::LoadAsset<engine::Sprite>(std::string_view path) {
    Utility::AddDebugCrashLog("Assetbundle loadasset resourcepath: " + std::string(path));
    return AssetBundleManager::GetInstance().loadAsset<engine::Sprite>(path);
}

void TWSDK::UnLoadAsset(std::string_view bundlePath) {
    AssetBundleManager::GetInstance().unloadAssetBundle(bundlePath);
}

// --- end of downloaded content ---

void TWSDK::ResetState() {
    lastNetworkState.store(false);
    platformSpecificNetworkState.store(engine::NetworkReachability::NotReachable);
}

}  // namespace TW
