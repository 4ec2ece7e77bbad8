// The social-login wrapper: initialises the social-login SDK once, logs in (a task yielding the
// authentication JSON text and the user profile JSON text), logs out, and sends game requests.
// The SDK is a platform::SocialLogin (the local stand-in unless SetSocialLogin connects another).
// A login that gets no answer within the time-out (15 s of clock time) fails. Depends on
// engine/Task.h and platform/device/SocialLogin.h.
//
// Thread safety: any thread; the login task's continuations resume on the main thread.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Task.h"
#include "platform/device/SocialLogin.h"

namespace TW {

class FBLogin {
  public:
    static constexpr std::chrono::milliseconds kTimeout{15000};

    // The wrapper, made on first use.
    static std::shared_ptr<FBLogin> GetInstance();

    // Initialises the social-login SDK once; later calls do nothing.
    void InitilizeFBLogin();
    // [authentication JSON, profile JSON]. A login the user cancelled yields ["", ""]; a failure
    // fails the task with the SDK's error text (std::runtime_error); no answer within kTimeout
    // fails it with "social login timed out".
    engine::Task<std::vector<std::string>> FacebookLogin();
    void FacebookLogout();
    // Sends a game request when the player is logged in to the social network; otherwise nothing.
    void FacebookGameRequest(const std::string& title, const std::string& message);

    // The social-login SDK used by the wrapper made next (tests, the app's start-up).
    static void SetSocialLogin(std::shared_ptr<platform::SocialLogin> socialLogin);
    static void Reset();

    explicit FBLogin(std::shared_ptr<platform::SocialLogin> socialLogin);

  private:
    std::shared_ptr<platform::SocialLogin> socialLogin_;
    std::once_flag initialized_;
};

}  // namespace TW
