// Shared set-up for the tests of Globals, the mode table and the packaged configuration: the SDK's
// and the frame's process-wide holders reset before and after (fresh SDK test), the statistics
// service and the crash reporter connected as at start-up, and helpers to give Globals a reply.
#pragma once

#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "frame/ConfigManager.h"
#include "frame/GameModeConfig.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "match/gameScene.h"
#include "platform/device/CrashReporter.h"
#include "realtime/MiniGameManager.h"
#include "sdk/JsonConvert.h"
#include "sdk/TWLogger.h"
#include "services/StatsController.h"
#include "tests/sdk/BackendTestSupport.h"

namespace frametest {

inline void ResetGlobalsState() {
    Globals::ResetState();
    GameModeConfig::Reset();
    ConfigManager::Reset();
    gameScene::ResetSelection();
    mg::MiniGameManager::Reset();
    clog::Reset();
}

// Rows, breadcrumbs and log lines of one test.
template <class Base>
class GlobalsFixture : public Base {
  protected:
    template <class... Args>
    explicit GlobalsFixture(Args&&... args) : Base(std::forward<Args>(args)...) {
        ResetGlobalsState();
        TW::RegisterStatsWithSdk();
        reporter_ = std::make_shared<platform::LocalCrashReporter>(platform::LocalCrashReporterSettings{});
        reporter_->addSink(crashes_);
        TWLogger::SetCrashReporter(reporter_);
        TWLogger::InitCrashReporting(true);
        clog::isDebugOn = true;
    }
    ~GlobalsFixture() override { ResetGlobalsState(); }

    std::shared_ptr<TW::StatsController> Stats() {
        return TW::StatsController::GetSharedController("", "device", "brinzel", 15, 60);
    }
    std::vector<TW::StatsRow> Rows() { return Stats()->PendingRows(); }

    std::vector<std::string> Breadcrumbs() const {
        std::vector<std::string> texts;
        for (const auto& event : crashes_->events())
            if (event.kind == platform::CrashEvent::Kind::Breadcrumb) texts.push_back(event.message);
        return texts;
    }

    // Lines of the engine log (any level) that contain text.
    std::size_t Lines(const std::string& text) {
        std::size_t count = 0;
        for (const auto& line : this->log().lines())
            if (line.text.find(text) != std::string::npos) ++count;
        return count;
    }

    // Makes the reply data the cached one.
    static std::shared_ptr<CarromPlayerLoadResponse> CacheReply(const std::string& json) {
        auto reply = std::make_shared<CarromPlayerLoadResponse>(
            TW::Utils::JsonConvert::DeserializeObject<CarromPlayerLoadResponse>(json));
        Globals::setCarromPlayerLoadResponse(reply);
        return reply;
    }

    std::shared_ptr<platform::RecordingCrashSink> crashes_ = std::make_shared<platform::RecordingCrashSink>();
    std::shared_ptr<platform::LocalCrashReporter> reporter_;
};

}  // namespace frametest
