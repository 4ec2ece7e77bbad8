// Start-up steps of the client that connect it to the SDK and the game frame: the deployment
// settings file chosen on the command line, and the one crash reporter that both the SDK log and
// the game frame report to. Depends on app/AppOptions.h (UsageError), sdk/ConfigFile.h,
// sdk/TWLogger.h and platform/device/CrashReporter.h.
//
// Thread safety: main thread, at start-up.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/device/CrashReporter.h"

namespace app {

// The crash reporter's file in the data folder: one JSON line per event.
inline constexpr const char* kCrashReportFile = "crash_reports.jsonl";

// Makes the SDK read its settings from file instead of the packaged asset, from the first read
// on; call it before anything reads settings. Throws UsageError when the file is missing, is not
// a file or cannot be read.
void UseSettingsFile(const std::filesystem::path& file);

// Makes one local crash reporter writing kCrashReportFile in dataFolder and hands it to both the
// SDK log and the game frame (their slots keep it alive).
std::shared_ptr<platform::LocalCrashReporter> ConnectCrashReporter(const std::filesystem::path& dataFolder);

// Connects the services the SDK root calls above the SDK core: statistics, the peer channel and
// the social services. Call before the SDK starts.
void ConnectSdkServices();

}  // namespace app
