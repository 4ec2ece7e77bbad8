// The login flows, the login cache, logout and the game-method and friend calls. See UserManager.h.
#include "sdk/UserManager.h"

#include <charconv>
#include <map>
#include <exception>
#include <utility>

#include "engine/MainThread.h"
#include "engine/PlayerPrefs.h"
#include "engine/SystemInfo.h"
#include "engine/Time.h"
#include "platform/Singleton.h"
#include "platform/device/CrashReporter.h"
#include "sdk/ApiError.h"
#include "sdk/AttributionManager.h"
#include "sdk/BremApiCalls.h"
#include "sdk/BremSerializationUtil.h"
#include "sdk/DiskCacheHandler.h"
#include "sdk/ErrorResponse.h"
#include "sdk/FBLogin.h"
#include "sdk/IAUpdates.h"
#include "sdk/LoginResponse.h"
#include "sdk/MethodCallResponse.h"
#include "sdk/Permission.h"
#include "sdk/StatsService.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"
#include "sdk/TWSDK.h"
#include "sdk/TWSDKPlayer.h"
#include "sdk/TWSDKServices.h"
#include "sdk/TWSecurity.h"
#include "sdk/TWServerConfigMgr.h"
#include "sdk/Utility.h"

namespace TW {

namespace {

using platform::json::Json;

constexpr const char* kModule = "UserManager";
constexpr std::int64_t kDayMs = 86400000;

platform::Singleton<UserManager>& Holder();

std::mutex& SharedValuesMutex() {
    static std::mutex mutex;
    return mutex;
}
std::optional<std::string>& DuidSlot() {
    static std::optional<std::string> duid;
    return duid;
}
std::string& PnTokenSlot() {
    static std::string token;
    return token;
}

platform::Singleton<UserManager>& Holder() {
    // The device id and the push token are process-wide values of the manager: a reset forgets them.
    static platform::Singleton<UserManager> holder("TW::UserManager", [] {
        std::lock_guard lock(SharedValuesMutex());
        DuidSlot().reset();
        PnTokenSlot().clear();
    });
    return holder;
}

void Report(const std::exception& error) {
    Utility::HandleBremException(error, &UserManager::SendDataToObservable, CrashReportAction::Login);
}

// The token expiry of a player record: a JSON integer or its decimal text.
std::optional<std::int64_t> ExpiryOf(const Json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return value.get<std::int64_t>();
    }
    if (!value.is_string()) return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    std::int64_t parsed = 0;
    auto [last, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || ec != std::errc() || last != text.data() + text.size()) return std::nullopt;
    return parsed;
}

// Logs a failed backend call; true when the backend no longer accepts the token (log in again and
// repeat once).
bool LogCallFailure(const std::string& prefix, const std::string& methodName, const TWException& error) {
    TWLogger::warn(kModule, prefix + methodName);
    TWLogger::warn(kModule, TWException::FullText(error));
    return error.apiError() && error.apiError()->errorCode == ApiErrorCode::Not_allowed;
}

[[noreturn]] void FailNotAbleToAuthenticate() {
    UserManager::SendDataToObservable(std::make_shared<ErrorResponse>("Not able to authenticate"));
    throw TWException("Not able to authenticate");
}

// Resumes the awaiting coroutine on the main thread (at once when it is there already).
struct ToMainThread {
    ToMainThread() = default;
    bool await_ready() const { return engine::IsMainThread(); }
    void await_suspend(std::coroutine_handle<> handle) const {
        engine::PostToMainThread([handle] { handle.resume(); });
    }
    void await_resume() const {}
};

// The services of the SDK root and its stand-ins that the login reaches.
namespace services {

// The attribution SDK's first custom sub-parameter, which carries the retention events' value.
constexpr const char* kAttributionValueKey = "sub1";

std::string AttributionId() { return AttributionManager::getInstance()->attributionId(); }
double AppVersion() {
    try {
        return TWSDK::GetAppVersion();
    } catch (const std::exception& error) {
        // The audit record goes without a version rather than failing the login.
        TWLogger::error(kModule, error.what());
        return 0;
    }
}
std::string StatsSessionId() {
    auto stats = StatsServiceSlot::Get();
    return stats ? stats->sessionId() : std::string();
}
void SetAttributionPlayerSource(std::function<std::string()> source) {
    AttributionManager::SetPlayerSource(std::move(source));
}
std::shared_ptr<FBLogin> FBLoginInstance() { return FBLogin::GetInstance(); }
void InitFBLogin(const std::shared_ptr<FBLogin>& fb) {
    if (fb) fb->InitilizeFBLogin();
}
engine::Task<std::shared_ptr<std::vector<std::string>>> FacebookLogin(const std::shared_ptr<FBLogin>& fb) {
    return fb->FacebookLogin();
}
void FacebookLogout(const std::shared_ptr<FBLogin>& fb) { fb->FacebookLogout(); }
std::string UserPhoneNumber() { return Permission::GetUserPhoneNumber(); }
void CheckAppUpdate(bool immediate) {
    TWSDK::IAUInstance().CheckAppUpdate(immediate ? InAppUpdateType::IMMEDIATE : InAppUpdateType::FLEXIBLE);
}
void SetStatsCountry(const std::string& country) {
    if (auto stats = StatsServiceSlot::Get()) stats->setCountry(country);
}
void SetStatsPidIfUnset(const std::string& pid) {
    auto stats = StatsServiceSlot::Get();
    if (stats && stats->GetPid().empty()) stats->setPid(pid);
}
bool IsTrackedRetentionDay(std::int64_t days) {
    for (std::int32_t day : AttributionManager::getInstance()->retentionDays())
        if (day == days) return true;
    return false;
}
void SendAttributionEvent(const std::string& name, const AttributionManager::Values& values) {
    AttributionManager::getInstance()->sendEvent(name, values);
}
std::int64_t GamesPlayed() {
    if (!TWSDK::IsInitialized()) return 0;
    auto* bridge = TWSDK::Instance().gameBridge();
    return bridge ? bridge->GetGamesPlayed() : 0;
}
void FlushAttributionEvents() { AttributionManager::getInstance()->flushQueuedEvents(); }
void EnqueueOnMainThread(std::function<void()> action) { TWSDK::EnqueueOnMainThread(std::move(action)); }
void InitVoiceChat(const std::string& pid) {
    if (auto init = TWSDKServices::Social().initVoice) init(pid);
}

}  // namespace services

void SetCrashKey(const std::string& key, const std::string& value) {
    if (auto reporter = TWLogger::GetCrashReporter()) reporter->setCustomKey(key, value);
}

}  // namespace

