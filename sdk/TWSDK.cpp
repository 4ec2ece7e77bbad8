// The SDK root's start-up, service accessors, main-thread queue, network handler and asset
// loading. See TWSDK.h.
#include "sdk/TWSDK.h"

#include <charconv>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/SystemInfo.h"
#include "platform/device/LaunchIntent.h"
#include "platform/device/ShareSheet.h"
#include "sdk/AdMgr.h"
#include "sdk/AssetBundleManager.h"
#include "sdk/AttributionManager.h"
#include "sdk/BackgroundStatsUploader.h"
#include "sdk/ConfigFile.h"
#include "sdk/CrossPromoManager.h"
#include "sdk/DownLoadMgr.h"
#include "sdk/HeartBeat.h"
#include "sdk/IAUpdates.h"
#include "sdk/LocalNotif.h"
#include "sdk/NetworkEvent.h"
#include "sdk/PaymentStore.h"
#include "sdk/Permission.h"
#include "sdk/PushNotif.h"
#include "sdk/StatsService.h"
#include "sdk/StoreList.h"
#include "sdk/TWException.h"
#include "sdk/StatsSink.h"
#include "sdk/TWIAPManager.h"
#include "sdk/TWLogger.h"
#include "sdk/TWNotificationUtils.h"
#include "sdk/TWObservable.h"
#include "sdk/TWRecorder.h"
#include "sdk/TWSDKDelegate.h"
#include "sdk/TWSDKGenericPopupController.h"
#include "sdk/TWSDKServices.h"
#include "sdk/TWServerConfigMgr.h"
#include "sdk/UserManager.h"
#include "sdk/Utility.h"

