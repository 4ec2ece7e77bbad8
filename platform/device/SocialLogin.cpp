// The local social-login stand-in. See SocialLogin.h.
#include "platform/device/SocialLogin.h"

#include <utility>

namespace platform {

LocalSocialLogin::LocalSocialLogin(LocalSocialLoginSettings settings)
    : settings_(std::move(settings)), token_(settings_.heldToken) {}

bool LocalSocialLogin::isInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

void LocalSocialLogin::init(std::function<void()> onComplete) {
    std::lock_guard lock(mutex_);
    ++initCount_;
    pendingInits_.push_back(std::move(onComplete));
}

void LocalSocialLogin::activateApp() {
    std::lock_guard lock(mutex_);
    ++activateCount_;
}

bool LocalSocialLogin::isLoggedIn() const {
    std::lock_guard lock(mutex_);
    return initialized_ && token_.has_value();
}

std::optional<SocialAccessToken> LocalSocialLogin::currentAccessToken() const {
    std::lock_guard lock(mutex_);
    if (!initialized_) return std::nullopt;
    return token_;
}

void LocalSocialLogin::logInWithReadPermissions(const std::vector<std::string>& permissions,
                                                SocialResultCallback done) {
    std::lock_guard lock(mutex_);
    loginDialogs_.push_back(permissions);
    pendingLogins_.push_back(std::move(done));
}

void LocalSocialLogin::graphRequest(const std::string& path, const std::string& method, SocialResultCallback done) {
    std::lock_guard lock(mutex_);
    graphRequests_.push_back(method + " " + path);
    pendingGraphs_.push_back(std::move(done));
}

void LocalSocialLogin::appRequest(const SocialAppRequest& request) {
    std::lock_guard lock(mutex_);
    appRequests_.push_back(request);
}

void LocalSocialLogin::logOut() {
    std::lock_guard lock(mutex_);
    token_.reset();
}

std::vector<std::function<void()>> LocalSocialLogin::TakeInits(bool success) {
    std::lock_guard lock(mutex_);
    if (success) initialized_ = true;
    return std::exchange(pendingInits_, {});
}

bool LocalSocialLogin::completeInit(bool success) {
    auto waiting = TakeInits(success);
    for (auto& done : waiting)
        if (done) done();
    return !waiting.empty();
}

void LocalSocialLogin::EndLogin(SocialResultCallback done, const SocialLoginOutcome& outcome) {
    SocialResult result;
    {
        std::lock_guard lock(mutex_);
        switch (outcome.kind) {
            case SocialLoginOutcome::Kind::Grant:
                token_ = outcome.token;
                result.rawResult = outcome.rawResult;
                break;
            case SocialLoginOutcome::Kind::Cancel:
                break;
            case SocialLoginOutcome::Kind::Fail:
                result.error = outcome.error.empty() ? "social login failed" : outcome.error;
                break;
        }
    }
    if (done) done(result);
}

Status LocalSocialLogin::answerLogin(const SocialLoginOutcome& outcome) {
    SocialResultCallback done;
    {
        std::lock_guard lock(mutex_);
        if (pendingLogins_.empty()) return Status::failure("social login: no login is waiting for an answer");
        done = std::move(pendingLogins_.front());
        pendingLogins_.erase(pendingLogins_.begin());
    }
    EndLogin(std::move(done), outcome);
    return Status::success();
}

Status LocalSocialLogin::answerGraph(const SocialResult& result) {
    SocialResultCallback done;
    {
        std::lock_guard lock(mutex_);
        if (pendingGraphs_.empty()) return Status::failure("social login: no graph request is waiting for an answer");
        done = std::move(pendingGraphs_.front());
        pendingGraphs_.erase(pendingGraphs_.begin());
    }
    if (done) done(result);
    return Status::success();
}

std::size_t LocalSocialLogin::settle() {
    std::size_t answered = 0;
    if (settings_.init != LocalSocialLoginSettings::Init::Hangs) {
        auto waiting = TakeInits(settings_.init == LocalSocialLoginSettings::Init::Completes);
        for (auto& done : waiting)
            if (done) done();
        answered += waiting.size();
    }
    if (settings_.onLogin) {
        std::vector<SocialResultCallback> logins;
        {
            std::lock_guard lock(mutex_);
            logins.swap(pendingLogins_);
        }
        for (auto& done : logins) EndLogin(std::move(done), *settings_.onLogin);
        answered += logins.size();
    }
    if (settings_.onGraph) {
        std::vector<SocialResultCallback> graphs;
        {
            std::lock_guard lock(mutex_);
            graphs.swap(pendingGraphs_);
        }
        for (auto& done : graphs)
            if (done) done(*settings_.onGraph);
        answered += graphs.size();
    }
    return answered;
}

int LocalSocialLogin::initCount() const {
    std::lock_guard lock(mutex_);
    return initCount_;
}

int LocalSocialLogin::activateCount() const {
    std::lock_guard lock(mutex_);
    return activateCount_;
}

std::size_t LocalSocialLogin::pendingInits() const {
    std::lock_guard lock(mutex_);
    return pendingInits_.size();
}

std::size_t LocalSocialLogin::pendingLogins() const {
    std::lock_guard lock(mutex_);
    return pendingLogins_.size();
}

std::size_t LocalSocialLogin::pendingGraphRequests() const {
    std::lock_guard lock(mutex_);
    return pendingGraphs_.size();
}

std::vector<std::vector<std::string>> LocalSocialLogin::loginDialogs() const {
    std::lock_guard lock(mutex_);
    return loginDialogs_;
}

std::vector<std::string> LocalSocialLogin::graphRequests() const {
    std::lock_guard lock(mutex_);
    return graphRequests_;
}

std::vector<SocialAppRequest> LocalSocialLogin::appRequests() const {
    std::lock_guard lock(mutex_);
    return appRequests_;
}

}  // namespace platform
