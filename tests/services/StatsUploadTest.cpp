// The statistics pipeline against the stand-in route on loopback, on the manual clock: spool
// files, the two ticks, the posts and their replies, immediate rows, app-open records, the pass
// over earlier sessions at start, and counting from several threads while both timers run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "sdk/Utility.h"
#include "services/HeartBeatStat.h"
#include "tests/services/StatsTestSupport.h"

namespace {

using devserver::Reply;

// Follows rows from Count to the route and checks what remains in memory and on disk at each
// stage. A spool tick every 15 s writes the waiting batch to its group's file, and an upload tick
// every 60 s posts groups that are no longer current. A good reply removes rows and file, while a
// failed one leaves both for a later tick or the next start. Immediate rows and app-open records
// are posted at once and fall back to a buffer and a queue. Tests move the clock by ticks and wait
// for the workers before they look.
class StatsUploadTest : public statstest::StatsTest {
  protected:
    std::shared_ptr<TW::StatsController> CountTwenty() {
        auto stats = Make();
        for (int i = 0; i < 20; ++i) stats->Count("debug", i, "k", "", "", "", "row" + std::to_string(i), false);
        return stats;
    }
    // Reads the clock first, for tests whose clock may not stand at the usual start second. The
    // clock is manual and does not move while counting, so all twenty rows carry this timestamp.
    std::shared_ptr<TW::StatsController> CountTwentyAt(long long& timestamp) {
        timestamp = engine().clock().UtcMilliseconds() / 1000;
        return CountTwenty();
    }
    // Must mirror CountTwenty: row i has count i and genus row followed by i, in counting order,
    // since callers compare the whole list.
    std::vector<std::string> TwentyRows(const std::shared_ptr<TW::StatsController>& stats,
                                        long long timestamp = 1704067200) {
        std::vector<std::string> rows;
        for (int i = 0; i < 20; ++i) rows.push_back(RowText("debug", i, "row" + std::to_string(i), stats, timestamp));
        return rows;
    }
};

TEST_F(StatsUploadTest, RowsOfTheFirstSpoolPeriodGoOutWithTheirWholeGroupAtTheSecondUploadTick) {
    auto stats = CountTwenty();
    Tick(15);
    ASSERT_TRUE(std::filesystem::exists(CounterFile(stats, 0)));
    std::string file = sdktest::ReadBytes(CounterFile(stats, 0));
    // The prefix p-1,gplay and its bar are exactly ten characters.
    EXPECT_EQ(file.substr(0, 10), "p-1,gplay|");
    TickFor(45);  // 60 s: the current batch is still in group 0
    EXPECT_EQ(PostsSeen(), 0u);

    // The upload tick at 60 s had nothing to send because the group was still current. The one at
    // 120 s finds it finished and posts it.
    TickFor(60);  // 120 s
    auto posts = routes_->posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].field, "p");
    EXPECT_EQ(posts[0].prefix, "p-1,gplay");
    EXPECT_EQ(posts[0].rows, TwentyRows(stats));
    auto beat = Split(posts[0].heartbeat, ',');
    ASSERT_EQ(beat.size(), 13u);
    EXPECT_EQ(beat[0], "heartbeat");
    EXPECT_EQ(beat[1], "1");
    EXPECT_EQ(beat[2], "counter");
    // Twenty rows plus the heartbeat itself make 21.
    EXPECT_EQ(beat[3], "21");
    EXPECT_EQ(beat[4], "21");
    EXPECT_EQ(beat[5], "Foreground");
    EXPECT_EQ(beat[12], stats->GetSessoinId());
    EXPECT_FALSE(std::filesystem::exists(CounterFile(stats, 0)));
    EXPECT_TRUE(stats->PendingRows().empty());
}

TEST_F(StatsUploadTest, AFileKeepsThePrefixOfItsCreation) {
    auto stats = Make();
    stats->Count("debug", 1, "k", "", "", "", "a", false);
    Tick(15);
    // The pid changes between two spool ticks that write to the same group file. The prefix is
    // written once, when the file is created, so the second row also goes out under p-1. Its
    // timestamp is 15 s later than the first row's.
    stats->setPid("p-2");
    stats->Count("debug", 2, "k", "", "", "", "b", false);
    Tick(15);
    std::string file = sdktest::ReadBytes(CounterFile(stats, 0));
    EXPECT_EQ(file, "p-1,gplay|" + RowText("debug", 1, "a", stats) + "|" + RowText("debug", 2, "b", stats, 1704067215));
}