namespace TW {

namespace {

// The one root component; null until Init, and cleared only if its object is destroyed (an engine
// stop), so a reader never sees a freed component.
TWSDK* root = nullptr;

struct ActionQueue {
    std::mutex mutex;
    std::deque<TWSDK::Action> actions;
};
ActionQueue& Queue() {
    static ActionQueue queue;
    return queue;
}

struct Devices {
    std::mutex mutex;
    std::shared_ptr<platform::LaunchIntent> intent;
    std::shared_ptr<platform::ShareSheet> sheet;
};
Devices& TheDevices() {
    static Devices devices;
    return devices;
}

// A whole decimal integer, or the fallback.
std::int32_t SecondsOr(const std::string& text, std::int32_t fallback) {
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

// The shortest text that reads back as the value ("1" for 1.0, "1.25").
std::string NumberText(double value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

}  // namespace

// ---- The root object and start-up -----------------------------------------------------------

void TWSDK::Init(std::shared_ptr<ITWSDKBridge> gameBridge) {
    if (root) return;
    engine::GameObject& object = engine::GameObject::Create("TWSDK");
    TWSDK& sdk = object.AddComponent<TWSDK>();
    root = &sdk;
    sdk.gameBridge_ = std::move(gameBridge);
    // Kept across loads before the sequence runs: a sequence that fails part-way leaves the root in
    // place (a second Init returns at once), so its object must never go with the next scene.
    engine::GameObject::DontDestroyOnLoad(&object);
    sdk.initialize();
}

TWSDK& TWSDK::Instance() {
    if (!root) throw TWException("Please Initialize TWSDK");
    return *root;
}

bool TWSDK::IsInitialized() { return root != nullptr; }

void TWSDK::initialize() {
    if (engine::PlayerPrefs::GetInt("TW_First_Launch", 0) == 0) {
        AttributionManager::getInstance()->sendEvent(AttributionManager::kFirstLaunchEvent, {});
        engine::PlayerPrefs::SetInt("TW_First_Launch", 1);
    }
    Permission::RequestPermissionForApp();
    TWSDKDelegate::Init();
    Utility::AddDebugCrashLog("twsdk initialize");
    InitializeCrashReporting();
    HeartBeat::AddHeartbeatStats();
    NetworkEvent& watcher = NetworkEvent::Instance();
    StartCoroutine(watcher.InternetChangeObserver(&TWSDK::NetworkStateHandler));
    initializeAttribution();
    CrossPromoManager::GetInstance()->Init();
    Utility::AddDebugCrashLog("TWSDK Initialized");
    RegisterServerConfigs();
}

void TWSDK::InitializeCrashReporting() {
    TWLogger::InitCrashReporting(true);
    TWNotificationUtils::CheckNotification(false);
    PNInstance()->RegisterPushHandler();
}

void TWSDK::initializeAttribution() {
    try {
        ConfigFile& settings = ConfigFile::getInstance();
        std::string devKey = settings.Value("TW_Attribution", "devKey");
        std::string appID = settings.Value("TW_Attribution", "appID");
        // The attribution SDK's debug mode reports every event in clear to its console: a
        // deployment switches it on deliberately, never by default.
        bool debug = settings.Value("TW_Attribution", "debug", "0") == "1";
        AttributionManager::getInstance()->InitAttribution(devKey, appID, debug);
    } catch (const std::exception& error) {
        TWLogger::error("Base", error.what());
    }
}

void TWSDK::RegisterServerConfigs() {
    TWServerConfigMgr& configs = TWServerConfigMgr::getInstance();
    std::int32_t paymentVersion = 0;
    if (configs.keyExists("PaymentConfig")) {
        if (auto payment = configs.getConfig<PaymentStore>("PaymentConfig")) paymentVersion = payment->version;
    }
    configs.registerConfigForVersionUpdateCheck("PaymentConfig", paymentVersion);
    std::int32_t adVersion = 0;
    if (configs.keyExists("AdConfig")) {
        if (auto ad = configs.getConfig<AdStore>("AdConfig")) adVersion = ad->version;
    }
    configs.registerConfigForVersionUpdateCheck("AdConfig", adVersion);
}

// ---- Main-thread queue ----------------------------------------------------------------------

void TWSDK::EnqueueOnMainThread(Action action) {
    std::size_t waiting = 0;
    {
        ActionQueue& queue = Queue();
        std::lock_guard lock(queue.mutex);
        queue.actions.push_back(std::move(action));
        waiting = queue.actions.size();
    }
    if (waiting > kHighMessages) {
        StatsSink::Send(StatsRow{"debug", static_cast<std::int32_t>(waiting),
                                 "TWSDK.warn.EnqueueOnMainThread.HighMessages", "", "", "", "", false});
    }
}

std::size_t TWSDK::PendingMainThreadActions() {
    ActionQueue& queue = Queue();
    std::lock_guard lock(queue.mutex);
    return queue.actions.size();
}

void TWSDK::Update() {
    ActionQueue& queue = Queue();
    for (int ran = 0; ran < kActionsPerFrame;) {
        Action action;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.actions.empty()) return;
            action = std::move(queue.actions.front());
            queue.actions.pop_front();
        }
        ++ran;
        // Not guarded: a failing action ends this frame's pass (the engine logs it) and the rest
        // wait for the next frame.
        if (action) action();
        if (ran == kActionsPerFrame) {
            std::size_t remaining = PendingMainThreadActions();
            TWLogger::error("Base", "EnqueueOnMainThread: the main-thread queue overflowed, " +
                                        std::to_string(kActionsPerFrame) + " actions ran this frame and " +
                                        std::to_string(remaining) + " wait for the next one");
            StatsSink::Send(StatsRow{"debug", static_cast<std::int32_t>(remaining),
                                     "TWSDK.warn.EnqueueOnMainThread.Overflow", "", "", "", "", false});
        }
    }
}

// ---- Service accessors and starters ---------------------------------------------------------

std::shared_ptr<StatsService> TWSDK::InitTWStat(const std::string& deviceId, const std::string& playerId) {
    try {
        if (auto existing = StatsServiceSlot::Get()) return existing;
        ConfigFile& settings = ConfigFile::getInstance();
        StatsStart start;
        start.playerId = playerId;
        start.deviceId = deviceId;
        start.gameId = settings.Value("TWSDK", "game_id");
        const std::string uploadUrl = settings.Value("TW_Stats", "CurrentServerDetails");
        start.diskPeriodSeconds = SecondsOr(settings.Value("TW_Stats", "FlushToDisk", "15"), 15);
        start.uploadPeriodSeconds = SecondsOr(settings.Value("TW_Stats", "FlushStatsToServer", "60"), 60);
        auto stats = StatsServiceSlot::GetShared(start);
        if (!stats) throw TWException("no statistics service is registered");
        stats->SetClientVersion(NumberText(GetAppVersion()));
        stats->SetOsVersion(engine::SystemInfo::operatingSystem());
        stats->SetModel(engine::SystemInfo::deviceModel());
        stats->SetOs("gplay");
        BackgroundStatsUploader::initialize((engine::Application::persistentDataPath() / "statsDir").string(),
                                            uploadUrl);
        if (engine::PlayerPrefs::GetInt("firstOpen", 0) == 0) {
            stats->Open("newAppOpen", 1, 0, 0);
            engine::PlayerPrefs::SetInt("firstOpen", 1);
        }
        return stats;
    } catch (const std::exception& error) {
        TWLogger::fatal("Base", error.what());
        throw TWException("Error occured while configuring Stats \n", std::current_exception());
    }
}

std::shared_ptr<StatsService> TWSDK::StatsInstance() {
    try {
        return StatsServiceSlot::Get();
    } catch (const std::exception&) {
        throw TWException("Exception occured while fetching Stats controller instance: \n", std::current_exception());
    }
}

std::string TWSDK::GetSessionId() const {
    auto stats = StatsInstance();
    return stats ? stats->sessionId() : std::string();
}

bool TWSDK::InitIAPMgr(TWIAPManager::SuccessCallback onSuccess, TWIAPManager::FailureCallback onFailure,
                       std::shared_ptr<StoreList> storeList) {
    TWLogger::info("Base", "here in InitIAPMgr");
    if (!onSuccess || !onFailure) throw TWException("Mandatory callback functions not provided to InitIAPMgr");
    if (TWIAPManager::instance()) return true;
    try {
        if (!storeList) {
            auto payment = TWServerConfigMgr::getInstance().getConfig<PaymentStore>("PaymentConfig");
            if (!payment) throw TWException("PaymentConfig is null");
            std::vector<std::string> refused;
            storeList = StoreList::CreateFromJSON(payment->config.dump(), "gplay", &refused);
            for (const auto& id : refused) TWLogger::error("Base", "PaymentConfig: the pack " + id + " does not read");
        }
    } catch (const std::exception& error) {
        // The shop stays empty this run; the caller hears of it through the result.
        TWLogger::error("Base", std::string("InitIAPMgr: ") + error.what());
        return false;
    }
    auto packs = storeList->storelist.find("gplay");
    return TWIAPManager::InitializeTWIAPManager(packs == storeList->storelist.end() ? ConfigObj{} : packs->second,
                                                StatsInstance() ? StatsInstance()->sessionId() : std::string(),
                                                TWOSType::Android, TWPaymentMode::Gplay, true, std::move(onSuccess),
                                                std::move(onFailure));
}

TWIAPManager* TWSDK::IAPInstance() {
    try {
        return TWIAPManager::instance();
    } catch (const std::exception&) {
        throw TWException("Unable to initialize Payment", std::current_exception());
    }
}

FriendsService& TWSDK::GetFriendsMgr() {
    try {
        auto friends = TWSDKServices::Social().friends;
        if (!friends) throw std::logic_error("no friends service is registered");
        return friends();
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("Exception occured while configuring FriendsManager controller: ") +
                                 error.what());
    }
}

