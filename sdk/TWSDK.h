// The SDK root: for now only the pieces the SDK's lowest layers need of it: asset loading, and
// the network watcher's handler with the SDK's view of the network. The start-up sequence, the
// main-thread queue and the lifecycle hooks join this class later.
// Depends on engine/Component.h, engine/Application.h (reachability), engine/Resources.h.
//
// Thread safety: platformSpecificNetworkState and lastNetworkState are atomics and may be read from
// any thread; NetworkStateHandler runs on the main thread (the watcher's routine); LoadAsset may be
// called from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/Resources.h"

namespace TW {

class PlayerLoadResponse;
class UserManager;
struct GenericPopupData;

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

    // A text asset by resource path (packaged assets; downloaded bundles join later). Null when
    // absent.
    static std::shared_ptr<const engine::TextAsset> LoadAsset(std::string_view path);

    // The login and session manager. Its failure is rethrown as std::runtime_error "Exception
    // occured while configuring UserProfile controller: " followed by the cause.
    static std::shared_ptr<UserManager> GetUserMgr();
    // Stores the game's login callback in the user manager.
    static void RegisterLoginCallBack(std::function<void(std::shared_ptr<PlayerLoadResponse>)> callback);
    // The device id.
    static std::string GetDuid();
    // The current reply's generic popup record; null when there is no reply.
    static std::shared_ptr<GenericPopupData> GetGenericPopupData();

    // A fresh process's values (tests).
    static void ResetState();
};

}  // namespace TW