UserManager::UserManager() = default;

std::shared_ptr<UserManager> UserManager::SharedController() {
    return Holder().getShared([] {
        auto made = std::make_shared<UserManager>();
        std::weak_ptr<UserManager> weak = made;
        PlayInstallReferrer::GetInstallReferrerInfo([weak](std::shared_ptr<PlayInstallReferrerDetails> details) {
            if (auto self = weak.lock()) self->setInstallReferrerData(std::move(details));
        });
        made->InitFb();
        // The services built below the login read the player through these.
        auto pid = [weak] {
            auto self = weak.lock();
            return self ? self->GetPid() : std::string();
        };
        TWSecurity::SetPlayerSource({pid, [] { return GenerateDuid(); }});
        BremApiCalls::SetLoginSources({[] { return services::AttributionId(); }, nullptr});
        AuditInfo::SetSources({nullptr, nullptr, [] { return services::AppVersion(); },
                               [] { return services::StatsSessionId(); }});
        services::SetAttributionPlayerSource(pid);
        return made;
    });
}

void UserManager::Reset() { Holder().reset(); }

void UserManager::InitFb() {
    auto fb = services::FBLoginInstance();
    {
        std::lock_guard lock(mutex_);
        m_FBLogin = fb;
    }
    services::InitFBLogin(fb);
}

void UserManager::setInstallReferrerData(std::shared_ptr<PlayInstallReferrerDetails> installReferrerDetails) {
    if (!installReferrerDetails) return;
    if (installReferrerDetails->Error) {
        TWLogger::error(kModule, "error getting referrer data: possibly installed without link");
        if (installReferrerDetails->Error->Exception) {
            try {
                std::rethrow_exception(installReferrerDetails->Error->Exception);
            } catch (const std::exception& error) {
                TWLogger::error(kModule, std::string("Exception message: ") + error.what());
            } catch (...) {
                TWLogger::error(kModule, "Exception message: unknown failure");
            }
        }
        return;
    }
    std::lock_guard lock(mutex_);
    installReferrerDetails_ = std::move(installReferrerDetails);
}

std::shared_ptr<PlayInstallReferrerDetails> UserManager::installReferrerDetails() const {
    std::lock_guard lock(mutex_);
    return installReferrerDetails_;
}

