/*
 * Answers the realtime client from the game's current state: login profile, SDK and statistics.
 * The getters look their value up on each call and store nothing, while ReloadAccessToken starts a
 * coroutine that logs in again and passes the resulting token to a callback.
 */
#include "online/BrinzelClientBridge.h"

#include "engine/Task.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "sdk/StatsService.h"
#include "sdk/TWException.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"

std::string BrinzelClientBridge::GetPid() { return Globals::getPlayerPID(); }

std::string BrinzelClientBridge::GetAccessToken() {
    auto profile = Globals::getCarromPlayerProfile();
    // A missing profile and a profile without a token both give an empty string.
    return profile && profile->accessToken ? *profile->accessToken : std::string();
}

std::optional<std::string> BrinzelClientBridge::GetClientVersion() {
    if (!TW::TWSDK::IsInitialized()) return std::nullopt;
    return TW::TWSDK::Instance().GetClientVersion();
}

std::optional<std::string> BrinzelClientBridge::GetInstallOs() { return "gplay"; }

std::optional<std::string> BrinzelClientBridge::GetSessionId() {
    auto stats = TW::TWSDK::StatsInstance();
    if (!stats) return std::nullopt;
    return stats->sessionId();
}

namespace {

engine::Task<void> LoginAndAnswer(std::function<void(std::optional<std::string>)> done) {
    auto profile = Globals::getCarromPlayerProfile();
    // Read before the login suspends this coroutine; without a profile the answer starts out as
    // nullopt.
    std::optional<std::string> token = profile ? profile->accessToken : std::nullopt;
    if (auto manager = TW::TWSDK::GetUserMgr()) {
        try {
            auto login = manager->Login(manager->GetLoginMode(), true, nullptr);
            if (co_await login) {
                // The profile is fetched again, because the pointer taken above dates from before
                // the login.
                if (auto renewed = Globals::getCarromPlayerProfile(); renewed && renewed->accessToken)
                    token = renewed->accessToken;
            }
        } catch (const TW::TWException& e) {
            // Swallowed after logging, so that done is still called.
            clog::error(e, "Couldn't log in again for the game server.");
        }
    }
    // A failed login leaves the token in use; the next reconnect tries again.
    done(token);
}

}  // namespace

void BrinzelClientBridge::ReloadAccessToken(std::function<void(std::optional<std::string>)> done) {
    // The flow keeps itself alive until it answers.
    LoginAndAnswer(std::move(done));
}
