// The social-network login SDK: initialise, log in (the user answers later: a profile, a cancel or
// a failure), log out, and send a game request. The local stand-in answers each login from its
// settings when settle() runs, or a test answers it as the user would (answer()); it has no
// network, so by default a login fails. It never reports a login the user did not give.
// Thread safety: any thread; answer callbacks run on the answering thread, outside locks.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace platform {

struct SocialLoginAnswer {
    enum class Kind { Profile, Cancelled, Failed };
    Kind kind = Kind::Failed;
    std::string authJson;     // Profile: the authentication record's JSON text
    std::string profileJson;  // Profile: the user profile's JSON text
    std::string error;        // Failed: the SDK's error text
};

using SocialLoginDone = std::function<void(const SocialLoginAnswer&)>;

struct SocialGameRequest {
    std::string title;
    std::string message;
    bool operator==(const SocialGameRequest&) const = default;
};

class SocialLogin {
  public:
    virtual ~SocialLogin() = default;
    virtual void initialize() = 0;
    virtual bool isLoggedIn() const = 0;
    // The answer arrives later through done.
    virtual void login(SocialLoginDone done) = 0;
    virtual void logout() = 0;
    virtual void gameRequest(const SocialGameRequest& request) = 0;
};

struct LocalSocialLoginSettings {
    // How settle() answers; nullopt: the user is left to answer (answer()).
    std::optional<SocialLoginAnswer> onLogin =
        SocialLoginAnswer{SocialLoginAnswer::Kind::Failed, "", "", "social login is not available on this device"};
};

class LocalSocialLogin : public SocialLogin {
  public:
    explicit LocalSocialLogin(LocalSocialLoginSettings settings = {});

    void initialize() override;
    bool isLoggedIn() const override;
    void login(SocialLoginDone done) override;
    void logout() override;
    void gameRequest(const SocialGameRequest& request) override;

    int initializeCount() const;
    std::size_t pendingLogins() const;
    // Answers the pending logins as the settings say; returns how many were answered.
    std::size_t settle();
    // The user's answer to the oldest pending login; an error when none is pending.
    Status answer(const SocialLoginAnswer& answer);
    std::vector<SocialGameRequest> gameRequests() const;

  private:
    void Deliver(SocialLoginDone done, const SocialLoginAnswer& answer);
    LocalSocialLoginSettings settings_;
    mutable std::mutex mutex_;
    int initializeCount_ = 0;
    bool loggedIn_ = false;
    std::vector<SocialLoginDone> pending_;
    std::vector<SocialGameRequest> gameRequests_;
};

}  // namespace platform
