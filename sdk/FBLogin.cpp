// The social-login wrapper over platform::SocialLogin. See FBLogin.h.
#include "sdk/FBLogin.h"

#include <exception>
#include <utility>

#include "engine/MainThread.h"
#include "platform/Singleton.h"
#include "platform/json/JsonRecord.h"
#include "sdk/JsonConvert.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"

namespace TW {

namespace {

std::mutex& ProviderMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<platform::SocialLogin>& Provider() {
    static std::shared_ptr<platform::SocialLogin> provider;
    return provider;
}
platform::Singleton<FBLogin>& Holder() {
    static platform::Singleton<FBLogin> holder("TW::FBLogin", [] {
        std::lock_guard lock(ProviderMutex());
        Provider().reset();
    });
    return holder;
}

// The SDK answers on a thread of its own; the wrapper's state is the main thread's.
void OnMainThread(std::function<void()> action) {
    if (engine::IsMainThread())
        action();
    else
        engine::PostToMainThread(std::move(action));
}

}  // namespace

const std::vector<std::string>& FBLogin::ReadPermissions() {
    static const std::vector<std::string> permissions{"public_profile", "email", "user_friends"};
    return permissions;
}

FBLogin::FBLogin(std::shared_ptr<platform::SocialLogin> socialLogin) : socialLogin_(std::move(socialLogin)) {}

std::shared_ptr<FBLogin> FBLogin::GetInstance() {
    return Holder().getShared([] {
        std::lock_guard lock(ProviderMutex());
        if (!Provider()) Provider() = std::make_shared<platform::LocalSocialLogin>();
        return std::make_shared<FBLogin>(Provider());
    });
}

void FBLogin::SetSocialLogin(std::shared_ptr<platform::SocialLogin> socialLogin) {
    std::lock_guard lock(ProviderMutex());
    Provider() = std::move(socialLogin);
}

void FBLogin::Reset() { Holder().reset(); }

void FBLogin::InitilizeFBLogin() {
    std::call_once(initialized_, [this] {
        Fb_init_in_process.store(true);
        if (socialLogin_->isInitialized()) {
            socialLogin_->activateApp();
            Fb_init_in_process.store(false);
            return;
        }
        // The SDK keeps this callback until it answers: holding the SDK itself here would keep it
        // alive in a cycle after every owner let go.
        std::weak_ptr<FBLogin> weak = weak_from_this();
        socialLogin_->init([weak] {
            OnMainThread([weak] {
                auto self = weak.lock();
                if (!self) return;
                const auto& sdk = self->socialLogin_;
                if (!sdk->isInitialized()) {
                    self->Fb_init_in_process.store(false);
                    TWLogger::error("UserManager", "Couldn't initialize");
                    return;
                }
                sdk->activateApp();
                self->Fb_init_in_process.store(false);
            });
        });
    });
}

engine::Task<bool> FBLogin::WaitWhileSet(const std::atomic<bool>& flag) {
    auto self = shared_from_this();
    constexpr std::int64_t limit = static_cast<std::int64_t>(FBSDKTIMEOUT) * 1000;
    std::int64_t waited = 0;
    while (flag.load() && waited < limit) {
        co_await engine::Delay(kWaitStep);
        waited += kWaitStep.count();
    }
    co_return waited < limit;
}

engine::Task<bool> FBLogin::waitForInitStatus() { return WaitWhileSet(Fb_init_in_process); }
engine::Task<bool> FBLogin::waitForLoginStatus() { return WaitWhileSet(Fb_login_in_process); }

engine::Task<std::shared_ptr<std::vector<std::string>>> FBLogin::FacebookLogin() {
    auto self = shared_from_this();
    const std::uint64_t login = ++login_;
    Fb_login_in_process.store(true);
    {
        std::lock_guard lock(mutex_);
        fb_login_error.clear();
        fb_data.clear();
        // A closed dialog must not hand back the token of an earlier login.
        fb_login_data.clear();
    }
    auto initWait = waitForInitStatus();
    const bool initialised = co_await initWait;
    if (!initialised) {
        Fb_login_in_process.store(false);
        throw TWException("FB Init Failed from FBSDK side");
    }
    bool answered = false;
    if (socialLogin_->isLoggedIn() && socialLogin_->currentAccessToken()) {
        TWLogger::debug("FBLogin", "The user is already logged in to the social network: the login is reused");
        AuthCallbackOf(login, std::nullopt);
        auto loginWait = waitForLoginStatus();
        answered = co_await loginWait;
    } else {
        TWLogger::debug("FBLogin", "Facebook is not logged in. Will start now");
        if (!socialLogin_->isInitialized()) {
            Fb_login_in_process.store(false);
            co_return nullptr;
        }
        std::weak_ptr<FBLogin> weak = self;
        socialLogin_->logInWithReadPermissions(ReadPermissions(), [weak, login](const platform::SocialResult& result) {
            OnMainThread([weak, login, result] {
                if (auto owner = weak.lock()) owner->AuthCallbackOf(login, result);
            });
        });
        auto loginWait = waitForLoginStatus();
        answered = co_await loginWait;
    }
    std::string error;
    auto list = std::make_shared<std::vector<std::string>>();
    {
        std::lock_guard lock(mutex_);
        error = fb_login_error;
        *list = {fb_login_data, fb_data};
    }
    if (!error.empty()) throw TWException(error);
    if (!answered) throw TWException("FB Login Failed from FBSDK side");
    co_return list;
}

void FBLogin::AuthCallback(const std::optional<platform::SocialResult>& result) {
    AuthCallbackOf(login_.load(), result);
}

void FBLogin::UserCallBack(const platform::SocialResult& result) { UserCallBackOf(login_.load(), result); }

void FBLogin::AuthCallbackOf(std::uint64_t login, const std::optional<platform::SocialResult>& result) {
    if (login != login_.load()) return;
    // An error is told before the cancel check: a failed dialog leaves no token either, and
    // reading it as a cancel would lose the SDK's reason.
    if (result && !result->error.empty()) {
        {
            std::lock_guard lock(mutex_);
            fb_login_error = result->error;
        }
        TWLogger::sendCrashLogs(result->error);
        Fb_login_in_process.store(false);
        return;
    }
    auto token = socialLogin_->currentAccessToken();
    if (!socialLogin_->isLoggedIn() || !token) {
        Fb_login_in_process.store(false);
        TWLogger::info("UserManager", "User cancelled login");
        return;
    }
    if (result) {
        if (!result->rawResult.empty()) {
            std::lock_guard lock(mutex_);
            fb_login_data = result->rawResult;
        }
    } else {
        std::string data = ReusedLoginData(*token);
        std::lock_guard lock(mutex_);
        fb_login_data = std::move(data);
    }
    std::weak_ptr<FBLogin> weak = weak_from_this();
    socialLogin_->graphRequest(kProfileRequest, "GET", [weak, login](const platform::SocialResult& profile) {
        OnMainThread([weak, login, profile] {
            if (auto owner = weak.lock()) owner->UserCallBackOf(login, profile);
        });
    });
}

std::string FBLogin::ReusedLoginData(const platform::SocialAccessToken& token) {
    platform::json::Json data = platform::json::Json::object();
    try {
        data["access_token"] = token.token;
        data["user_id"] = token.userId;
        data["permissions"] = token.permissions;
        data["granted_permissions"] = token.permissions;
        data["graph_domain"] = token.graphDomain;
        data["expiration_timestamp"] = token.expirationSeconds;
        data["last_refresh"] = token.lastRefresh.value_or("");
    } catch (const std::exception& error) {
        TWLogger::debug("FBLogin", std::string("accesstoken conversion error: ") + error.what());
    }
    return Utils::JsonConvert::SerializeObject(data);
}

void FBLogin::UserCallBackOf(std::uint64_t login, const platform::SocialResult& result) {
    if (login != login_.load()) return;
    if (!result.error.empty()) {
        TWLogger::info("UserManager", "FB.API result = null");
    } else {
        std::lock_guard lock(mutex_);
        fb_data = result.rawResult;
    }
    Fb_login_in_process.store(false);
}

void FBLogin::FacebookLogout() {
    try {
        socialLogin_->logOut();
    } catch (const std::exception& error) {
        TWLogger::info("UserManager", std::string("social logout: ") + error.what());
    }
}

void FBLogin::FacebookGameRequest(const std::string& title, const std::string& message) {
    if (!socialLogin_->isLoggedIn()) return;
    socialLogin_->appRequest({message, title, ""});
}

}  // namespace TW