LeaderboardService* TWSDK::GetLBManager() {
    auto leaderboard = TWSDKServices::Social().leaderboard;
    return leaderboard ? leaderboard() : nullptr;
}

TWRecorder& TWSDK::RecorderInstance() {
    try {
        return TWRecorder::GetInstance();
    } catch (const std::exception&) {
        throw TWException("Exception occured while fetching recorderInstance: \n", std::current_exception());
    }
}

std::shared_ptr<PushNotif> TWSDK::PNInstance() {
    try {
        return PushNotif::GetInstance();
    } catch (const std::exception&) {
        throw TWException("Unable to initialize Push Notification", std::current_exception());
    }
}

std::shared_ptr<LocalNotif> TWSDK::LNInstance() {
    if (auto existing = LocalNotif::notifier()) return existing;
    if (!LocalNotif::InitializeTWNotification("TWSDK")) throw TWException("Unable to initialize Local Notification");
    return LocalNotif::notifier();
}

IAUpdates& TWSDK::IAUInstance() { return IAUpdates::Instance(); }

NetworkEvent& TWSDK::NetworkChangeInstance() { return NetworkEvent::Instance(); }

void TWSDK::InitWormHole(const std::string& endpoint, const std::string& playerId) {
    auto init = TWSDKServices::PeerChannel().init;
    if (!init) throw TWException("no peer channel service is registered");
    init(endpoint, ConfigFile::getInstance().Value("TWSDK", "game_id"), playerId);
}

