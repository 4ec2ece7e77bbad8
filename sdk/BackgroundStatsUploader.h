// The device's background statistics uploader, which sends the spooled statistics while the app
// is in the background or gone. There is no such service on this platform: the stand-in records
// each call (as the device plugin would receive it) and can be told to fail, so callers' failure
// paths can be exercised. Depends on the standard library.
//
// Thread safety: any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace TW {

class BackgroundStatsUploader {
  public:
    struct Call {
        std::string method;              // "initialize", "setAppState", "setValue", "setPid"
        std::vector<std::string> args;   // the arguments as texts ("true"/"false" for flags)
        bool operator==(const Call&) const = default;
    };

    // Prepares the uploader with its spool folder and the upload address.
    static void initialize(const std::string& statsDir, const std::string& uploadUrl);
    // Tells the uploader the app went to the background (or is ending).
    static void setAppState(bool background, const std::string& statsDir, const std::string& uploadUrl);
    // A row column the uploader adds to what it sends ("clientVersion", "osVersion", ...).
    static void setValue(const std::string& name, const std::string& value);
    static void setPid(const std::string& pid);

    static std::vector<Call> calls();
    // From now on every call fails with std::runtime_error(message); nullopt: calls succeed.
    static void SetFailure(std::optional<std::string> message);
    static void Reset();
};

}  // namespace TW
