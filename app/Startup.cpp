// The settings file check (a file the SDK would fail on much later is refused at once, as a usage
// error) and the crash reporter shared by the SDK log and the game frame.
#include "app/Startup.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "app/AppOptions.h"
#include "economy/AdsManager.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "platform/device/AdNetwork.h"
#include "realtime/WormHole.h"
#include "sdk/AdMgr.h"
#include "sdk/ConfigFile.h"
#include "sdk/TWLogger.h"
#include "sdk/TWSDK.h"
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
    // Refused now rather than failing the SDK's first settings read, long after the start.
    if (auto settings = TW::ConfigFile::ParseSettings(text); !settings)
        throw UsageError("--config: " + file.string() + " is damaged: " + settings.error());
    // Absolute, so the settings are found whatever the working folder is when they are read.
    std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    TW::ConfigFile::SetSettingsFile(ec ? file : absolute);
}

void CheckScriptFile(const std::filesystem::path& file) {
    std::error_code ec;
    auto status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status)) throw UsageError("--script: no script file " + file.string());
    if (std::filesystem::is_directory(status)) throw UsageError("--script: " + file.string() + " is a folder");
    if (!std::filesystem::is_regular_file(status))
        throw UsageError("--script: " + file.string() + " is not a script file");
}

void MakeDataFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!ec && !std::filesystem::is_directory(folder, ec)) ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) throw UsageError("--data-dir: cannot create the folder " + folder.string() + ": " + ec.message());
}

std::shared_ptr<platform::LocalCrashReporter> ConnectCrashReporter(const std::filesystem::path& dataFolder) {
    platform::LocalCrashReporterSettings settings;
    settings.file = dataFolder / kCrashReportFile;
    auto reporter = std::make_shared<platform::LocalCrashReporter>(std::move(settings));
    TWLogger::SetCrashReporter(reporter);
    return reporter;
}

void ConnectAdNetwork() {
    platform::LocalAdNetworkSettings settings;
    try {
        settings.verificationUrl = TW::ConfigFile::getInstance().Value("TW_AdNetwork", "VerificationURL");
    } catch (const std::exception& error) {
        engine::Log::Warning(std::string("Ad network: no verification route in the settings (") + error.what() +
                             "); finished views are confirmed to nobody");
    }
    settings.nowMilliseconds = [] { return engine::Time::clock().NowNanoseconds() / 1000000; };
    TW::AdMgr::SetNetwork(platform::LocalAdNetwork::Make(std::move(settings)));
}

void DisconnectAdNetwork() {
    AdsManager::AdsManagerInstance.reset();
    TW::TWSDK::AdMgrInstance().Reset();
}

void ConnectSdkServices() {
    TW::RegisterStatsWithSdk();
    TW::WormHole::RegisterWithSdk();
    TW::RegisterSocialWithSdk();
}

}  // namespace app