void TWSDK::GetWormHole() {
    if (auto prepare = TWSDKServices::PeerChannel().prepare) prepare();
}

double TWSDK::GetAppVersion() {
    try {
        std::string text = ConfigFile::getInstance().Value("TWSDK", "AppVersion");
        double value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            throw std::invalid_argument("AppVersion is not a number: \"" + text + "\"");
        return value;
    } catch (const std::exception& error) {
        throw TWException(std::string("Exception occured in getting the app version: ") + error.what(),
                          std::current_exception());
    }
}

std::string TWSDK::GetClientVersion() const {
    try {
        return ConfigFile::getInstance().Value("TWSDK", "AppVersion", "");
    } catch (const std::exception&) {
        return "";
    }
}

AdMgr& TWSDK::AdMgrInstance() {
    static AdMgr instance;
    return instance;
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

template <>
std::shared_ptr<const engine::VideoClip> TWSDK::LoadAsset<engine::VideoClip>(std::string_view path) {
    Utility::AddDebugCrashLog("Assetbundle loadasset resourcepath: " + std::string(path));
    return AssetBundleManager::GetInstance().loadAsset<engine::VideoClip>(path);
}

void TWSDK::UnLoadAsset(std::string_view bundlePath) {
    AssetBundleManager::GetInstance().unloadAssetBundle(bundlePath);
}

// --- end of downloaded content ---

// ---- Network watcher ------------------------------------------------------------------------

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

// ---- Device connections ---------------------------------------------------------------------

void TWSDK::SetLaunchIntent(std::shared_ptr<platform::LaunchIntent> intent) {
    std::lock_guard lock(TheDevices().mutex);
    TheDevices().intent = std::move(intent);
}

std::shared_ptr<platform::LaunchIntent> TWSDK::LaunchIntentInstance() {
    std::lock_guard lock(TheDevices().mutex);
    if (!TheDevices().intent) TheDevices().intent = std::make_shared<platform::LocalLaunchIntent>();
    return TheDevices().intent;
}

void TWSDK::SetShareSheet(std::shared_ptr<platform::ShareSheet> sheet) {
    std::lock_guard lock(TheDevices().mutex);
    TheDevices().sheet = std::move(sheet);
}

std::shared_ptr<platform::ShareSheet> TWSDK::ShareSheetInstance() {
    std::lock_guard lock(TheDevices().mutex);
    if (!TheDevices().sheet) TheDevices().sheet = std::make_shared<platform::LocalShareSheet>();
    return TheDevices().sheet;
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

// ---- Reset ----------------------------------------------------------------------------------

void TWSDK::ResetState() {
    root = nullptr;
    lastNetworkState.store(false);
    platformSpecificNetworkState.store(engine::NetworkReachability::NotReachable);
    std::deque<Action> dropped;
    {
        std::lock_guard lock(Queue().mutex);
        dropped.swap(Queue().actions);
    }
    std::lock_guard lock(TheDevices().mutex);
    TheDevices().intent.reset();
    TheDevices().sheet.reset();
}

}  // namespace TW
