// The social-network login SDK: initialise (completing later), activate the app, the login it
// still holds (its current access token), a login dialog with read permissions, graph requests,
// game (app) requests and log out. Results carry either an error text or the SDK's raw result
// text. The local stand-in has no network: an initialisation, a login dialog and a graph request
// wait until settle() answers them as its settings say, or a test answers them as the SDK or the
// user would (completeInit(), answerLogin(), answerGraph()). By default the dialog fails and a
// graph request fails; it never reports a login the user did not give.
// Thread safety: any thread; callbacks run on the answering thread, outside locks.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace platform {

struct SocialAccessToken {
    std::string token;
    std::string userId;
    std::vector<std::string> permissions;
    std::string graphDomain;
    std::int64_t expirationSeconds = 0;  // since 1970-01-01 UTC
    // Text as the SDK keeps it; nullopt when the SDK has none.
    std::optional<std::string> lastRefresh;
    bool operator==(const SocialAccessToken&) const = default;
};

// An answer of the SDK: error is set on failure, else rawResult holds its raw text (empty for a
// dialog the user closed).
struct SocialResult {
    std::string error;
    std::string rawResult;
};

using SocialResultCallback = std::function<void(const SocialResult&)>;

struct SocialAppRequest {
    std::string message;
    std::string title;
    std::string data;
    bool operator==(const SocialAppRequest&) const = default;
};

class SocialLogin {
  public:
    virtual ~SocialLogin() = default;
    virtual bool isInitialized() const = 0;
    // onComplete runs once the initialisation ended, successful or not (isInitialized tells).
    virtual void init(std::function<void()> onComplete) = 0;
    virtual void activateApp() = 0;
    virtual bool isLoggedIn() const = 0;
    virtual std::optional<SocialAccessToken> currentAccessToken() const = 0;
    virtual void logInWithReadPermissions(const std::vector<std::string>& permissions, SocialResultCallback done) = 0;
    virtual void graphRequest(const std::string& path, const std::string& method, SocialResultCallback done) = 0;
    // No recipients, filters, exclusions or recipient limit, and no answer.
    virtual void appRequest(const SocialAppRequest& request) = 0;
    virtual void logOut() = 0;
};

// How the local login dialog ends.
struct SocialLoginOutcome {
    enum class Kind { Grant, Cancel, Fail };
    Kind kind = Kind::Fail;
    SocialAccessToken token;  // Grant: the token the SDK then holds
    std::string rawResult;    // Grant: the SDK's raw login result text
    std::string error;        // Fail: the SDK's error text

    static SocialLoginOutcome Granted(SocialAccessToken token, std::string rawResult) {
        return {Kind::Grant, std::move(token), std::move(rawResult), {}};
    }
    static SocialLoginOutcome Cancelled() { return {Kind::Cancel, {}, {}, {}}; }
    static SocialLoginOutcome Failed(std::string error) { return {Kind::Fail, {}, {}, std::move(error)}; }
};

struct LocalSocialLoginSettings {
    enum class Init { Completes, Fails, Hangs };
    // How settle() ends a pending initialisation; Hangs: never.
    Init init = Init::Completes;
    // A login held from an earlier run: the SDK is logged in with this token from the start.
    std::optional<SocialAccessToken> heldToken;
    // How settle() ends a login dialog; nullopt: the user is left to answer (answerLogin()).
    std::optional<SocialLoginOutcome> onLogin =
        SocialLoginOutcome::Failed("social login is not available on this device");
    // How settle() answers a graph request; nullopt: left to answerGraph().
    std::optional<SocialResult> onGraph = SocialResult{"graph requests are not available on this device", ""};
};

class LocalSocialLogin : public SocialLogin {
  public:
    explicit LocalSocialLogin(LocalSocialLoginSettings settings = {});

    bool isInitialized() const override;
    void init(std::function<void()> onComplete) override;
    void activateApp() override;
    bool isLoggedIn() const override;
    std::optional<SocialAccessToken> currentAccessToken() const override;
    void logInWithReadPermissions(const std::vector<std::string>& permissions, SocialResultCallback done) override;
    void graphRequest(const std::string& path, const std::string& method, SocialResultCallback done) override;
    void appRequest(const SocialAppRequest& request) override;
    void logOut() override;

    // Answers what waits as the settings say; returns how many answers were given.
    std::size_t settle();
    // Ends the pending initialisations, successful or not; false when none waits.
    bool completeInit(bool success);
    // The user's answer to the oldest login dialog; an error when none waits.
    Status answerLogin(const SocialLoginOutcome& outcome);
    // The answer to the oldest graph request; an error when none waits.
    Status answerGraph(const SocialResult& result);

    int initCount() const;
    int activateCount() const;
    std::size_t pendingInits() const;
    std::size_t pendingLogins() const;
    std::size_t pendingGraphRequests() const;
    // Every dialog's permissions and every graph request's "METHOD path", in order.
    std::vector<std::vector<std::string>> loginDialogs() const;
    std::vector<std::string> graphRequests() const;
    std::vector<SocialAppRequest> appRequests() const;

  private:
    std::vector<std::function<void()>> TakeInits(bool success);
    void EndLogin(SocialResultCallback done, const SocialLoginOutcome& outcome);

    const LocalSocialLoginSettings settings_;
    mutable std::mutex mutex_;
    bool initialized_ = false;
    int initCount_ = 0;
    int activateCount_ = 0;
    std::optional<SocialAccessToken> token_;
    std::vector<std::function<void()>> pendingInits_;
    std::vector<SocialResultCallback> pendingLogins_;
    std::vector<SocialResultCallback> pendingGraphs_;
    std::vector<std::vector<std::string>> loginDialogs_;
    std::vector<std::string> graphRequests_;
    std::vector<SocialAppRequest> appRequests_;
};

}  // namespace platform