void UserManager::RegisterLoginCallBack(LoginCallback callback) {
    std::lock_guard lock(mutex_);
    gameLoginCallBack = std::move(callback);
}

void UserManager::AddListener(const TWListener& listener) {
    TWObservable::Instance().RegisterListener(listener, TWObservableType::Login);
}

void UserManager::RemoveListener(const TWListener& listener) {
    TWObservable::Instance().UnregisterListener(listener, TWObservableType::Login);
}

void UserManager::SendDataToObservable(const std::any& data) {
    TWObservable::Instance().ExecuteListener(data, TWObservableType::Login);
}

LoginModes UserManager::GetLoginMode() const {
    std::lock_guard lock(mutex_);
    return currentLoginModes;
}

std::string UserManager::GetPid() const {
    std::lock_guard lock(mutex_);
    if (!userProfileData || !userProfileData->bremResponse) return "";
    return userProfileData->bremResponse->pid.value_or("");
}

std::string UserManager::getServerCountry() const {
    std::lock_guard lock(mutex_);
    if (!userProfileData || !userProfileData->auditInfo) return "";
    return userProfileData->auditInfo->serverCountry.value_or("");
}

UserManager::PlayerReply UserManager::GetPlayerLoadResponse() const {
    std::lock_guard lock(mutex_);
    return userProfileData ? userProfileData->bremResponse : nullptr;
}

std::shared_ptr<UserProfileData> UserManager::GetUserProfileData() const {
    std::lock_guard lock(mutex_);
    return userProfileData ? std::make_shared<UserProfileData>(*userProfileData) : nullptr;
}

void UserManager::setPlayerData(Json playerData) {
    PlayerReply reply = GetPlayerLoadResponse();
    if (reply) reply->setPlayerData(std::move(playerData));
}

std::string UserManager::GenerateDuid() {
    std::lock_guard lock(SharedValuesMutex());
    auto& duid = DuidSlot();
    if (!duid) duid = engine::SystemInfo::deviceUniqueIdentifier();
    return *duid;
}

std::string UserManager::getAuditInfo() {
    std::lock_guard lock(mutex_);
    if (!auditSystemInfo) {
        auditSystemInfo = engine::SystemInfo::operatingSystem() + "\n" + engine::SystemInfo::deviceModel() + "\n" +
                          engine::SystemInfo::deviceName() + "\n" + engine::SystemInfo::deviceType();
    }
    return *auditSystemInfo;
}

std::string UserManager::getPhoneNumber() {
    {
        std::lock_guard lock(mutex_);
        if (phoneNumber) return *phoneNumber;
    }
    std::string number;
    try {
        number = services::UserPhoneNumber();
    } catch (const std::exception&) {
        number.clear();
    }
    std::lock_guard lock(mutex_);
    if (!phoneNumber) phoneNumber = number;
    return *phoneNumber;
}

void UserManager::setPNToken(std::string token) {
    std::lock_guard lock(SharedValuesMutex());
    PnTokenSlot() = std::move(token);
}

std::string UserManager::getPNToken() {
    std::lock_guard lock(SharedValuesMutex());
    return PnTokenSlot();
}

void UserManager::CheckForAppUpdate(std::int32_t updateType) {
    if (updateType == 1) services::CheckAppUpdate(true);
    if (updateType == 2) services::CheckAppUpdate(false);
}

void UserManager::setCountryInStats(const PlayerReply& userData) {
    if (!userData) return;
    auto player = userData->getPlayer<TWSDKPlayer>();
    if (player && player->audit && player->audit->serverCountry)
        services::SetStatsCountry(player->audit->serverCountryCode.value_or(""));
}

std::shared_ptr<AuditInfo> UserManager::NewAuditInfo() {
    return std::make_shared<AuditInfo>(getAuditInfo(), getPhoneNumber(), getPNToken());
}

void UserManager::initializeLoginFlow(LoginModes mode, Json gameData) {
    m_login_in_process.store(true);
    auto audit = NewAuditInfo();
    const std::string duid = GenerateDuid();
    std::lock_guard lock(mutex_);
    currentLoginModes = mode;
    if (!(mode == LoginModes::LOGIN_APPLE && userProfileData)) userProfileData = std::make_shared<UserProfileData>();
    userProfileData->duid = duid;
    userProfileData->login_mode = LoginModeName(mode);
    userProfileData->auditInfo = std::move(audit);
    if (gameData.is_null()) gameData = "";
    userProfileData->gameData = std::move(gameData);
}

