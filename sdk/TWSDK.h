// The SDK root: for now only the pieces the SDK's lowest layers need of it: asset loading
// (downloaded bundles first), the downloaded-content manager, and the network watcher's handler
// with the SDK's view of the network. The start-up sequence, the main-thread queue and the
// lifecycle hooks join this class later.
// Depends on engine/Component.h, engine/Application.h (reachability), engine/Resources.h,
// sdk/EventMgr.h and sdk/DownLoadMgr.h.
//
// Thread safety: platformSpecificNetworkState and lastNetworkState are atomics and may be read from
// any thread; NetworkStateHandler runs on the main thread (the watcher's routine); LoadAsset may be
// called from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/Resources.h"
#include "engine/Sprite.h"
#include "sdk/Event.h"

namespace TW {

class DownLoadMgr;

class TWSDK : public engine::Component {
  public:
    // The last flag the network handler acted on; false at start.
    static inline std::atomic<bool> lastNetworkState{false};
    // The reachability seen at the handler's last run; not reachable at start. Every reader takes
    // NotReachable (0) as offline.
    static inline std::atomic<engine::NetworkReachability> platformSpecificNetworkState{
        engine::NetworkReachability::NotReachable};

    // The network watcher's handler. The flag means "reachability changed since the previous
    // sample", not "online": each change is seen twice (true at the change, false at the next quiet
    // sample), and each time the current reachability is stored, NetworkChange is raised with the
    // flag and a "network" statistics row is written.
    static void NetworkStateHandler(bool changed);

    // --- Downloaded content ---
    // Makes the downloaded-content manager once: reads "TWSDK"/"game_id" and
    // "TW_Downloader"/"CurrentManifestURL" (either empty: fatal log and failure "Downloader
    // Parameters are not initialized"), moves what the previous run unpacked into live, then
    // makes the manager (which starts unpacking what is still packed). A given callback becomes
    // the event manager's callback. Any failure is logged at fatal level and thrown as
    // TW::TWException "Error occured while configuring Downloader \n" with the cause. Never null.
    static DownLoadMgr* InitTWDLC(std::function<void(EventCode)> callback = nullptr);
    // The manager; without one, a fatal log "Downloader Parameters are not initialized" and
    // TW::TWException "Exception occured while fetching Downloader controller instance: \n".
    static DownLoadMgr& DLCInstance();
    // An asset by resource path, engine::TextAsset (the default) or engine::Sprite: a downloaded
    // bundle's copy first, else the packaged one (see AssetBundleManager.h). Null when absent.
    template <class T = engine::TextAsset>
    static std::shared_ptr<const T> LoadAsset(std::string_view path);
    // Closes a downloaded bundle that LoadAsset opened; assets taken from it stay usable.
    static void UnLoadAsset(std::string_view bundlePath);
    // --- end of downloaded content ---

    // A fresh process's values (tests).
    static void ResetState();
};

template <>
std::shared_ptr<const engine::TextAsset> TWSDK::LoadAsset<engine::TextAsset>(std::string_view path);
template <>
std::shared_ptr<const engine::Sprite> TWSDK::LoadAsset<engine::Sprite>(std::string_view path);

}  // namespace TW
