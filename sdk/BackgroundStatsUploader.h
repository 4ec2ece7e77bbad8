// The device's background statistics uploader, which sends the spooled statistics while the app
// is in the background or gone, and the device plugin that keeps the statistics columns for the
// notification service. There is no such service on this platform: each stand-in records the calls
// it gets, by method name as the device plugin would receive them, and can be told to fail, so
// callers' failure paths can be exercised. Depends on the standard library.
//
// Thread safety: any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace TW {

// One call to a device plugin class: the method name and its arguments as texts ("true"/"false"
// for flags). The application context that the device passes first is not recorded.
struct PluginCall {
    std::string method;
    std::vector<std::string> args;
    bool operator==(const PluginCall&) const = default;
};

class BackgroundStatsUploader {
  public:
    static constexpr const char* kClassPath = "com.tarnwick.twsdk_stats.BackgroundStatsUploader";
    using Call = PluginCall;

    // Prepares the uploader with its spool folder and the upload address.
    static void initialize(const std::string& statsDir, const std::string& uploadUrl);
    // Tells the uploader the app went to the background (or is ending).
    static void setAppState(bool background, const std::string& statsDir, const std::string& uploadUrl);
    // A statistics column by its method ("UpdatePid", "UpdateOs", ...), the value alone.
    static void updateJarVariables(const std::string& method, const std::string& value);

    static std::vector<Call> calls();
    // From now on every call fails with std::runtime_error(message); nullopt: calls succeed.
    static void SetFailure(std::optional<std::string> message);
    static void Reset();
};

class AndroidBackgroundThread {
  public:
    static constexpr const char* kClassPath = "com.tarnwick.notificationandroidhandler.AndroidBackgroundThread";
    using Call = PluginCall;

    // A statistics column by its method ("UpdatePid", "SetStatsURL", ...), after the context.
    static void updateJarVariablesWithContext(const std::string& method, const std::string& value);

    static std::vector<Call> calls();
    static void SetFailure(std::optional<std::string> message);
    static void Reset();
};

}  // namespace TW