// ---- Login cache ----------------------------------------------------------------------------

void UserManager::saveCache() {
    std::shared_ptr<UserProfileData> profile = GetUserProfileData();
    if (!profile) throw TWException("No player profile to keep in the login cache");
    auto& cache = DiskCacheHandler::getInstance();
    for (const auto& [entry, value] : {std::pair<const char*, const std::string*>{"login_mode", &profile->login_mode},
                                       {"pid", &profile->pid},
                                       {"access_token", &profile->access_token},
                                       {"duid", &profile->duid}}) {
        if (!value->empty()) cache.UpdateData(kCacheSection, entry, *value);
    }
}

void UserManager::clearCache() { DiskCacheHandler::getInstance().deleteSection(kCacheSection); }

// ---- Taking in a reply -----------------------------------------------------------------------

UserManager::PlayerReply UserManager::handleBremServerResponse(PlayerReply userData) {
    if (!userData) return GetPlayerLoadResponse();
    if (!userData->playerData || !userData->playerData->is_object())
        throw TWException("The player reply has no player record");
    const Json& record = *userData->playerData;
    auto token = record.find("accessToken");
    if (token == record.end() || !token->is_string()) throw TWException("The player record has no access token");
    auto expiryMember = record.find("expiryTime");
    std::optional<std::int64_t> expiry =
        expiryMember == record.end() ? std::nullopt : ExpiryOf(*expiryMember);
    if (!expiry) throw TWException("The player record has no token expiry");
    userData->accessToken = token->get<std::string>();
    userData->expiryTime = *expiry;
    const std::string raw = BremSerializationUtil::ToJson(*userData);

    std::shared_ptr<AuditInfo> audit;
    LoginModes mode;
    {
        std::lock_guard lock(mutex_);
        if (!userProfileData) throw TWException("No player profile to take the reply in");
        auto& profile = *userProfileData;
        profile.pid = userData->pid.value_or("");
        profile.bremResponseRawJsonString = raw;
        // The later expiry wins, so a reply that is not newer never takes back a fresher token.
        if (profile.expiryTime < *expiry) {
            profile.access_token = *userData->accessToken;
            profile.expiryTime = *expiry;
        } else {
            userData->accessToken = profile.access_token;
            userData->expiryTime = profile.expiryTime;
        }
        profile.bremResponse = userData;
        audit = profile.auditInfo;
        mode = currentLoginModes;
    }
    TWServerConfigMgr::getInstance().updateConfigs(userData->configs);
    auto player = userData->getPlayer<TWSDKPlayer>();
    if (player) {
        services::SetStatsPidIfUnset(player->pid.value_or(""));
        std::lock_guard lock(mutex_);
        if (audit && player->audit && userProfileData && userProfileData->auditInfo == audit) {
            // A new record, never a change of the one requests on worker threads may be writing.
            auto updated = std::make_shared<AuditInfo>(*audit);
            updated->serverCountry = player->audit->serverCountry;
            updated->serverCity = player->audit->serverCity;
            userProfileData->auditInfo = std::move(updated);
        }
        if (mode == LoginModes::LOGIN_APPLE && player->appleUserData && userProfileData)
            userProfileData->appleUserData = player->appleUserData;
    }
    std::lock_guard lock(mutex_);
    playerLoadReponseObject.reset();
    playerLoadReponseReply.reset();
    playerLoadReponseType.clear();
    return userProfileData ? userProfileData->bremResponse : nullptr;
}

// ---- Login -----------------------------------------------------------------------------------

void UserManager::CallGameLoginCallback(const PlayerReply& reply) {
    LoginCallback callback;
    {
        std::lock_guard lock(mutex_);
        callback = gameLoginCallBack;
    }
    if (callback) callback(reply);
}

void UserManager::SendRetentionEvent(const PlayerReply& reply) {
    auto player = reply->getPlayer<TWSDKPlayer>();
    if (!player || !player->audit || !player->audit->firstLoadTime || *player->audit->firstLoadTime <= 0) return;
    const std::int64_t days = (engine::Time::UtcNowMilliseconds() - *player->audit->firstLoadTime) / kDayMs;
    const int stored = engine::PlayerPrefs::GetInt(kRetentionPreference, 0);
    if (stored >= days || !services::IsTrackedRetentionDay(days)) return;
    services::SendAttributionEvent("d" + std::to_string(days),
                                   {{services::kAttributionValueKey, std::to_string(services::GamesPlayed())}});
    engine::PlayerPrefs::SetInt(kRetentionPreference, static_cast<int>(days));
}

