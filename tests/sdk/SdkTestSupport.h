// Shared set-up for the SDK tests: a test engine with its own data folder and log capture, and
// every SDK process-wide holder reset before and after, so each test starts as a fresh process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/testing/TestEngine.h"
#include "engine/Application.h"
#include "realtime/WormHole.h"
#include "sdk/AttributionManager.h"
#include "sdk/BackgroundStatsUploader.h"
#include "sdk/ConfigFile.h"
#include "sdk/CrossPromoManager.h"
#include "sdk/FBLogin.h"
#include "sdk/HeartBeat.h"
#include "sdk/IAUpdates.h"
#include "sdk/LocalNotif.h"
#include "sdk/Permission.h"
#include "sdk/PlayInstallReferrer.h"
#include "sdk/PushNotif.h"
#include "sdk/StatsService.h"
#include "sdk/TWIAPManager.h"
#include "sdk/TWSDKDelegate.h"
#include "sdk/TWSDKServices.h"
#include "sdk/TWServerConfigMgr.h"
#include "sdk/URIHandler.h"
#include "sdk/UserManager.h"
#include "social/AVTalk.h"
#include "social/FriendsManager.h"
#include "social/LBManager.h"
#include "sdk/DiskCacheHandler.h"
#include "sdk/InMemCacheHandler.h"
#include "sdk/NetworkEvent.h"
#include "sdk/TWLogger.h"
#include "sdk/TWObservable.h"
#include "sdk/TWSDK.h"
#include "services/StatsController.h"

namespace sdktest {

inline void ResetSdkState() {
    TWLogger::Reset();
    TW::ConfigFile::Reset();
    TW::DiskCacheHandler::Reset();
    TW::InMemCacheHandler::Reset();
    TW::NetworkEvent::Reset();
    TW::TWObservable::Instance().Reset();
    TW::TWSDK::ResetState();
    TW::StatsController::Reset();
    TW::StatsServiceSlot::Reset();
    TW::TWSDKServices::Reset();
    TW::AttributionManager::Reset();
    TW::BackgroundStatsUploader::Reset();
    TW::CrossPromoManager::Reset();
    TW::FBLogin::Reset();
    TW::HeartBeat::Reset();
    TW::IAUpdates::Reset();
    TW::LocalNotif::Reset();
    TW::Permission::Reset();
    TW::PushNotif::Reset();
    TW::TWIAPManager::Reset();
    TW::TWSDKDelegate::Reset();
    TW::TWServerConfigMgr::Reset();
    TW::URIHandler::Reset();
    TW::WormHole::Reset();
    TW::AVTalk::Reset();
    TW::FriendsManager::Reset();
    TW::LBManager::Reset();
    TW::UserManager::Reset();
    TW::PlayInstallReferrer::Reset();
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class SdkTest : public ::testing::Test {
  protected:
    explicit SdkTest(engine::testing::TestEngineOptions options = QuietOptions()) {
        ResetSdkState();
        engine_ = std::make_unique<engine::testing::TestEngine>(std::move(options));
    }
    ~SdkTest() override {
        engine_.reset();
        ResetSdkState();
    }

    static engine::testing::TestEngineOptions QuietOptions() {
        engine::testing::TestEngineOptions options;
        options.logToStderr = false;
        return options;
    }

    engine::testing::TestEngine& engine() { return *engine_; }
    engine::testing::LogCapture& log() { return engine_->log(); }
    const std::filesystem::path& dataDir() { return engine_->dataDir(); }

    // A settings file of the test's own, read in place of the packaged asset.
    void UseSettings(const std::string& json) {
        auto file = dataDir() / "test-settings.json";
        WriteBytes(file, json);
        TW::ConfigFile::Reset();
        TW::ConfigFile::SetSettingsFile(file);
    }

  private:
    std::unique_ptr<engine::testing::TestEngine> engine_;
};

}  // namespace sdktest
