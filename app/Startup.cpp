// The settings file check (a file the SDK would fail on much later is refused at once, as a usage
// error) and the crash reporter shared by the SDK log and the game frame.
#include "app/Startup.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "app/AppOptions.h"
#include "realtime/WormHole.h"
#include "sdk/ConfigFile.h"
#include "sdk/TWLogger.h"
#include "services/StatsController.h"
#include "social/SdkConnection.h"

namespace app {

void UseSettingsFile(const std::filesystem::path& file) {
    std::error_code ec;
    auto status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status)) throw UsageError("--config: no settings file " + file.string());
    if (!std::filesystem::is_regular_file(status))
        throw UsageError("--config: " + file.string() + " is not a settings file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw UsageError("--config: cannot read " + file.string() + ": " + std::strerror(errno));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw UsageError("--config: cannot read " + file.string());
    // Absolute, so the settings are found whatever the working folder is when they are read.
    std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    TW::ConfigFile::SetSettingsFile(ec ? file : absolute);
}

std::shared_ptr<platform::LocalCrashReporter> ConnectCrashReporter(const std::filesystem::path& dataFolder) {
    platform::LocalCrashReporterSettings settings;
    settings.file = dataFolder / kCrashReportFile;
    auto reporter = std::make_shared<platform::LocalCrashReporter>(std::move(settings));
    TWLogger::SetCrashReporter(reporter);
    return reporter;
}

void ConnectSdkServices() {
    TW::RegisterStatsWithSdk();
    TW::WormHole::RegisterWithSdk();
    TW::RegisterSocialWithSdk();
}

}  // namespace app