engine::Task<UserManager::PlayerReply> UserManager::Login(LoginModes mode, bool initialize, Json gameData) {
    (void)gameData;  // the flow starts with no game data
    auto self = shared_from_this();
    if (m_login_in_process.load()) co_return nullptr;
    try {
        if (initialize) initializeLoginFlow(mode, nullptr);
        PlayerReply reply;
        if (mode == LoginModes::LOGIN_ANONYMOUS) {
            Utility::sendStats("preloader", 1, "guestlogin", "", "", "", "");
            auto request = engine::RunOnWorker([self] { return self->LoginAnonymous(); });
            reply = co_await request;
        } else if (mode == LoginModes::LOGIN_FACEBOOK) {
            Utility::sendStats("preloader", 1, "fblogin", "", "", "", "");
            auto social = LoginFb();
            auto list = co_await social;
            if (!list || list->empty()) {
                m_login_in_process.store(false);
                co_return nullptr;
            }
            auto request = engine::RunOnWorker([self, list] { return self->SendFbDataToBrem(*list); });
            reply = co_await request;
        }
        m_login_in_process.store(false);
        if (reply) {
            clearCache();
            saveCache();
            services::FlushAttributionEvents();
            SendRetentionEvent(reply);
            const std::int32_t updateType = reply->updateType;
            services::EnqueueOnMainThread([updateType] { CheckForAppUpdate(updateType); });
            services::InitVoiceChat(reply->pid.value_or(""));
            setCountryInStats(reply);
            SendDataToObservable(std::make_shared<LoginResponse>(reply, LoginModeName(mode)));
        } else {
            Logout();
        }
        CallGameLoginCallback(reply);
        co_return reply;
    } catch (const std::exception& error) {
        // A flow that ends here must not keep later logins out.
        m_login_in_process.store(false);
        TWLogger::fatal(kModule, error.what());
        Report(error);
    }
    co_return nullptr;
}

UserManager::PlayerReply UserManager::LoginAnonymous() {
    try {
        CallState state = CurrentCallState();
        auto referrer = installReferrerDetails();
        PlayerReply reply = BremApiCalls::GetInstance().userLoadOrCreate(
            state.duid, "", LoginModes::LOGIN_ANONYMOUS, std::string(), std::string(), state.auditInfo,
            state.gameData, referrer ? platform::json::toJson(*referrer) : Json());
        if (!reply) return nullptr;
        m_login_in_process.store(false);
        return handleBremServerResponse(reply);
    } catch (const std::exception& error) {
        TWLogger::error(kModule, error.what());
        m_login_in_process.store(false);
        Report(error);
    }
    return nullptr;
}

engine::Task<std::shared_ptr<std::vector<std::string>>> UserManager::LoginFb() {
    auto self = shared_from_this();
    try {
        std::shared_ptr<FBLogin> fb;
        {
            std::lock_guard lock(mutex_);
            fb = m_FBLogin;
        }
        if (!fb) {
            fb = services::FBLoginInstance();
            services::InitFBLogin(fb);
            std::lock_guard lock(mutex_);
            m_FBLogin = fb;
        }
        auto login = services::FacebookLogin(fb);
        auto list = co_await login;
        co_return list;
    } catch (const std::exception& error) {
        TWLogger::error(kModule, error.what());
        Utility::sendStats("fb_connect", 1, "ingame_login_fail", "", "", "", "");
        m_login_in_process.store(false);
        Report(error);
    }
    co_return nullptr;
}

