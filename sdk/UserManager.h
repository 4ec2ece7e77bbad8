// The signed-in player on the client: login mode, the login profile (ids, access token, the current
// player reply, the device audit record), the push token, phone number, install-referrer answer,
// the game's login callback and the Login events of the SDK event hub. Runs the guest and social
// logins, the cached login (app start and reload) and logout, keeps the login section "TW_Login" of
// the disk cache, and carries every later backend call: the game methods ("/methodCall", taken in
// as the new login state) and the five friend operations, each logging in again and repeating once
// when the backend no longer accepts the token.
// Depends on sdk/BremApiCalls.h, sdk/DiskCacheHandler.h, sdk/TWObservable.h, sdk/TWServerConfigMgr.h,
// sdk/TWSecurity.h, sdk/TWSDKPlayer.h, the social-login and install-referrer services, the SDK root
// (main-thread queue, game bridge) and engine/Task.h.
//
// Threads: flows start on the main thread; the guest and social requests (and their taking in of
// the reply) run on worker tasks and the flow resumes on the main thread after each await; the
// cached login's "/login" runs on the calling thread. Their failure reports may raise Login events
// on a worker thread. A friend call may be started on a worker thread; a re-login it needs runs on
// the main thread, since the game's login callback writes game state. The profile and the other
// fields are guarded by the manager's lock, never held while a request, a listener or a callback
// runs; m_login_in_process is atomic.
#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/Task.h"
#include "platform/json/JsonRecord.h"
#include "sdk/AuditInfo.h"
#include "sdk/FormFileData.h"
#include "sdk/LoginModes.h"
#include "sdk/PlayInstallReferrer.h"
#include "sdk/PlayerFriendsResponse.h"
#include "sdk/PlayerLoadResponse.h"
#include "sdk/TWObservable.h"
#include "sdk/UserProfileData.h"

namespace TW {

class FBLogin;

class UserManager : public std::enable_shared_from_this<UserManager> {
  public:
    using LoginCallback = std::function<void(std::shared_ptr<PlayerLoadResponse>)>;
    using PlayerReply = std::shared_ptr<PlayerLoadResponse>;

    // The disk-cache section of the login and its entries.
    static constexpr const char* kCacheSection = "TW_Login";
    // The device preference of the last retention day sent.
    static constexpr const char* kRetentionPreference = "TW_Retention";

    // The one instance, made on the first call: asks for the install referrer, starts the
    // social-login service and connects the player sources of the cipher, the backend client and
    // the audit record.
    static std::shared_ptr<UserManager> SharedController();

    void setInstallReferrerData(std::shared_ptr<PlayInstallReferrerDetails> installReferrerDetails);
    std::shared_ptr<PlayInstallReferrerDetails> installReferrerDetails() const;

    // Sets (replaces) the game's login callback.
    void RegisterLoginCallBack(LoginCallback gameLoginCallBack);
    // Listeners of the Login events on the SDK event hub.
    static void AddListener(const TWListener& listener);
    static void RemoveListener(const TWListener& listener);

    // A full login in the mode; null when a login is running already, when the mode sends nothing
    // (Apple), the backend refused it or it failed (failure report). gameData is not used.
    engine::Task<PlayerReply> Login(LoginModes mode, bool initialize, platform::json::Json gameData);
    // The cached login of app start: the login section's player checked against the backend.
    engine::Task<PlayerReply> AutoLogin(platform::json::Json gameData);
    // The backend check of the cached state; a refusal falls back to a full login.
    engine::Task<PlayerReply> ValidateFromBrem(LoginModes mode);
    engine::Task<PlayerReply> ReloadUser();
    void Logout();

    bool isLoginInProgress() const { return m_login_in_process.load(); }
    LoginModes GetLoginMode() const;
    // The current reply's pid; the empty text when there is none.
    std::string GetPid() const;
    // The audit record's server country; the empty text when none.
    std::string getServerCountry() const;
    PlayerReply GetPlayerLoadResponse() const;
    // A copy of the profile (null when there is none); the fields are those of the moment.
    std::shared_ptr<UserProfileData> GetUserProfileData() const;

    // The current reply's player record as a T (a kind of TW::TWSDKPlayer), with its accessToken
    // set to the token in use; null without a profile or reply.
    template <class T>
    std::shared_ptr<T> GetPlayerObject() {
        std::shared_ptr<PlayerLoadResponse> reply;
        std::string token;
        {
            std::lock_guard lock(mutex_);
            if (!userProfileData || !userProfileData->bremResponse) return nullptr;
            reply = userProfileData->bremResponse;
            token = userProfileData->access_token;
        }
        auto player = reply->getPlayer<T>();
        if (player) {
            std::lock_guard lock(mutex_);
            player->accessToken = token;
        }
        return player;
    }
    // The current reply's game data as a T, kept until the next reply is taken in; null without a
    // reply. The slot holds one view: asking for another type replaces it.
    template <class T>
    std::shared_ptr<T> GetPlayerLoadReponseObject() {
        std::shared_ptr<PlayerLoadResponse> reply;
        {
            std::lock_guard lock(mutex_);
            if (!userProfileData || !userProfileData->bremResponse) return nullptr;
            reply = userProfileData->bremResponse;
            if (playerLoadReponseObject && playerLoadReponseReply == reply && playerLoadReponseType == typeid(T).name())
                return std::static_pointer_cast<T>(playerLoadReponseObject);
        }
        auto view = reply->getResponseData<T>();
        std::lock_guard lock(mutex_);
        if (userProfileData && userProfileData->bremResponse == reply) {
            playerLoadReponseObject = view;
            playerLoadReponseReply = reply;
            playerLoadReponseType = typeid(T).name();
        }
        return view;
    }

