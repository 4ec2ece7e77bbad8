// Shared set-up for the statistics tests: a test engine of its own (manual clock, data folder),
// the stand-in statistics route on a free loopback port named in the settings, and helpers that
// step the engine clock by whole timer periods and wait (bounded) for the ticks' workers.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "platform/device/CrashReporter.h"
#include "sdk/BackgroundStatsUploader.h"
#include "sdk/StatsService.h"
#include "services/StatsController.h"
#include "services/StatsCounter.h"
#include "tests/sdk/SdkTestSupport.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/StatsRoutes.h"

namespace statstest {

class StatsTest : public sdktest::SdkTest {
  protected:
    StatsTest() {
        TWLogger::Init(0);
        TW::BackgroundStatsUploader::Reset();
        TW::AndroidBackgroundThread::Reset();
        routes_ = std::make_unique<devserver::StatsRoutes>(server_, "/stats", nullptr);
        server_.start();
        UseStatsUrl(server_.baseUrl() + "/stats");
    }
    ~StatsTest() override {
        // The ticks' posts end before the server goes.
        engine().WaitForWorkers();
        server_.stop();
    }

    void UseStatsUrl(const std::string& url, const std::string& extra = "") {
        UseSettings(R"({"TWSDK": {"game_id": "brinzel", "AppVersion": "1", "GameName": "Brinzel"},
                        "TW_Stats": {"CurrentServerDetails": ")" +
                    url + R"(", "MaxOldSessionCount": "5", "MaxAgeForOldSessionFiles": "864000")" + extra + R"(}})");
    }

    // The controller as the SDK start-up leaves it: pid, os "gplay", fixed columns.
    std::shared_ptr<TW::StatsController> Make(const std::string& pid = "p-1") {
        auto stats = TW::StatsController::GetSharedController(pid, "d-1", "brinzel", 15, 60);
        stats->SetOs("gplay");
        stats->SetClientVersion("2.5");
        stats->SetCountry("India");
        return stats;
    }

    // Moves the clock on by seconds in one frame, so every timer due fires once, and waits for
    // the work they handed to the workers.
    void Tick(double seconds = 15) {
        engine().StepWith(seconds, 1);
        ASSERT_TRUE(engine().WaitForWorkers());
    }
    // Ticks of 15 s until the clock has moved on by seconds.
    void TickFor(int seconds) {
        for (int t = 0; t < seconds; t += 15) Tick(15);
    }
    void Settle() { ASSERT_TRUE(engine().WaitForWorkers()); }

    std::filesystem::path SpoolFolder() { return dataDir() / "statsDir"; }
    std::filesystem::path CounterFile(const std::shared_ptr<TW::StatsController>& stats, int group) {
        return SpoolFolder() / (stats->GetSessoinId() + "_counter_" + std::to_string(group));
    }

    // A row's text as the controller writes it for the columns Make sets, counted at t = 0.
    static std::string RowText(const std::string& counter, int count, const std::string& genus,
                               const std::shared_ptr<TW::StatsController>& stats, long long timestamp = 1704067200) {
        return counter + "," + std::to_string(count) + ",k,,,," + genus + "," + std::to_string(timestamp) +
               ",India,,,2.5," + stats->GetSessoinId();
    }

    static std::vector<std::string> Split(const std::string& text, char separator) {
        return platform::Split(text, separator);
    }

    // The SDK log's lines that contain text.
    std::size_t LogCount(std::string_view text) {
        std::size_t count = 0;
        for (const auto& line : log().lines())
            if (line.text.find(text) != std::string::npos) ++count;
        return count;
    }

    // Requests that reached the route's path, also those answered by a scripted reply.
    std::size_t PostsSeen() {
        std::size_t count = 0;
        for (const auto& request : server_.requests())
            if (request.path == "/stats") ++count;
        return count;
    }

    devserver::DevServer server_;
    std::unique_ptr<devserver::StatsRoutes> routes_;
};

}  // namespace statstest
