// What the app gives the realtime client: the player's identity and a way to renew the access
// token. Operations in slot order. The getters may be called from the watchdog's thread too.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace mg {

class IContainerBridge {
  public:
    virtual ~IContainerBridge() = default;
    virtual std::string GetPid() = 0;
    virtual std::string GetAccessToken() = 0;
    // None leaves the URL key out; an empty text is still a value.
    virtual std::optional<std::string> GetClientVersion() = 0;
    virtual std::optional<std::string> GetInstallOs() = 0;
    virtual std::optional<std::string> GetSessionId() = 0;
    // Asynchronous re-login; done gets the new access token, or none when it failed. Must call done
    // exactly once, on any thread.
    virtual void ReloadAccessToken(std::function<void(std::optional<std::string>)> done) = 0;
};

}  // namespace mg