UserManager::PlayerReply UserManager::SendFbDataToBrem(const std::vector<std::string>& fb_data) {
    try {
        if (fb_data.empty() || fb_data[0].empty()) throw TWException("Fb login failed or Cancelled by user.");
        const std::string& authText = fb_data[0];
        const std::string profileText = fb_data.size() > 1 ? fb_data[1] : std::string();
        Utility::sendStats("fb_connect", 1, "ingame_login_success", "", "", "", "");
        auto fbUser = FBUserData::CreateFromJSON(profileText);
        if (!fbUser) throw TWException("The social-login profile cannot be read");
        const std::string snid = fbUser->id.value_or("");
        TWLogger::debug(kModule, "FB_User_Data_id: " + snid);
        TWLogger::debug(kModule, "Login_Mode: 1");
        auto auth = FBAuthData::CreateFromJSON(authText);
        {
            std::lock_guard lock(mutex_);
            if (!userProfileData) throw TWException("No player profile for the social login");
            userProfileData->fbUserData = fbUser;
            userProfileData->snid = snid;
            userProfileData->snidType = "1";
            userProfileData->fbAuthData = auth;
        }
        // The two texts carry the social network's access token: never logged.
        TWLogger::debug(kModule, "FB: sending to Brem");
        CallState state = CurrentCallState();
        auto referrer = installReferrerDetails();
        PlayerReply reply = BremApiCalls::GetInstance().userLoadOrCreate(
            state.duid, state.snid, LoginModes::LOGIN_FACEBOOK, profileText, authText, state.auditInfo,
            state.gameData, referrer ? platform::json::toJson(*referrer) : Json());
        return handleBremServerResponse(reply);
    } catch (const std::exception& error) {
        TWLogger::error(kModule, error.what());
        Utility::sendStats("fb_connect", 1, "ingame_login_fail", "", "", "", "");
        m_login_in_process.store(false);
        Report(error);
    }
    return nullptr;
}

// ---- Cached login and logout -------------------------------------------------------------------

engine::Task<UserManager::PlayerReply> UserManager::AutoLogin(Json gameData) {
    auto self = shared_from_this();
    try {
        bool needsProfile;
        {
            std::lock_guard lock(mutex_);
            needsProfile = !userProfileData;
        }
        if (needsProfile) {
            auto audit = NewAuditInfo();
            std::lock_guard lock(mutex_);
            if (!userProfileData) {
                userProfileData = std::make_shared<UserProfileData>();
                userProfileData->auditInfo = std::move(audit);
                if (gameData.is_null()) gameData = "";
                userProfileData->gameData = std::move(gameData);
            }
        }
        Utility::AddDebugCrashLog("inside usermanager autologin 1");
        Utility::sendStats("preloader", 1, "autologin", "", "", "", "");
        auto& cache = DiskCacheHandler::getInstance();
        const std::string modeName = cache.Value(kCacheSection, "login_mode");
        Utility::AddDebugCrashLog("inside usermanager autologin 2");
        const std::string pid = cache.Value(kCacheSection, "pid");
        SetCrashKey("cached_pid", pid);
        std::string duid;
        try {
            duid = cache.Value(kCacheSection, "duid");
        } catch (const TWException&) {
            duid.clear();
        }
        const std::string token = cache.Value(kCacheSection, "access_token");
        {
            std::lock_guard lock(mutex_);
            userProfileData->login_mode = modeName;
            userProfileData->pid = pid;
            userProfileData->duid = duid;
            userProfileData->access_token = token;
        }
        Utility::AddDebugCrashLog("inside usermanager autologin 3");
        if (duid.empty()) co_return nullptr;
        Utility::AddDebugCrashLog("inside usermanager autologin 4");
        auto mode = LoginModeFromName(modeName);
        if (!mode || *mode == LoginModes::NONE) co_return nullptr;
        {
            std::lock_guard lock(mutex_);
            currentLoginModes = *mode;
        }
        Utility::AddDebugCrashLog("inside usermanager autologin 5");
        auto validation = ValidateFromBrem(*mode);
        PlayerReply reply = co_await validation;
        Utility::AddDebugCrashLog("inside usermanager autologin 6");
        if (reply) {
            const std::int32_t updateType = reply->updateType;
            services::EnqueueOnMainThread([updateType] { CheckForAppUpdate(updateType); });
            setCountryInStats(reply);
            SendDataToObservable(std::make_shared<LoginResponse>(reply, modeName));
        }
        Utility::AddDebugCrashLog("inside usermanager autologin 7");
        reply = handleBremServerResponse(reply);
        CallGameLoginCallback(reply);
        Utility::AddDebugCrashLog("inside usermanager autologin 8");
        co_return reply;
    } catch (const std::exception& error) {
        TWLogger::error(kModule, error.what());
        Report(error);
    }
    co_return nullptr;
}

engine::Task<UserManager::PlayerReply> UserManager::ValidateFromBrem(LoginModes mode) {
    auto self = shared_from_this();
    std::shared_ptr<UserProfileData> profile = GetUserProfileData();
    if (!profile) throw TWException("No player profile to check");
    // Blocking on the calling thread, within the transport's time limit.
    PlayerReply reply =
        BremApiCalls::GetInstance().userLogin(profile->pid, profile->duid, profile->access_token, profile->auditInfo, true);
    if (!reply) {
        auto login = Login(mode, true, nullptr);
        reply = co_await login;
    }
    saveCache();
    co_return reply;
}

