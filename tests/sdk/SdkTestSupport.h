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
#include "platform/Singleton.h"
#include "sdk/ConfigFile.h"
#include "sdk/InMemCacheHandler.h"
#include "sdk/TWLogger.h"
#include "sdk/TWObservable.h"
#include "sdk/TWSDK.h"

namespace sdktest {

// Every singleton holder (platform/Singleton.h) resets itself through ResetAllSingletons; the
// rest are the process-wide values of static classes.
inline void ResetSdkState() {
    platform::ResetAllSingletons();
    TWLogger::Reset();
    TW::InMemCacheHandler::Reset();
    TW::TWObservable::Instance().Reset();
    TW::TWSDK::ResetState();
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
