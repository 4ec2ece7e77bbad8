// The social-login wrapper: initialises the social-login SDK once, logs in with the read
// permissions (or reuses the login the SDK still holds), collects the login data and the player's
// profile, sends game requests and logs out. The SDK is a platform::SocialLogin (the local stand-in
// unless SetSocialLogin connects another). Its answers are taken on the main thread; the two waits
// (initialisation, login) poll their flag in 50 ms steps of the engine clock and give up after
// FBSDKTIMEOUT seconds. Depends on engine/Task.h and platform/device/SocialLogin.h.
//
// Thread safety: the flags are atomic and the login texts are kept under a lock, so the getters may
// be used from any thread; FacebookLogin and the callbacks run on the main thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/Task.h"
#include "platform/device/SocialLogin.h"

namespace TW {

class FBLogin : public std::enable_shared_from_this<FBLogin> {
  public:
    static constexpr std::int32_t FBSDKTIMEOUT = 15;  // seconds
    static constexpr std::chrono::milliseconds kWaitStep{50};
    static constexpr const char* kProfileRequest =
        "me?fields=first_name,last_name,email,picture.height(256).width(256),gender,locale";
    // In the order the SDK is asked for them.
    static const std::vector<std::string>& ReadPermissions();

    // The wrapper, made on first use.
    static std::shared_ptr<FBLogin> GetInstance();

    // Initialises the SDK once and reports the app's activation; later calls do nothing.
    void InitilizeFBLogin();
    // [login data JSON, profile JSON]; null when the SDK is not initialised. A closed dialog gives
    // an empty profile. Fails with TW::TWException: "FB Init Failed from FBSDK side", "FB Login
    // Failed from FBSDK side" or the SDK's error text.
    engine::Task<std::shared_ptr<std::vector<std::string>>> FacebookLogin();
    void FacebookLogout();
    // Sends a game request when the SDK reports a logged-in user; otherwise nothing.
    void FacebookGameRequest(const std::string& title, const std::string& message);

    // True unless the full FBSDKTIMEOUT was waited with the flag still set.
    engine::Task<bool> waitForInitStatus();
    engine::Task<bool> waitForLoginStatus();

    // The SDK's login callback (nullopt: reuse the login it holds) and profile callback. Main thread.
    void AuthCallback(const std::optional<platform::SocialResult>& result);
    void UserCallBack(const platform::SocialResult& result);

    bool initInProcess() const { return Fb_init_in_process.load(); }
    bool loginInProcess() const { return Fb_login_in_process.load(); }

    // The social-login SDK used by the wrapper made next (tests, the app's start-up).
    static void SetSocialLogin(std::shared_ptr<platform::SocialLogin> socialLogin);
    static void Reset();

    explicit FBLogin(std::shared_ptr<platform::SocialLogin> socialLogin);

  private:
    engine::Task<bool> WaitWhileSet(const std::atomic<bool>& flag);
    // The callbacks of one login: a late answer of an earlier login changes nothing.
    void AuthCallbackOf(std::uint64_t login, const std::optional<platform::SocialResult>& result);
    void UserCallBackOf(std::uint64_t login, const platform::SocialResult& result);
    std::string ReusedLoginData(const platform::SocialAccessToken& token);

    const std::shared_ptr<platform::SocialLogin> socialLogin_;
    std::once_flag initialized_;
    std::atomic<bool> Fb_init_in_process{false};
    std::atomic<bool> Fb_login_in_process{false};
    std::atomic<std::uint64_t> login_{0};
    mutable std::mutex mutex_;
    // Never logged: the login data carries the access token.
    std::string fb_login_data;
    std::string fb_data;
    std::string fb_login_error;
};

}  // namespace TW