TEST_F(StatsUploadTest, AFailedUploadKeepsBatchesAndFileAndTheNextTickSendsThemWithANewHeartbeat) {
    struct Case {
        const char* name;
        Reply reply;
    };
    Reply dropped;
    dropped.dropConnection = true;
    // An upload counts as done only with a good status and a JSON success that is the boolean
    // true. The 500 reply has a body that says true, and the last case has true as a string; both
    // must fail.
    const Case cases[] = {
        {"success false", Reply::json({{"success", false}})},    {"not JSON", Reply::text("<html>busy</html>")},
        {"server error", Reply::json({{"success", true}}, 500)}, {"dropped connection", dropped},
        {"success as text", Reply::json({{"success", "true"}})},
    };
    for (const Case& c : cases) {
        sdktest::ResetSdkState();
        engine().Restart();
        routes_->clear();
        // PostsSeen counts requests since the last clearing, so without this the second case would
        // see the posts of the first.
        server_.clearRequests();
        UseStatsUrl(server_.baseUrl() + "/stats");
        // The scripted reply answers one request and the next reaches the route again. The route
        // does not record a scripted request, so PostsSeen gives 1 while its own list stays empty.
        server_.script("/stats", c.reply);
        long long counted = 0;
        auto stats = CountTwentyAt(counted);
        TickFor(120);
        EXPECT_EQ(PostsSeen(), 1u) << c.name;
        EXPECT_TRUE(routes_->posts().empty()) << c.name;
        EXPECT_TRUE(std::filesystem::exists(CounterFile(stats, 0))) << c.name;
        EXPECT_EQ(stats->PendingRows().size(), 20u) << c.name;

        TickFor(60);
        auto posts = routes_->posts();
        ASSERT_EQ(posts.size(), 1u) << c.name;
        EXPECT_EQ(posts[0].rows, TwentyRows(stats, counted)) << c.name;
        // The heartbeat number goes up with each attempt, not with each success, so the repeated
        // upload carries 2.
        EXPECT_EQ(Split(posts[0].heartbeat, ',')[1], "2") << c.name;
        EXPECT_FALSE(std::filesystem::exists(CounterFile(stats, 0))) << c.name;
        // Removes the folder so that the next case's controller finds no earlier session to send
        // at its start.
        std::filesystem::remove_all(SpoolFolder());
    }
}

TEST_F(StatsUploadTest, WithoutAPidNothingIsSpooledOrUploadedUntilOneIsSet) {
    auto stats = Make("");
    stats->Count("debug", 1, "k", "", "", "", "a", false);
    TickFor(120);
    EXPECT_EQ(PostsSeen(), 0u);
    EXPECT_FALSE(std::filesystem::exists(SpoolFolder() / (stats->GetSessoinId() + "_counter_0")));
    // The row has waited in memory for two minutes. It goes out at the next upload tick, at 180 s,
    // under the new pid but with the timestamp of its counting.
    stats->setPid("p-1");
    TickFor(60);
    auto posts = routes_->posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].prefix, "p-1,gplay");
    EXPECT_EQ(posts[0].rows, (std::vector<std::string>{RowText("debug", 1, "a", stats)}));
}

TEST_F(StatsUploadTest, AFailedImmediateRowIsSentAgainAtTheNextSpoolTickJoinedToLaterOnes) {
    auto stats = Make();
    // The failure is scripted before counting because an immediate row is posted as soon as it is
    // counted.
    server_.script("/stats", Reply::json({{"success", false}}));
    stats->Count("popup", 1, "k", "", "", "", "first", true);
    Settle();
    EXPECT_EQ(stats->ImmediateBuffer(), RowText("popup", 1, "first", stats));
    EXPECT_EQ(stats->PendingRows().size(), 1u);

    // Another post under way: the next immediate row waits behind the first.
    stats->Set_m_stats_batch_dispatch_in_progress(true);
    stats->Count("popup", 2, "k", "", "", "", "second", true);
    Settle();
    // While the flag is set no post starts, so the second row could do no more than join the
    // buffer behind a bar. The flag has to be cleared or the tick below would send nothing.
    stats->Set_m_stats_batch_dispatch_in_progress(false);
    EXPECT_EQ(stats->ImmediateBuffer(),
              RowText("popup", 1, "first", stats) + "|" + RowText("popup", 2, "second", stats));

    Tick(15);
    auto posts = routes_->posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].prefix, "p-1,gplay");
    EXPECT_EQ(posts[0].rows,
              (std::vector<std::string>{RowText("popup", 1, "first", stats), RowText("popup", 2, "second", stats)}));
    // Two buffered rows and the heartbeat make 3.
    EXPECT_EQ(Split(posts[0].heartbeat, ',')[4], "3");
    EXPECT_EQ(stats->ImmediateBuffer(), "");
    EXPECT_TRUE(stats->PendingRows().empty());
}

