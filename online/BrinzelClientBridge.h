// `BrinzelClientBridge`: what the realtime client needs of the game: the player id and token of the
// current login, the client version, the install store, the statistics session and a token
// refresh. Depends on realtime/IContainerBridge.h, frame/Globals.h and sdk/.
//
// Thread safety: GetPid and the token are read on the main thread; ReloadAccessToken answers there.
#pragma once

#include "realtime/IContainerBridge.h"

class BrinzelClientBridge : public mg::IContainerBridge {
  public:
    BrinzelClientBridge() = default;
    std::string GetPid() override;
    std::string GetAccessToken() override;
    std::optional<std::string> GetClientVersion() override;
    std::optional<std::string> GetInstallOs() override;
    std::optional<std::string> GetSessionId() override;
    // Logs in again in the current login mode and answers with the profile's token, which stays the
    // old one when the login failed.
    void ReloadAccessToken(std::function<void(std::optional<std::string>)> done) override;
};