    // Hands a new player record to the current reply; nothing without a profile or reply.
    void setPlayerData(platform::json::Json playerData);

    // The device id, read on first use and kept.
    static std::string GenerateDuid();
    // The device text of the audit record, built once.
    std::string getAuditInfo();
    // The device's phone number, read once; the empty text when it cannot be read.
    std::string getPhoneNumber();
    static void setPNToken(std::string token);
    static std::string getPNToken();

    // 1 asks for an immediate in-app update, 2 for a flexible one; other values do nothing.
    static void CheckForAppUpdate(std::int32_t updateType);
    // The statistics country column from the reply's player audit.
    static void setCountryInStats(const PlayerReply& userData);
    // Raises a Login event.
    static void SendDataToObservable(const std::any& data);

    void saveCache();
    static void clearCache();
    // Takes a reply in as the current login state (token choice, server configurations, stats pid,
    // server country and city) and yields the profile's reply. Throws when the reply lacks its
    // player record, token or expiry.
    PlayerReply handleBremServerResponse(PlayerReply userData);
    void initializeLoginFlow(LoginModes mode, platform::json::Json gameData);
    // The guest and social requests; blocking, run on worker tasks.
    PlayerReply LoginAnonymous();
    engine::Task<std::shared_ptr<std::vector<std::string>>> LoginFb();
    PlayerReply SendFbDataToBrem(const std::vector<std::string>& fb_data);

    // A game method on "/methodCall"; yields the new current reply, null after a failure. Fails
    // only when nobody is logged in.
    engine::Task<PlayerReply> callGameMethod(std::string methodName, platform::json::Json JsonObj,
                                             FormFiles files = nullptr);
    // One of the five friend operations by name; fails when nobody is logged in or no reply came.
    engine::Task<std::shared_ptr<PlayerFriendsResponse>> callBremMethod(std::string methodName, std::string pid);
    engine::Task<PlayerReply> GetResponseForGameMethod(std::string methodName, platform::json::Json JsonObj,
                                                       FormFiles files);
    engine::Task<std::shared_ptr<PlayerFriendsResponse>> GetResponseForBremMethod(std::string methodName,
                                                                                  std::string pid);

    // Blocking; null without a request when nobody is logged in.
    std::shared_ptr<PlayerFriendsResponse> BremFetchFriends();
    std::shared_ptr<PlayerFriendsResponse> BremAddFriend(const std::string& pidReceiver);
    std::shared_ptr<PlayerFriendsResponse> BremAcceptFriend(const std::string& pidSender);
    std::shared_ptr<PlayerFriendsResponse> BremCancelFriendRequest(const std::string& pidSender);
    std::shared_ptr<PlayerFriendsResponse> BremRemoveFriend(const std::string& pidToRemove);
    PlayerReply BremProcessPayment(const std::string& purchaseToken, const std::string& productId,
                                   const std::string& transaction_id, const std::string& store,
                                   const std::string& localPrice, const std::string& ISOCurrencyCode);

    // Drops the instance and the process-wide values (device id, push token), as in a fresh
    // process (tests). Flows still running keep their own reference.
    static void Reset();

    UserManager(const UserManager&) = delete;
    UserManager& operator=(const UserManager&) = delete;
    UserManager();

  private:
    // What one backend call takes from the login state, read once.
    struct CallState {
        std::shared_ptr<PlayerLoadResponse> reply;
        std::string pid;
        std::string duid;
        std::string snid;
        std::string access_token;
        std::shared_ptr<AuditInfo> auditInfo;
        platform::json::Json gameData;
    };
    CallState CurrentCallState() const;
    // Logged in: no login running, a mode, a profile with a reply. Otherwise raises "Please login
    // first" and throws the caller's text.
    void CheckLoggedIn(const char* caller) const;
    void InitFb();
    void SendRetentionEvent(const PlayerReply& reply);
    void CallGameLoginCallback(const PlayerReply& reply);
    std::shared_ptr<AuditInfo> NewAuditInfo();

    std::atomic<bool> m_login_in_process{false};
    mutable std::mutex mutex_;
    LoginModes currentLoginModes = LoginModes::LOGIN_ANONYMOUS;
    std::shared_ptr<UserProfileData> userProfileData;
    std::shared_ptr<FBLogin> m_FBLogin;
    std::shared_ptr<void> playerLoadReponseObject;
    std::shared_ptr<PlayerLoadResponse> playerLoadReponseReply;
    std::string playerLoadReponseType;
    std::optional<std::string> auditSystemInfo;
    std::optional<std::string> phoneNumber;
    LoginCallback gameLoginCallBack;
    std::shared_ptr<PlayInstallReferrerDetails> installReferrerDetails_;
};

}  // namespace TW