TEST_F(StatsUploadTest, TwoOpenCallsDuringAnUploadAreSentTogetherByTheNextOne) {
    auto stats = Make();
    stats->Set_m_stats_batch_dispatch_in_progress(true);
    stats->Open("guestLogin", 1, 0, 0);
    stats->Open("fbLogin", 1, 0, 0);
    Settle();
    auto waiting = stats->OpenQueue();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(PostsSeen(), 0u);
    stats->Set_m_stats_batch_dispatch_in_progress(false);
    stats->Open("appOpen", 1, 0, 0);
    ASSERT_TRUE(routes_->waitForPosts(1, std::chrono::seconds(5)));
    Settle();
    auto posts = routes_->posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].field, "o");
    // Waiting records are joined without a separator, oldest first, and the new record follows
    // directly. It is recognised by its start, the duid d-1 and the os.
    EXPECT_EQ(posts[0].value.find(waiting[0] + waiting[1]), 0u);
    EXPECT_NE(posts[0].value.find(waiting[1] + "d-1,gplay|"), std::string::npos);
    EXPECT_TRUE(stats->OpenQueue().empty());
}

TEST_F(StatsUploadTest, AnAppOpenRecordThatFailsTwiceIsDropped) {
    auto stats = Make();
    server_.script("/stats", Reply::json({{"success", false}}));
    // Two failures are needed: one for the post made by Open and one for the retry at the next
    // spool tick. After the second the record is given up, so a third tick adds no request.
    server_.script("/stats", Reply::json({{"success", false}}));
    stats->Open("appOpen", 1, 0, 0);
    Settle();
    EXPECT_EQ(stats->OpenQueue().size(), 1u);
    Tick(15);
    EXPECT_TRUE(stats->OpenQueue().empty());
    EXPECT_EQ(PostsSeen(), 2u);
    Tick(15);
    EXPECT_EQ(PostsSeen(), 2u);
}

// ---- The pass over earlier sessions ----------------------------------------------------------

class EarlierSessionsTest : public StatsUploadTest {
  protected:
    // Builds the time part of a session id as the controller does: 1704067100 becomes 04067100.
    static std::string Stamp(long long seconds) { return std::to_string(seconds).substr(2); }
};

TEST_F(EarlierSessionsTest, OpenFirstThenTheFiveNewestSessionsNewestFirstAndTheOlderOnesDeleted) {
    const long long now = 1704067200;
    std::vector<std::filesystem::path> sessions;
    for (int k = 1; k <= 7; ++k) {
        auto file = SpoolFolder() / (Stamp(now - 100 * k) + "_1234" + std::to_string(k) + "_counter_0");
        sdktest::WriteBytes(file, "p-old,gplay|row-" + std::to_string(k));
        sessions.push_back(file);
    }
    // Two groups of the newest session, uploaded one after the other.
    sdktest::WriteBytes(SpoolFolder() / (Stamp(now - 100) + "_12341_counter_1"), "p-old,gplay|row-1b");
    // At 900000 s this file is beyond the configured age of 864000 s. It is neither posted nor
    // deleted, unlike the sixth and seventh sessions, which are within the age but over the count
    // of five.
    auto pastAge = SpoolFolder() / (Stamp(now - 900000) + "_11111_counter_0");
    sdktest::WriteBytes(pastAge, "p-old,gplay|too-old");
    // Names that miss the pattern of number, number, counter and group: no parts at all, no group,
    // one part too many, and a first part that is not a number. The pass must leave such files
    // alone.
    const std::vector<std::string> strangers = {"junk", "1_2_counter", "1_2_counter_0_x", "x_1_counter_0"};
    for (const auto& name : strangers) sdktest::WriteBytes(SpoolFolder() / name, "p,gplay|stranger");
    // An empty file has nothing to post, so it is deleted without a request.
    auto empty = SpoolFolder() / (Stamp(now - 100) + "_12341_counter_2");
    sdktest::WriteBytes(empty, "");
    sdktest::WriteBytes(SpoolFolder() / "open", "d-0,gplay|PC,gplay,,,,1,,,appOpen,1,x");

    Make();
    Settle();
    auto posts = routes_->posts();
    // One open record, five sessions and the second group of the newest session make seven. The
    // limit counts sessions and not files, so that extra group does not push out the fifth
    // session.
    ASSERT_EQ(posts.size(), 7u);
    EXPECT_EQ(posts[0].field, "o");
    EXPECT_EQ(posts[0].value, "d-0,gplay|PC,gplay,,,,1,,,appOpen,1,x");
    std::vector<std::string> order;
    for (std::size_t i = 1; i < posts.size(); ++i) {
        EXPECT_EQ(posts[i].prefix, "p-old,gplay");
        order.push_back(posts[i].rows.at(0));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"row-1", "row-1b", "row-2", "row-3", "row-4", "row-5"}));
    for (int k = 0; k < 7; ++k) EXPECT_FALSE(std::filesystem::exists(sessions[k])) << k;
    EXPECT_FALSE(std::filesystem::exists(SpoolFolder() / "open"));
    EXPECT_FALSE(std::filesystem::exists(empty));
    EXPECT_TRUE(std::filesystem::exists(pastAge));
    for (const auto& name : strangers) EXPECT_TRUE(std::filesystem::exists(SpoolFolder() / name)) << name;
}

