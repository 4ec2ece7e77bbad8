// The social-login wrapper over platform::SocialLogin. See FBLogin.h.
#include "sdk/FBLogin.h"

#include <stdexcept>
#include <utility>


namespace TW {

namespace {
std::mutex& SlotMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<FBLogin>& Slot() {
    static std::shared_ptr<FBLogin> instance;
    return instance;
}
std::shared_ptr<platform::SocialLogin>& Provider() {
    static std::shared_ptr<platform::SocialLogin> provider;
    return provider;
}

using LoginSource = engine::TaskCompletionSource<std::vector<std::string>>;

engine::Task<> FailAfterTimeout(LoginSource source) {
    try {
        co_await engine::Delay(FBLogin::kTimeout);
    } catch (...) {
        co_return;  // the engine stopped: the login ends with it
    }
    source.TrySetException(std::make_exception_ptr(std::runtime_error("social login timed out")));
}
}  // namespace

FBLogin::FBLogin(std::shared_ptr<platform::SocialLogin> socialLogin) : socialLogin_(std::move(socialLogin)) {}

std::shared_ptr<FBLogin> FBLogin::GetInstance() {
    std::lock_guard lock(SlotMutex());
    if (!Slot()) {
        if (!Provider()) Provider() = std::make_shared<platform::LocalSocialLogin>();
        Slot() = std::make_shared<FBLogin>(Provider());
    }
    return Slot();
}

void FBLogin::SetSocialLogin(std::shared_ptr<platform::SocialLogin> socialLogin) {
    std::lock_guard lock(SlotMutex());
    Provider() = std::move(socialLogin);
}

void FBLogin::Reset() {
    std::lock_guard lock(SlotMutex());
    Slot().reset();
    Provider().reset();
}

void FBLogin::InitilizeFBLogin() {
    std::call_once(initialized_, [this] { socialLogin_->initialize(); });
}

engine::Task<std::vector<std::string>> FBLogin::FacebookLogin() {
    LoginSource source;
    socialLogin_->login([source](const platform::SocialLoginAnswer& answer) {
        switch (answer.kind) {
            case platform::SocialLoginAnswer::Kind::Profile:
                source.TrySetResult(std::vector<std::string>{answer.authJson, answer.profileJson});
                break;
            case platform::SocialLoginAnswer::Kind::Cancelled:
                source.TrySetResult(std::vector<std::string>{"", ""});
                break;
            case platform::SocialLoginAnswer::Kind::Failed:
                source.TrySetException(std::make_exception_ptr(std::runtime_error(answer.error)));
                break;
        }
    });
    // Without a running engine there is no clock to time out on; the login then waits for its answer.
    (void)FailAfterTimeout(source);
    return source.GetTask();
}

void FBLogin::FacebookLogout() { socialLogin_->logout(); }

void FBLogin::FacebookGameRequest(const std::string& title, const std::string& message) {
    if (!socialLogin_->isLoggedIn()) return;
    socialLogin_->gameRequest({title, message});
}

}  // namespace TW
