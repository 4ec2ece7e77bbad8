// Start-up steps of the client that connect it to the SDK and the game frame: the checks of the
// files and folders named on the command line, the deployment settings file chosen there, and the
// one crash reporter that both the SDK log and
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

// Throws UsageError when the --script file is missing, a folder or not a regular file (a folder
// would read as an empty script).
void CheckScriptFile(const std::filesystem::path& file);

// Makes the --data-dir folder and its parents; throws UsageError with the reason when it cannot.
void MakeDataFolder(const std::filesystem::path& folder);

// Makes one local crash reporter writing kCrashReportFile in dataFolder and hands it to both the
// SDK log and the game frame (their slots keep it alive).
std::shared_ptr<platform::LocalCrashReporter> ConnectCrashReporter(const std::filesystem::path& dataFolder);

// Stands the ad mediation on the local ad network, whose finished views are confirmed to the
// settings' TW_AdNetwork.VerificationURL (as the network's own server would confirm them to the
// backend) and whose load delays follow the engine's clock. Without that setting views are
// confirmed to nobody. Call after the engine starts and before the first mediation starts.
void ConnectAdNetwork();
// Lets the ad mediation and its network go while the engine still runs: the network's worker reads
// the engine's clock, and the statics holding them outlive main (and that clock).
void DisconnectAdNetwork();

// Connects the services the SDK root calls above the SDK core: statistics, the peer channel and
// the social services. Call before the SDK starts.
void ConnectSdkServices();

}  // namespace app
