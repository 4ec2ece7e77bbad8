// The statistics controller's shared instance and its row queue across threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/device/CrashReporter.h"
#include "sdk/BackgroundStatsUploader.h"
#include "sdk/TWLogger.h"
#include "services/StatsController.h"

namespace {

using TW::StatsController;
using TW::StatsRow;

class StatsControllerTest : public ::testing::Test {
  protected:
    StatsControllerTest() { ResetAll(); }
    ~StatsControllerTest() override { ResetAll(); }
    static void ResetAll() {
        StatsController::Reset();
        TW::StatsServiceSlot::Reset();
        TW::BackgroundStatsUploader::Reset();
        TWLogger::Reset();
    }
};

TEST_F(StatsControllerTest, TheControllerIsMadeOnceAndLaterCallsReturnItUnchanged) {
    EXPECT_EQ(StatsController::GetInstance(), nullptr);
    auto first = StatsController::GetSharedController("p-1", "d-1", "brinzel", 15, 60);
    auto second = StatsController::GetSharedController("p-2", "d-2", "other", 1, 2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(StatsController::GetInstance(), first);
    EXPECT_EQ(second->gameId(), "brinzel");
    EXPECT_EQ(second->uploadPeriodSeconds(), 60);
}

TEST_F(StatsControllerTest, RowsFromSeveralThreadsAreAllKeptWithTheirColumns) {
    auto stats = StatsController::GetSharedController("p-1", "d-1", "brinzel", 15, 60);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([stats, t] {
            for (int i = 0; i < 100; ++i) stats->Count("debug", t, "network", "NotReachable", "", "", "", t == 0);
        });
    }
    for (auto& w : writers) w.join();
    auto rows = stats->PendingRows();
    ASSERT_EQ(rows.size(), 400u);
    int immediate = 0;
    for (const auto& row : rows) {
        EXPECT_EQ(row.kingdom, "network");
        immediate += row.dispatchImmediately ? 1 : 0;
    }
    EXPECT_EQ(immediate, 100);
}

TEST_F(StatsControllerTest, SetPidSetsTheCrashKeyAndTheUploadersPid) {
    auto reporter = std::make_shared<platform::LocalCrashReporter>(platform::LocalCrashReporterSettings{});
    TWLogger::SetCrashReporter(reporter);
    auto stats = StatsController::GetSharedController("", "d-1", "brinzel", 15, 60);
    EXPECT_EQ(stats->GetPid(), "");
    stats->setPid("p-9");
    EXPECT_EQ(stats->GetPid(), "p-9");
    EXPECT_EQ(reporter->customKeys().at("pid"), "p-9");
    EXPECT_EQ(TW::BackgroundStatsUploader::calls().back(), (TW::BackgroundStatsUploader::Call{"setPid", {"p-9"}}));
}

TEST_F(StatsControllerTest, TheCountryFillsLaterRowsOnly) {
    auto stats = StatsController::GetSharedController("p", "d", "g", 15, 60);
    stats->Count("debug", 1, "a", "", "", "", "", false);
    stats->setCountry("IN");
    stats->Count("debug", 1, "b", "", "", "", "", false);
    auto rows = stats->PendingRows();
    EXPECT_EQ(rows[0].country, "");
    EXPECT_EQ(rows[1].country, "IN");
}

TEST_F(StatsControllerTest, TheSdkSlotMakesAndFindsTheControllerOnceRegistered) {
    EXPECT_EQ(TW::StatsServiceSlot::GetShared({"p", "d", "g", 15, 60}), nullptr);
    TW::RegisterStatsWithSdk();
    EXPECT_EQ(TW::StatsServiceSlot::Get(), nullptr);
    auto made = TW::StatsServiceSlot::GetShared({"p", "d", "g", 20, 90});
    EXPECT_EQ(made, StatsController::GetInstance());
    EXPECT_EQ(TW::StatsServiceSlot::Get(), made);
    EXPECT_EQ(StatsController::GetInstance()->diskPeriodSeconds(), 20);
}

TEST_F(StatsControllerTest, TimersOpenRecordsAndTheSessionId) {
    auto stats = StatsController::GetSharedController("p", "d", "g", 15, 60);
    EXPECT_FALSE(stats->statsTimersEnabled());
    stats->EnableStatsTimers(true);
    EXPECT_TRUE(stats->statsTimersEnabled());
    stats->Open("appOpen", 1, 0, 0);
    EXPECT_EQ(stats->OpenRecords(), (std::vector<TW::StatsOpenRecord>{{"appOpen", 1, 0, 0}}));
    EXPECT_EQ(stats->sessionId().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(stats->sessionId().size(), 32u);
}

}  // namespace
