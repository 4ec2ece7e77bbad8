// The SDK file helpers with real files, the statistics shortcut and the failure report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "SdkTestSupport.h"
#include "platform/device/CrashReporter.h"
#include "sdk/CrashReportUtils.h"
#include "sdk/ErrorResponse.h"
#include "sdk/StatsSink.h"
#include "sdk/TWException.h"
#include "sdk/Utility.h"
#include "services/StatsController.h"

namespace {

using TW::Utility;

// Adds nothing to the base fixture except a suite name. The tests take dataDir() and log() from
// that base, and build every path under dataDir().
class UtilityTest : public sdktest::SdkTest {};

TEST_F(UtilityTest, AppendingToAMissingFileLeavesExactlyTheText) {
    auto file = dataDir() / "spool" / "stats.txt";
    ASSERT_TRUE(Utility::CreateDir(file.parent_path()));
    EXPECT_TRUE(Utility::AppendDataToFile(file, "row1"));
    // Compared byte for byte, so the append may not add a separator of its own; the next call has
    // to bring its own newline.
    EXPECT_EQ(sdktest::ReadBytes(file), "row1");
    EXPECT_TRUE(Utility::AppendDataToFile(file, "\nrow2"));
    EXPECT_EQ(Utility::ReadFromFile(file), "row1\nrow2");
}

TEST_F(UtilityTest, WriteToFileReplacesTheWholeContentAndFailsWithoutHarm) {
    auto file = dataDir() / "a.txt";
    EXPECT_TRUE(Utility::WriteToFile(file, "a much longer first content"));
    EXPECT_TRUE(Utility::WriteToFile(file, "short"));
    EXPECT_EQ(sdktest::ReadBytes(file), "short");
    // A folder that does not exist: false, and no stray temporary file anywhere.
    EXPECT_FALSE(Utility::WriteToFile(dataDir() / "missing" / "b.txt", "x"));
    auto files = Utility::GetAllFiles(dataDir());
    ASSERT_TRUE(files);
    for (const auto& f : *files) EXPECT_EQ(f.find(".tmp-"), std::string::npos) << f;
}

// A temporary file's name is a dot, the target's name, ".tmp-" and six characters. The four files
// below vary one part at a time to show what a write to a.txt may remove.
TEST_F(UtilityTest, AWriteSweepsTheTemporaryFilesThatKilledWritesOfItsTargetLeft) {
    const auto folder = dataDir() / "cache";
    sdktest::WriteBytes(folder / ".a.txt.tmp-Xk29Qa", "{\"half");
    sdktest::WriteBytes(folder / ".a.txt.tmp-0bZ9aa", "");
    sdktest::WriteBytes(folder / ".b.txt.tmp-Xk29Qa", "another target's");
    // "notmine" has seven characters where the real suffix has six, so the sweep must not treat
    // the file as its own, even though the prefix matches.
    sdktest::WriteBytes(folder / ".a.txt.tmp-notmine", "not a temporary file's name");

    EXPECT_TRUE(Utility::WriteToFile(folder / "a.txt", "whole"));
    EXPECT_EQ(sdktest::ReadBytes(folder / "a.txt"), "whole");
    EXPECT_FALSE(std::filesystem::exists(folder / ".a.txt.tmp-Xk29Qa"));
    EXPECT_FALSE(std::filesystem::exists(folder / ".a.txt.tmp-0bZ9aa"));
    EXPECT_TRUE(std::filesystem::exists(folder / ".b.txt.tmp-Xk29Qa"));
    EXPECT_TRUE(std::filesystem::exists(folder / ".a.txt.tmp-notmine"));
}

TEST_F(UtilityTest, AWriteLeavesTheTemporaryFileOfAWriteStillUnderWay) {
    const auto folder = dataDir() / "cache";
    const auto live = folder / ".a.txt.tmp-L1ve00";
    sdktest::WriteBytes(live, "being written");
    // What a writer in another process holds while it writes.
    const int fd = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // An flock lock belongs to the open file description, not to the process. A lock held through
    // this descriptor therefore blocks an attempt made through another open of the file, even in
    // the same process, which lets one test play both writers.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    EXPECT_TRUE(Utility::WriteToFile(folder / "a.txt", "whole"));
    EXPECT_TRUE(std::filesystem::exists(live));
    ::close(fd);
    // Closing the only descriptor released the lock, so this second write finds the same file
    // unlocked and sweeps it.
    EXPECT_TRUE(Utility::WriteToFile(folder / "a.txt", "again"));
    EXPECT_FALSE(std::filesystem::exists(live)) << "once its writer is gone it is stale";
}

// Four threads each write 25 times, so 100 writes compete for one target, and each also sweeps a
// folder where the others may have temporary files in progress.
TEST_F(UtilityTest, ConcurrentWritersOfOneTargetAllSucceedAndLeaveNoTemporaryFile) {
    const auto file = dataDir() / "shared.txt";
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run; file and the
        // atomic failures are shared by reference and outlive the threads thanks to the joins
        // below.
        writers.emplace_back([&, t] {
            for (int k = 0; k < 25; ++k)
                if (!Utility::WriteToFile(file, "writer " + std::to_string(t))) ++failures;
        });
    }
    for (auto& w : writers) w.join();
    EXPECT_EQ(failures.load(), 0) << "a sweep must never take a temporary file still being written";
    // rfind with position 0 can match only at the start, making this a prefix check. Which thread
    // writes last is not fixed, so the number after the prefix is left open.
    EXPECT_EQ(sdktest::ReadBytes(file).rfind("writer ", 0), 0u);
    // Walks the folder directly because GetAllFiles leaves temporary names out of its result, as
    // the listing test below expects, and would not reveal a leftover.
    for (const auto& entry : std::filesystem::directory_iterator(dataDir()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(UtilityTest, AWrittenFileIsTheUsersOnlyUnlessSharedWhichTheUmaskNarrows) {
    struct Case {
        Utility::FileAccess access;
        mode_t umask;
        mode_t mode;
    };
    // With umask 0 nothing is masked, so the 0600 of the first case must come from the write
    // itself. The shared cases let the umask decide: 022 leaves 0644, while 077 takes away all
    // group and other bits and leaves 0600.
    for (const Case& c : {Case{Utility::FileAccess::OwnerOnly, 0, 0600}, Case{Utility::FileAccess::Shared, 022, 0644},
                          Case{Utility::FileAccess::Shared, 077, 0600}}) {
        const auto file = dataDir() / "mode.txt";
        (void)Utility::DeleteFile(file);
        // The umask is process-wide, so it is put back straight after the write. The check in
        // between is an EXPECT, which does not return early on failure and so cannot skip the
        // restore.
        const mode_t previous = ::umask(c.umask);
        EXPECT_TRUE(Utility::WriteToFile(file, "m", c.access));
        ::umask(previous);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // Masking with 0777 drops the file type bits that st_mode also carries.
        EXPECT_EQ(st.st_mode & 0777, c.mode) << "umask " << std::oct << c.umask;
    }
}

TEST_F(UtilityTest, CreateFileMakesANewlineFileAndKeepsAnExistingOne) {
    auto file = dataDir() / "c.txt";
    EXPECT_TRUE(Utility::CreateFile(file));
    EXPECT_EQ(sdktest::ReadBytes(file), "\n");
    // Content other than the newline shows that the second CreateFile reports success without
    // rewriting the file.
    sdktest::WriteBytes(file, "kept");
    EXPECT_TRUE(Utility::CreateFile(file));
    EXPECT_EQ(sdktest::ReadBytes(file), "kept");
}

TEST_F(UtilityTest, ReadingAMissingFileGivesTheEmptyTextAndSaysSo) {
    TWLogger::Init(0);
    // An empty result alone could also mean an empty file; here only the log line tells the two
    // apart. ReadWholeFile, tested next, makes the difference in its return value.
    EXPECT_EQ(Utility::ReadFromFile(dataDir() / "none.txt"), "");
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "[INFO]: [TWSDK/Utility]: File doesnot exist"));
}

TEST_F(UtilityTest, AWholeReadTellsAnUnreadableFileFromAnEmptyOne) {
    sdktest::WriteBytes(dataDir() / "empty.txt", "");
    // The length is given because building the string from the bare literal would stop at the null
    // byte and keep only "a". The "\r\n" must come back unchanged too.
    sdktest::WriteBytes(dataDir() / "full.bin", std::string("a\0b\r\n", 5));
    EXPECT_EQ(Utility::ReadWholeFile(dataDir() / "empty.txt"), std::optional<std::string>(""));
    EXPECT_EQ(Utility::ReadWholeFile(dataDir() / "full.bin"), std::optional<std::string>(std::string("a\0b\r\n", 5)));
    EXPECT_FALSE(Utility::ReadWholeFile(dataDir() / "none.txt").has_value());
    EXPECT_FALSE(Utility::ReadWholeFile(dataDir()).has_value()) << "a folder is not an empty file";
}

TEST_F(UtilityTest, ListingGivesAbsentForAMissingFolderAndOnlyDirectFiles) {
    EXPECT_FALSE(Utility::GetAllFiles(dataDir() / "nowhere").has_value());
    auto empty = dataDir() / "empty";
    ASSERT_TRUE(Utility::CreateDir(empty));
    // An ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(Utility::GetAllFiles(empty).has_value());
    EXPECT_TRUE(Utility::GetAllFiles(empty)->empty());

    auto folder = dataDir() / "dl";
    sdktest::WriteBytes(folder / "b.bin", "b");
    sdktest::WriteBytes(folder / "a.bin", "a");
    sdktest::WriteBytes(folder / "sub" / "deep.bin", "d");
    sdktest::WriteBytes(folder / ".a.bin.tmp-Q7rT2x", "a write killed midway");
    // b.bin was written first, yet a.bin is expected first, so the listing has to be sorted. The
    // file in sub and the temporary file are both left out.
    EXPECT_EQ(*Utility::GetAllFiles(folder),
              (std::vector<std::string>{(folder / "a.bin").string(), (folder / "b.bin").string()}));
}

TEST_F(UtilityTest, DeleteAndRenameReportAsTheySay) {
    auto file = dataDir() / "d.txt";
    EXPECT_TRUE(Utility::DeleteFile(file)) << "never there counts as gone";
    sdktest::WriteBytes(file, "d");
    EXPECT_TRUE(Utility::DeleteFile(file));
    EXPECT_FALSE(Utility::FileExists(file));

    Utility::RenameFile(dataDir() / "none", dataDir() / "other");  // nothing happens
    EXPECT_FALSE(Utility::FileExists(dataDir() / "other"));
    sdktest::WriteBytes(file, "moved");
    Utility::RenameFile(file, dataDir() / "e.txt");
    EXPECT_EQ(sdktest::ReadBytes(dataDir() / "e.txt"), "moved");
    EXPECT_FALSE(Utility::FileExists(file));
    // The rename above moved the file away, so it is made again. A missing source is ignored, but
    // an existing source with no destination folder must throw.
    sdktest::WriteBytes(file, "x");
    EXPECT_THROW(Utility::RenameFile(file, dataDir() / "no-folder" / "f.txt"), std::filesystem::filesystem_error);
}

TEST_F(UtilityTest, StatisticsRowsSentBeforeTheControllerExistsReachItFirstWhenItIsMade) {
    Utility::sendStats("debug", 1, "k", "p", "c", "f", "g");
    EXPECT_EQ(TW::StatsSink::WaitingRows().size(), 1u);
    EXPECT_EQ(TW::StatsSink::Pid(), "");
    auto stats = TW::StatsController::GetSharedController("p-1", "d-1", "brinzel", 15, 60);
    Utility::sendStats("debug", 2, "k", "p", "c", "f", "g");
    // Order matters: the row that waited in StatsSink comes before the one sent directly. Both
    // carry the controller's country, even the row sent before the controller existed.
    EXPECT_EQ(stats->PendingRows(), (std::vector<TW::StatsRow>{{"debug", 1, "k", "p", "c", "f", "g", false, stats->country()},
                                                               {"debug", 2, "k", "p", "c", "f", "g", false, stats->country()}}));
    EXPECT_TRUE(TW::StatsSink::WaitingRows().empty());
    EXPECT_EQ(TW::StatsSink::Pid(), "p-1");
}

TEST_F(UtilityTest, RowsWaitingForAControllerAreBoundedAndTheOldestGoFirst) {
    const std::size_t bound = TW::StatsSink::kMaxWaitingRows;
    // Counts run from 0 to bound + 1. The two rows over the limit push out counts 0 and 1, leaving
    // count 2 at the front and a drop total of 2.
    for (std::size_t i = 0; i < bound + 2; ++i)
        Utility::sendStats("debug", static_cast<std::int32_t>(i), "", "", "", "", "");
    auto waiting = TW::StatsSink::WaitingRows();
    ASSERT_EQ(waiting.size(), bound);
    EXPECT_EQ(waiting.front().count, 2);
    EXPECT_EQ(TW::StatsSink::DroppedRows(), 2u);
    EXPECT_TRUE(log().Contains("the oldest are dropped"));
}

TEST_F(UtilityTest, ADroppedControllerNoLongerTakesRows) {
    auto stats = TW::StatsController::GetSharedController("p-1", "d-1", "brinzel", 15, 60);
    // The local shared pointer keeps the controller alive after the reset, so its pending rows can
    // still be inspected. The next row must go back to waiting in StatsSink.
    TW::StatsController::Reset();
    Utility::sendStats("debug", 3, "k", "p", "c", "f", "g");
    EXPECT_TRUE(stats->PendingRows().empty());
    EXPECT_EQ(TW::StatsSink::WaitingRows().size(), 1u);
}

TEST_F(UtilityTest, AFailureReportSendsTheFullTextAsBreadcrumbAndToTheSink) {
    auto sink = std::make_shared<platform::RecordingCrashSink>();
    auto reporter = std::make_shared<platform::LocalCrashReporter>(platform::LocalCrashReporterSettings{});
    reporter->addSink(sink);
    TWLogger::SetCrashReporter(reporter);
    // Breadcrumbs reach the reporter only once this is switched on, as the last test shows.
    TWLogger::InitCrashReporting(true);

    std::vector<std::any> delivered;
    TW::TWException failure("Not able to authenticate",
                            std::make_exception_ptr(std::runtime_error("connection Failure")));
    Utility::HandleBremException(
        failure, [&](const std::any& payload) { delivered.push_back(payload); }, TW::CrashReportAction::Login);

    // The full text is the outer message, then a line break and " ---> ", then the message of the
    // wrapped cause. The callback and the breadcrumb must both carry it.
    const std::string text = "Not able to authenticate\n ---> connection Failure";
    ASSERT_EQ(delivered.size(), 1u);
    // The pointer form of any_cast gives null on a type mismatch instead of throwing. The payload
    // must hold exactly a shared_ptr to ErrorResponse for this to succeed.
    auto* response = std::any_cast<std::shared_ptr<TW::ErrorResponse>>(&delivered[0]);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ((*response)->error, text);
    auto events = sink->events();
    ASSERT_EQ(events.size(), 1u);
    // The prefix comes from the action passed in: Login gives "Login_" before the text.
    EXPECT_EQ(events[0].message, "Login_" + text);
}

TEST_F(UtilityTest, AreaBreadcrumbsAreSilentWhileCrashReportingIsOff) {
    auto sink = std::make_shared<platform::RecordingCrashSink>();
    auto reporter = std::make_shared<platform::LocalCrashReporter>(platform::LocalCrashReporterSettings{});
    reporter->addSink(sink);
    TWLogger::SetCrashReporter(reporter);
    // The reporter and its sink are already in place, so the silence can come only from crash
    // reporting not being switched on yet.
    TW::CrashReportUtils::sendCrashLogs(TW::CrashReportAction::DLC, "off");
    EXPECT_TRUE(sink->events().empty());
    TWLogger::InitCrashReporting(true);
    TW::CrashReportUtils::sendCrashLogs(TW::CrashReportAction::CrossPromo, "on");
    // One event, not two: the message sent while reporting was off is dropped, not kept for later
    // delivery.
    ASSERT_EQ(sink->events().size(), 1u);
    EXPECT_EQ(sink->events()[0].message, "CrossPromo_on");
}

}  // namespace
