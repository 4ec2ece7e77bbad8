// The SDK root: one scene component on the persistent object "TWSDK" (the name the device plugins
// address their callbacks to), made by TWSDK::Init before anything else of the SDK is used. It runs
// the SDK start-up sequence, drains the queue of actions other threads hand to the main thread,
// reacts to pause, focus and quit, receives the plugins' callbacks as engine messages, and offers
// the accessors and starters of the SDK services, asset loading, deep-link routing and the share
// helpers. Services of the folders above the SDK core (statistics, peer channel, social) are
// reached through the slots they register (sdk/StatsService.h, sdk/TWSDKServices.h).
// The start-up, accessors and queue are in TWSDK.cpp, the hooks and plugin callbacks in
// TWSDKLifecycle.cpp, deep links and sharing in TWSDKLinks.cpp.
// Depends on engine/Component.h, engine/Application.h, engine/Resources.h, engine/Sprite.h,
// platform/device (launch intent, share sheet), sdk/Event.h and sdk/DownLoadMgr.h (downloaded
// content) and the SDK's own services.
//
// Thread safety: EnqueueOnMainThread, the network state atomics, LoadAsset and the parsers may be
// used from any thread; everything else runs on the main thread. setAppLaunchURI may be called on
// the attribution service's thread (the URI handler guards its state).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/Resources.h"
#include "engine/Sprite.h"
#include "platform/json/JsonRecord.h"
#include "sdk/Event.h"
#include "sdk/TWIAPManager.h"

namespace platform {
class LaunchIntent;
class ShareSheet;
}  // namespace platform

namespace TW {

class AdMgr;
class DownLoadMgr;
class FriendsService;
struct GenericPopupData;
class PlayerLoadResponse;
class UserManager;
class IAUpdates;
class LeaderboardService;
class LocalNotif;
class NetworkEvent;
class PushNotif;
class StatsService;
class TWRecorder;
struct StoreList;

// What the SDK needs of the game: its match counts (the login's retention events read them).
class ITWSDKBridge {
  public:
    virtual ~ITWSDKBridge() = default;
    virtual std::int32_t GetGamesPlayed() const = 0;
    virtual std::int32_t GetGamesWon() const = 0;
};

class TWSDK : public engine::Component {
  public:
    using Action = std::function<void()>;
    using QueryMap = std::map<std::string, std::string>;
    using URICallback = std::function<void(const QueryMap&)>;

    // ---- The root object and start-up -------------------------------------------------------

    // Once per process: makes the persistent object "TWSDK" with the component, keeps the bridge
    // and runs the start-up sequence. A second call changes nothing, not even the bridge. A failure
    // of the sequence stops it there and propagates (the attribution step only logs).
    static void Init(std::shared_ptr<ITWSDKBridge> gameBridge);
    // Throws TWException "Please Initialize TWSDK" before Init.
    static TWSDK& Instance();
    static bool IsInitialized();
    ITWSDKBridge* gameBridge() const { return gameBridge_.get(); }

    // ---- Main-thread queue -------------------------------------------------------------------

    // Actions run per frame at most.
    static constexpr int kActionsPerFrame = 101;
    // Above this many waiting actions every enqueue writes the high-messages row.
    static constexpr std::size_t kHighMessages = 60;
    // From any thread: queues the action for the main thread's next drain (the root's Update).
    // Actions queued before Init run once the root exists.
    static void EnqueueOnMainThread(Action action);
    static std::size_t PendingMainThreadActions();

    // ---- Service accessors and starters ------------------------------------------------------

    // Starts statistics once: settings, the controller with its columns, the background
    // uploader, and the "newAppOpen" record on the very first start. Throws TWException
    // "Error occured while configuring Stats \n" with the cause.
    static std::shared_ptr<StatsService> InitTWStat(const std::string& deviceId, const std::string& playerId);
    // The statistics controller or null.
    static std::shared_ptr<StatsService> StatsInstance();
    std::string GetSessionId() const;
    // Starts the purchase service once with the "gplay" packs of storeList, or when it is null of
    // the cached "PaymentConfig" document; false when that is missing or unreadable. A missing
    // callback throws TWException "Mandatory callback functions not provided to InitIAPMgr".
    static bool InitIAPMgr(TWIAPManager::SuccessCallback onSuccess, TWIAPManager::FailureCallback onFailure,
                           std::shared_ptr<StoreList> storeList);
    static TWIAPManager* IAPInstance();
    static FriendsService& GetFriendsMgr();
    static LeaderboardService* GetLBManager();
    static TWRecorder& RecorderInstance();
    static std::shared_ptr<PushNotif> PNInstance();
    static std::shared_ptr<LocalNotif> LNInstance();
    static IAUpdates& IAUInstance();
    static NetworkEvent& NetworkChangeInstance();
    // The peer channel for the endpoint ("host:port") with setting "TWSDK"/"game_id".
    void InitWormHole(const std::string& endpoint, const std::string& playerId);
    void GetWormHole();
    // Setting "TWSDK"/"AppVersion" as a number. Throws TWException
    // "Exception occured in getting the app version: " with the cause.
    static double GetAppVersion();
    // Setting "TWSDK"/"AppVersion" as text; empty when absent.
    std::string GetClientVersion() const;
    static AdMgr& AdMgrInstance();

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
    // An asset by resource path, engine::TextAsset (the default), engine::Sprite or engine::VideoClip: a downloaded
    // bundle's copy first, else the packaged one (see AssetBundleManager.h). Null when absent.
    template <class T = engine::TextAsset>
    static std::shared_ptr<const T> LoadAsset(std::string_view path);
    // Closes a downloaded bundle that LoadAsset opened; assets taken from it stay usable.
    static void UnLoadAsset(std::string_view bundlePath);
    // --- end of downloaded content ---