TEST_F(EarlierSessionsTest, AFailedUploadKeepsTheFileForALaterStart) {
    auto file = SpoolFolder() / (Stamp(1704067100) + "_12345_counter_0");
    sdktest::WriteBytes(file, "p-old,gplay|row");
    // No open file exists here, so this reply meets the post of the session file.
    server_.script("/stats", Reply::json({{"success", false}}));
    Make();
    Settle();
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(routes_->posts().empty());
}

TEST_F(EarlierSessionsTest, ThePassKeepsTheSettingsOfItsStartWhenTheyAreReplacedBeforeItRuns) {
    const long long now = 1704067200;
    std::vector<std::filesystem::path> sessions;
    for (int k = 1; k <= 3; ++k) {
        auto file = SpoolFolder() / (Stamp(now - 100 * k) + "_1234" + std::to_string(k) + "_counter_0");
        sdktest::WriteBytes(file, "p-old,gplay|row-" + std::to_string(k));
        sessions.push_back(file);
    }
    const std::string url = server_.baseUrl() + "/stats";
    auto settings = [&](const char* keep) {
        UseSettings(R"({"TWSDK": {"game_id": "brinzel", "AppVersion": "1"}, "TW_Stats": {"CurrentServerDetails": ")" +
                    url + R"(", "MaxOldSessionCount": ")" + keep + R"(", "MaxAgeForOldSessionFiles": "864000"}})");
    };
    // With a limit of 1 just the newest of the three sessions is posted and the other two are
    // deleted. Reading the later value of 5 would post all three.
    settings("1");

    // Every worker held, so the pass is still queued when the settings are replaced.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    for (int i = 0; i < 2; ++i) {
        // Shared ownership keeps the promise alive inside the job after this loop turn ends.
        // Waiting for it proves that a worker has taken the job before the next is submitted.
        auto started = std::make_shared<std::promise<void>>();
        auto running = started->get_future();
        ASSERT_TRUE(engine::Engine::Current()->SubmitJob([released, started](bool) {
            started->set_value();
            // The wait is bounded, so a test that stops early does not hold a worker forever.
            released.wait_for(std::chrono::seconds(10));
        }));
        ASSERT_EQ(running.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    Make();
    settings("5");
    release.set_value();
    Settle();

    auto posts = routes_->posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].rows.at(0), "row-1");
    for (const auto& file : sessions) EXPECT_FALSE(std::filesystem::exists(file)) << file;
}

// ---- Quit and the next start ---------------------------------------------------------------

