#include "online/BrinzelClientBridge.h"

#include "engine/Task.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "sdk/StatsService.h"
#include "sdk/TWSDK.h"

std::string BrinzelClientBridge::GetPid() { return Globals::getPlayerPID(); }

std::string BrinzelClientBridge::GetAccessToken() {
    auto profile = Globals::getCarromPlayerProfile();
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

engine::Task<void> ReloadAndAnswer(std::function<void(std::optional<std::string>)> done) {
    auto reload = Globals::ReloadUserInBg();
    const bool reloaded = co_await reload;
    std::optional<std::string> token;
    if (reloaded) {
        auto profile = Globals::getCarromPlayerProfile();
        if (profile) token = profile->accessToken;
    }
    done(token);
}

}  // namespace

void BrinzelClientBridge::ReloadAccessToken(std::function<void(std::optional<std::string>)> done) {
    // The flow keeps itself alive until it answers.
    ReloadAndAnswer(std::move(done));
}