engine::Task<UserManager::PlayerReply> UserManager::ReloadUser() {
    auto self = shared_from_this();
    Utility::AddDebugCrashLog("inside usermanager reloaduser");
    auto login = AutoLogin(nullptr);
    co_return co_await login;
}

void UserManager::Logout() {
    std::shared_ptr<FBLogin> fb;
    {
        std::lock_guard lock(mutex_);
        if (currentLoginModes == LoginModes::LOGIN_FACEBOOK) fb = m_FBLogin;
    }
    if (fb) services::FacebookLogout(fb);
    clearCache();
    {
        std::lock_guard lock(mutex_);
        userProfileData.reset();
        currentLoginModes = LoginModes::NONE;
        playerLoadReponseObject.reset();
        playerLoadReponseReply.reset();
        playerLoadReponseType.clear();
    }
    // The next player's replies are never completed with this player's game data.
    BremApiCalls::ClearRememberedGameData();
    TWSecurity::PurgeSecurityData();
}

// ---- Game methods and friends ----------------------------------------------------------------

UserManager::CallState UserManager::CurrentCallState() const {
    std::lock_guard lock(mutex_);
    CallState state;
    if (!userProfileData) return state;
    const auto& profile = *userProfileData;
    state.reply = profile.bremResponse;
    state.pid = profile.bremResponse ? profile.bremResponse->pid.value_or("") : std::string();
    state.duid = profile.duid;
    state.snid = profile.snid;
    state.access_token = profile.access_token;
    state.auditInfo = profile.auditInfo;
    state.gameData = profile.gameData;
    return state;
}

void UserManager::CheckLoggedIn(const char* caller) const {
    bool loggedIn;
    {
        std::lock_guard lock(mutex_);
        loggedIn = !m_login_in_process.load() && currentLoginModes != LoginModes::NONE && userProfileData &&
                   userProfileData->bremResponse;
    }
    if (loggedIn) return;
    SendDataToObservable(std::make_shared<ErrorResponse>("Please login first"));
    throw TWException(std::string("At ") + caller + " : Please login first");
}

engine::Task<UserManager::PlayerReply> UserManager::Relogin() {
    auto self = shared_from_this();
    // The login calls the game's login callback, which writes game state: a call started on a
    // worker thread logs in again on the main thread.
    ToMainThread hop;
    co_await hop;
    auto login = Login(GetLoginMode(), true, nullptr);
    co_return co_await login;
}

engine::Task<UserManager::PlayerReply> UserManager::callGameMethod(std::string methodName, Json JsonObj,
                                                                    FormFiles files) {
    auto self = shared_from_this();
    CheckLoggedIn("callGameMethod");
    try {
        auto request = GetResponseForGameMethod(methodName, std::move(JsonObj), std::move(files));
        PlayerReply reply = co_await request;
        reply = handleBremServerResponse(reply);
        SendDataToObservable(std::make_shared<MethodCallResponse>(reply, methodName));
        co_return reply;
    } catch (const std::exception& error) {
        Report(error);
    }
    co_return nullptr;
}

engine::Task<UserManager::PlayerReply> UserManager::GetResponseForGameMethod(std::string methodName, Json JsonObj,
                                                                              FormFiles files) {
    auto self = shared_from_this();
    const CallState state = CurrentCallState();
    auto send = [state, methodName, JsonObj, files](std::string token) {
        return engine::RunOnWorker([state, methodName, JsonObj, files, token = std::move(token)] {
            return BremApiCalls::GetInstance().userCallMethods(methodName, JsonObj, state.pid, token, state.duid,
                                                               state.snid, state.auditInfo, files);
        });
    };
    PlayerReply reply;
    bool relogin = false;
    try {
        auto request = send(state.access_token);
        reply = co_await request;
    } catch (const TWException& error) {
        relogin = LogCallFailure("Exception occured while calling userCallMethods ", methodName, error);
    }
    if (relogin) {
        auto login = Relogin();
        PlayerReply fresh = co_await login;
        if (fresh) {
            TWLogger::debug(kModule, "Retrying the userCallMethods, with fresh accessToken " + methodName);
            auto repeat = send(fresh->accessToken.value_or(""));
            reply = co_await repeat;
        }
    }
    if (!reply) FailNotAbleToAuthenticate();
    co_return reply;
}

