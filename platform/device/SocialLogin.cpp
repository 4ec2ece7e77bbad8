// The local social-login stand-in. See SocialLogin.h.
#include "platform/device/SocialLogin.h"

#include <utility>

namespace platform {

LocalSocialLogin::LocalSocialLogin(LocalSocialLoginSettings settings) : settings_(std::move(settings)) {}

void LocalSocialLogin::initialize() {
    std::lock_guard lock(mutex_);
    ++initializeCount_;
}

bool LocalSocialLogin::isLoggedIn() const {
    std::lock_guard lock(mutex_);
    return loggedIn_;
}

void LocalSocialLogin::login(SocialLoginDone done) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(done));
}

void LocalSocialLogin::logout() {
    std::lock_guard lock(mutex_);
    loggedIn_ = false;
}

void LocalSocialLogin::gameRequest(const SocialGameRequest& request) {
    std::lock_guard lock(mutex_);
    gameRequests_.push_back(request);
}

int LocalSocialLogin::initializeCount() const {
    std::lock_guard lock(mutex_);
    return initializeCount_;
}

std::size_t LocalSocialLogin::pendingLogins() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

void LocalSocialLogin::Deliver(SocialLoginDone done, const SocialLoginAnswer& answer) {
    {
        std::lock_guard lock(mutex_);
        if (answer.kind == SocialLoginAnswer::Kind::Profile) loggedIn_ = true;
    }
    if (done) done(answer);
}

std::size_t LocalSocialLogin::settle() {
    std::vector<SocialLoginDone> answered;
    SocialLoginAnswer answer;
    {
        std::lock_guard lock(mutex_);
        if (!settings_.onLogin) return 0;
        answer = *settings_.onLogin;
        answered.swap(pending_);
    }
    for (auto& done : answered) Deliver(std::move(done), answer);
    return answered.size();
}

Status LocalSocialLogin::answer(const SocialLoginAnswer& answer) {
    SocialLoginDone done;
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) return Status::failure("social login: no login is waiting for an answer");
        done = std::move(pending_.front());
        pending_.erase(pending_.begin());
    }
    Deliver(std::move(done), answer);
    return Status::success();
}

std::vector<SocialGameRequest> LocalSocialLogin::gameRequests() const {
    std::lock_guard lock(mutex_);
    return gameRequests_;
}

}  // namespace platform