    // ---- Network watcher ---------------------------------------------------------------------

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

    // ---- Lifecycle and device plugin callbacks (TWSDKLifecycle.cpp) --------------------------

    // Runs the statistics controller's on-destroy action, then hands the pending statistics to the
    // device's background uploader. Throws TWException "Error occured while sending background
    // Stats \n" with the cause.
    static void HandleAppkillAndBackgroundEvents();
    // The in-app update plugin's callbacks (engine messages "UpdateStart", "UpdateStatus",
    // "IAUListenerCallback") and the notification plugin's ("OnPushNotification",
    // "OnLocalNotification", "OnFGMsgReceive"). Malformed texts are logged and dropped.
    void UpdateStart(const std::string& mode);
    void UpdateStatus(const std::string& message);
    void IAUListenerCallback(const std::string& value);
    void OnPushNotification(const std::string& userInfo);
    void OnLocalNotification(const std::string& userInfo);
    void OnFGMsgReceive(const std::string& text);

    // ---- Deep links (TWSDKLinks.cpp) ---------------------------------------------------------

    static void RegisterURIHandler(const std::string& route, URICallback callback);
    static void TriggerURIHandlers();
    // The attribution service's parameters: maps of at most one entry are ignored; null values
    // become "", other non-text values their JSON text.
    static void setAppLaunchURI(const platform::json::Json& parameters);
    // A link's query (between the first "?" and the next); a repeated key drops the link (logged).
    static void setAppLaunchURI(const std::string& link);
    // "key=value" pairs joined by "&"; null for an empty text or a repeated key. Pieces that are not
    // one pair are logged and skipped.
    static std::optional<QueryMap> ParseURIString(std::string_view text);

    // ---- Share and contact helpers (TWSDKLinks.cpp) ------------------------------------------

    static void NativeShareText(const std::string& subject, const std::string& message);
    static void whatsappShareText(const std::string& subject, const std::string& message);
    static void fbShareText(const std::string& subject, const std::string& message);
    static bool TargetExists(const std::string& packageId);
    // The click-to-chat link: setting "TW_Share"/"WhatsappChatBaseURL" + "TW_Brem"/"CountryCode" +
    // "TW_Brem"/"MobileNo" + "?text=" + the escaped text.
    static void OpenWhatsappChatWithContact(const std::string& text);
    static void OpenGmailWithContact(const std::string& address, const std::string& subject, const std::string& body);
    // UTF-8 percent-encoding with blanks as "%20" and "+" as "%2B".
    static std::string cleanUrlString(std::string_view text);
    static void sendFBAppRequest(const std::string& title, const std::string& message);

    // ---- Device connections ------------------------------------------------------------------

    // The launch intent and share sheet the SDK uses (local stand-ins until the app sets others).
    static void SetLaunchIntent(std::shared_ptr<platform::LaunchIntent> intent);
    static std::shared_ptr<platform::LaunchIntent> LaunchIntentInstance();
    static void SetShareSheet(std::shared_ptr<platform::ShareSheet> sheet);
    static std::shared_ptr<platform::ShareSheet> ShareSheetInstance();

    // ---- Engine hooks ------------------------------------------------------------------------

    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    // ---- Login (the user manager) ------------------------------------------------------------

    // The login and session manager. Its failure is rethrown as std::runtime_error "Exception
    // occured while configuring UserProfile controller: " followed by the cause.
    static std::shared_ptr<UserManager> GetUserMgr();
    // Stores the game's login callback in the user manager.
    static void RegisterLoginCallBack(std::function<void(std::shared_ptr<PlayerLoadResponse>)> callback);
    // The device id.
    static std::string GetDuid();
    // The current reply's generic popup record; null when there is no reply.
    static std::shared_ptr<GenericPopupData> GetGenericPopupData();

    // A fresh process's values (tests): no root, an empty queue, the network state at start.
    static void ResetState();

  private:
    void initialize();
    void InitializeCrashReporting();
    static void initializeAttribution();
    static void RegisterServerConfigs();
    void OnNotification(const std::string& userInfo, bool push);

    std::shared_ptr<ITWSDKBridge> gameBridge_;
};

template <>
std::shared_ptr<const engine::TextAsset> TWSDK::LoadAsset<engine::TextAsset>(std::string_view path);
template <>
std::shared_ptr<const engine::Sprite> TWSDK::LoadAsset<engine::Sprite>(std::string_view path);
template <>
std::shared_ptr<const engine::VideoClip> TWSDK::LoadAsset<engine::VideoClip>(std::string_view path);

}  // namespace TW
