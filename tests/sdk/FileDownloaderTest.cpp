// One timed download: success, failure replies, a server that never answers (on the manual
// clock), a stop request, and a retry to the same file after an abandoned transfer.
#include <gtest/gtest.h>

#include <future>

#include "ContentTestSupport.h"
#include "sdk/FileDownloader.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TW::FileDownloader;

// Runs downloads from a local server into one target file and checks the result, the file left
// behind and the events raised. Tests that need a pending transfer start it on a background
// thread, wait until the server has seen the request, and only then move the manual clock or
// cancel. The time limit is thus measured on the engine clock, while the waits on futures use real
// time.
class FileDownloaderTest : public sdktest::ContentTest {
  protected:
    std::string target() { return (dataDir() / "downloads/file.gz").string(); }
    std::future<bool> StartInBackground(const std::string& url, std::int64_t limitMs,
                                        engine::CancellationToken stop = {}) {
        // Everything is captured by value and the path is worked out on the calling thread, so the
        // background thread does not touch the fixture.
        return std::async(std::launch::async, [url, limitMs, stop, path = target()] {
            FileDownloader downloader(url, path);
            return downloader.StartDownload(limitMs, stop);
        });
    }
    sdktest::DownloaderEvents events;
};

TEST_F(FileDownloaderTest, ACompleteReplyLandsAtTheTarget) {
    Serve({{"file.gz", "payload"}});
    // The older file has other contents, so the check below proves that a download replaces what
    // was there.
    sdktest::WriteBytes(target(), "stale");
    FileDownloader downloader(archiveUrl("file.gz"), target());
    EXPECT_TRUE(downloader.StartDownload(20000));
    EXPECT_FALSE(downloader.error());
    EXPECT_TRUE(downloader.isSemaphoreDisposed());
    EXPECT_EQ(sdktest::ReadBytes(target()), "payload");
    EXPECT_TRUE(Logged("semaphore dispose : 0"));
}

TEST_F(FileDownloaderTest, AFailedReplyLeavesNoFile) {
    sdktest::WriteBytes(target(), "stale");
    server.script("/dlc/file.gz", devserver::Reply::text("gone", 404));
    FileDownloader downloader(archiveUrl("file.gz"), target());
    EXPECT_FALSE(downloader.StartDownload(20000));
    EXPECT_TRUE(downloader.error());
    // The older file is gone too: a failed download does not leave earlier contents that could
    // pass for the new ones.
    EXPECT_FALSE(fs::exists(target()));
    EXPECT_EQ(events.all(), (std::vector<std::string>{"Download error! : " + archiveUrl("file.gz")}));
}

TEST_F(FileDownloaderTest, EmptyAddressOrTargetIsRefused) {
    try {
        // The constructor itself throws, with the name of the empty argument as its text, so no
        // download is started.
        FileDownloader("", target());
        ADD_FAILURE();
    } catch (const TW::TWException& error) {
        EXPECT_STREQ(error.what(), "url");
    }
    try {
        FileDownloader(archiveUrl("x"), "");
        ADD_FAILURE();
    } catch (const TW::TWException& error) {
        EXPECT_STREQ(error.what(), "fullPathWhereToSave");
    }
}

TEST_F(FileDownloaderTest, AServerThatNeverAnswersFailsAtTheLimitAndARetryThenSucceeds) {
    Serve({{"file.gz", "fresh"}});
    // The scripted reply answers the first request only; the retry gets the "fresh" file served
    // above.
    server.script("/dlc/file.gz", devserver::Reply{.status = 200, .body = "late", .delay = 120s});
    auto pending = StartInBackground(archiveUrl("file.gz"), 20000);
    // The request must have arrived before the clock moves, or the advance could pass before the
    // transfer has begun.
    ASSERT_TRUE(server.waitForRequests(1, 10s));
    // 19999 ms is one short of the limit, so the download must still be pending; the single
    // millisecond added next reaches 20000 exactly.
    engine().clock().AdvanceMilliseconds(19999);
    EXPECT_EQ(pending.wait_for(50ms), std::future_status::timeout);
    engine().clock().AdvanceMilliseconds(1);
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(pending.get());
    EXPECT_FALSE(fs::exists(target()));

    // The abandoned transfer was stopped: the retry owns the file alone.
    FileDownloader retry(archiveUrl("file.gz"), target());
    EXPECT_TRUE(retry.StartDownload(20000));
    EXPECT_EQ(sdktest::ReadBytes(target()), "fresh");
}

TEST_F(FileDownloaderTest, AStopRequestEndsTheWait) {
    server.script("/dlc/file.gz", devserver::Reply{.status = 200, .body = "late", .delay = 120s});
    Serve({{"file.gz", "x"}});
    engine::CancellationTokenSource stop;
    auto pending = StartInBackground(archiveUrl("file.gz"), 20000, stop.Token());
    ASSERT_TRUE(server.waitForRequests(1, 10s));
    // The clock is not advanced in this test, so the time limit cannot be what ends the wait.
    stop.Cancel();
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(pending.get());
}

TEST_F(FileDownloaderTest, TheSemaphoreWaitsOnTheEngineClock) {
    TW::ClockSemaphore semaphore;
    // The manual clock stands still, so these 1000 ms do not run out by themselves and only
    // Release can end the wait with true.
    auto waiting = std::async(std::launch::async, [&] { return semaphore.Wait(1000ms); });
    EXPECT_EQ(waiting.wait_for(20ms), std::future_status::timeout);
    semaphore.Release();
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(waiting.get());

    semaphore.Release();
    EXPECT_TRUE(semaphore.Wait(0ms));  // a count already there is taken at once
    // The single count was taken by the wait above, so a zero wait now fails at once.
    EXPECT_FALSE(semaphore.Wait(0ms));
}

}  // namespace