TEST_F(StatsUploadTest, RowsPendingAtQuitWhileTheServerIsDownArriveAfterTheNextStart) {
    // Starting and stopping a server yields a loopback port on which nothing listens any more, so
    // posts to it fail without a scripted reply.
    devserver::DevServer gone;
    const std::string deadUrl = "http://127.0.0.1:" + std::to_string(gone.start()) + "/stats";
    gone.stop();
    UseStatsUrl(deadUrl);
    auto stats = Make();
    const std::string firstSession = stats->GetSessoinId();
    // The next lines leave data in each place it can wait: a spool file, the current batch, the
    // immediate buffer and the open queue.
    stats->Count("debug", 1, "k", "", "", "", "spooled", false);
    Tick(15);
    stats->Count("debug", 2, "k", "", "", "", "current", false);
    stats->Count("popup", 3, "k", "", "", "", "immediate", true);
    stats->Open("appOpen", 1, 0, 0);
    Settle();
    ASSERT_FALSE(stats->ImmediateBuffer().empty());
    ASSERT_EQ(stats->OpenQueue().size(), 1u);

    // Timers go off first, so no tick can move rows while the pending ones are written out.
    stats->EnableStatsTimers(false);
    stats->SpoolPendingForNextStart();
    std::string open = sdktest::ReadBytes(SpoolFolder() / "open");
    EXPECT_NE(open.find(",appOpen,1," + firstSession), std::string::npos);
    stats.reset();

    // The next process: a later second, the server back.
    sdktest::ResetSdkState();
    engine().Restart();
    // A minute later gives the new session an id with another time part, so the files on disk
    // belong to an earlier session.
    engine().clock().SetUtcMilliseconds(1704067200000 + 60000);
    UseStatsUrl(server_.baseUrl() + "/stats");
    auto next = Make();
    Settle();
    auto posts = routes_->posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].field, "o");
    EXPECT_EQ(posts[0].value, open);
    EXPECT_EQ(posts[1].prefix, "p-1,gplay");
    std::vector<std::string> genera;
    for (const auto& row : posts[1].rows) genera.push_back(Split(row, ',').at(6));
    // All three rows arrive in one post, in the order they were written to the group file: the
    // spooled row, then the current batch, then the immediate buffer.
    EXPECT_EQ(genera, (std::vector<std::string>{"spooled", "current", "immediate"}));
    // The rows keep the session in which they were counted, although the new session sends them.
    for (const auto& row : posts[1].rows) EXPECT_EQ(Split(row, ',').back(), firstSession);
    EXPECT_TRUE(TW::Utility::GetAllFiles(SpoolFolder())->empty());
}

// ---- Threads --------------------------------------------------------------------------------

TEST_F(StatsUploadTest, EightThreadsCountingWhileBothTimersRunDeliverEachRowExactlyOnce) {
    auto stats = Make();
    constexpr int kThreads = 8;
    constexpr int kRounds = 8;
    constexpr int kRowsPerRound = 50;
    // Each thread counts a share of its rows per round, while that round's ticks run on the
    // workers, so counting meets batch switches, spool passes and uploads.
    std::atomic<int> round{-1};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // The controller is captured by value and the round by reference; the reference stays
        // valid because the threads are joined before the test ends.
        writers.emplace_back([stats, t, &round] {
            for (int r = 0; r < kRounds; ++r) {
                // If the rounds stop advancing, a writer gives up waiting after 20 s and counts
                // anyway, so the join below cannot hang on it.
                auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (round.load() < r && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
                for (int i = 0; i < kRowsPerRound; ++i)
                    stats->Count("debug", i, "k", "", "", "",
                                 std::to_string(t) + "-" + std::to_string(r) + "-" + std::to_string(i), false);
            }
        });
    }
    for (int r = 0; r < kRounds; ++r) {
        round = r;
        // Steps the engine without waiting for its workers, unlike Tick, so spool and upload work
        // overlaps with the counting. Each step is one spool period and each fourth one also an
        // upload period.
        engine().StepWith(15, 1);
    }
    for (auto& w : writers) w.join();
    Settle();
    // Long enough for the last rows' batch to leave the current group and go out.
    TickFor(180);
    std::set<std::string> seen;
    std::size_t total = 0;
    for (const auto& row : routes_->rows()) {
        ++total;
        seen.insert(Split(row, ',').at(6));
    }
    // 8 threads, 8 rounds and 50 rows make 3200. Each row has its own genus, such as 7-7-49, so
    // the total shows a repeated row and the set shows a lost one; both must match.
    EXPECT_EQ(total, std::size_t(kThreads * kRounds * kRowsPerRound));
    EXPECT_EQ(seen.size(), std::size_t(kThreads * kRounds * kRowsPerRound));
    EXPECT_TRUE(stats->PendingRows().empty());
    auto left = TW::Utility::GetAllFiles(SpoolFolder());
    ASSERT_TRUE(left.has_value());
    EXPECT_TRUE(left->empty());
}

}  // namespace