engine::Task<std::shared_ptr<PlayerFriendsResponse>> UserManager::callBremMethod(std::string methodName,
                                                                                 std::string pid) {
    auto self = shared_from_this();
    CheckLoggedIn("callBremMethod");
    std::shared_ptr<PlayerFriendsResponse> response;
    bool relogin = false;
    try {
        auto request = GetResponseForBremMethod(methodName, pid);
        response = co_await request;
    } catch (const TWException& error) {
        relogin = LogCallFailure("Exception occured while calling callBremMethod ", methodName, error);
    }
    if (relogin) {
        auto login = Relogin();
        PlayerReply fresh = co_await login;
        if (fresh) {
            TWLogger::info(kModule, "Retrying Brem Method call");
            auto repeat = GetResponseForBremMethod(methodName, pid);
            response = co_await repeat;
        }
    }
    if (!response) FailNotAbleToAuthenticate();
    co_return response;
}

engine::Task<std::shared_ptr<PlayerFriendsResponse>> UserManager::GetResponseForBremMethod(std::string methodName,
                                                                                           std::string pid) {
    auto self = shared_from_this();
    using Wrapper = std::shared_ptr<PlayerFriendsResponse> (UserManager::*)(const std::string&);
    Wrapper wrapper = nullptr;
    if (methodName == "BremFetchFriends") {
        auto request = engine::RunOnWorker([self] { return self->BremFetchFriends(); });
        co_return co_await request;
    } else if (methodName == "BremAddFriend") {
        wrapper = &UserManager::BremAddFriend;
    } else if (methodName == "BremCancelFriendRequest") {
        wrapper = &UserManager::BremCancelFriendRequest;
    } else if (methodName == "BremAcceptFriend") {
        wrapper = &UserManager::BremAcceptFriend;
    } else if (methodName == "BremRemoveFriend") {
        wrapper = &UserManager::BremRemoveFriend;
    }
    if (!wrapper) co_return nullptr;
    auto request = engine::RunOnWorker([self, wrapper, pid] { return ((*self).*wrapper)(pid); });
    co_return co_await request;
}

std::shared_ptr<PlayerFriendsResponse> UserManager::BremFetchFriends() {
    CallState state = CurrentCallState();
    if (!state.reply || state.pid.empty()) return nullptr;
    return BremApiCalls::GetInstance().fetchFriends(state.access_token, state.pid);
}

std::shared_ptr<PlayerFriendsResponse> UserManager::BremAddFriend(const std::string& pidReceiver) {
    CallState state = CurrentCallState();
    if (!state.reply || state.pid.empty()) return nullptr;
    return BremApiCalls::GetInstance().sendFriendRequest(state.access_token, state.pid, pidReceiver);
}

std::shared_ptr<PlayerFriendsResponse> UserManager::BremAcceptFriend(const std::string& pidSender) {
    CallState state = CurrentCallState();
    if (!state.reply || state.pid.empty()) return nullptr;
    return BremApiCalls::GetInstance().acceptFriendRequest(state.access_token, pidSender, state.pid);
}

std::shared_ptr<PlayerFriendsResponse> UserManager::BremCancelFriendRequest(const std::string& pidSender) {
    CallState state = CurrentCallState();
    if (!state.reply || state.pid.empty()) return nullptr;
    return BremApiCalls::GetInstance().cancelFriendRequest(state.access_token, pidSender, state.pid);
}

std::shared_ptr<PlayerFriendsResponse> UserManager::BremRemoveFriend(const std::string& pidToRemove) {
    CallState state = CurrentCallState();
    if (!state.reply || state.pid.empty()) return nullptr;
    return BremApiCalls::GetInstance().removeFriend(state.access_token, state.pid, pidToRemove);
}

UserManager::PlayerReply UserManager::BremProcessPayment(const std::string& purchaseToken,
                                                         const std::string& productId,
                                                         const std::string& transaction_id, const std::string& store,
                                                         const std::string& localPrice,
                                                         const std::string& ISOCurrencyCode) {
    CallState state = CurrentCallState();
    if (!state.reply || state.pid.empty()) return nullptr;
    return BremApiCalls::GetInstance().processPayment(state.pid, state.duid, state.access_token, purchaseToken,
                                                      productId, transaction_id, store, localPrice, ISOCurrencyCode);
}

}  // namespace TW
