// Shared set-up for the SDK root's tests: the services above the SDK core connected as the app
// connects them at start-up, a crash reporter that records breadcrumbs, and a game bridge.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/device/CrashReporter.h"
#include "realtime/WormHole.h"
#include "sdk/TWSDK.h"
#include "services/StatsController.h"
#include "social/SdkConnection.h"
#include "tests/sdk/SdkTestSupport.h"

namespace sdktest {

class FakeBridge : public TW::ITWSDKBridge {
  public:
    explicit FakeBridge(int played = 0, int won = 0) : played_(played), won_(won) {}
    std::int32_t GetGamesPlayed() const override { return played_; }
    std::int32_t GetGamesWon() const override { return won_; }

  private:
    int played_;
    int won_;
};

class SdkRootTest : public SdkTest {
  protected:
    SdkRootTest() {
        TW::RegisterStatsWithSdk();
        TW::WormHole::RegisterWithSdk();
        TW::RegisterSocialWithSdk();
        reporter_ = std::make_shared<platform::LocalCrashReporter>(platform::LocalCrashReporterSettings{});
        reporter_->addSink(crashes_);
        TWLogger::SetCrashReporter(reporter_);
    }

    // Breadcrumb texts so far, oldest first.
    std::vector<std::string> Breadcrumbs() const {
        std::vector<std::string> texts;
        for (const auto& event : crashes_->events())
            if (event.kind == platform::CrashEvent::Kind::Breadcrumb) texts.push_back(event.message);
        return texts;
    }

    std::shared_ptr<TW::StatsController> Stats() { return TW::StatsController::GetSharedController("", "d", "g", 15, 60); }

    // The SDK log's lines that contain text.
    std::size_t LogCount(std::string_view text) {
        std::size_t count = 0;
        for (const auto& line : log().lines())
            if (line.text.find(text) != std::string::npos) ++count;
        return count;
    }

    std::shared_ptr<platform::RecordingCrashSink> crashes_ = std::make_shared<platform::RecordingCrashSink>();
    std::shared_ptr<platform::LocalCrashReporter> reporter_;
};

}  // namespace sdktest
