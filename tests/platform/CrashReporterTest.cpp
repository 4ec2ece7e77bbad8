// Tests of the local crash reporter: events reach the file and the sinks, an exception carries the
// custom keys and recent breadcrumbs, a disabled reporter stays silent, a failed write is counted;
// the file survives writers killed at any point, stays under its limit and is private.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <numeric>
#include <random>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/device/CrashReporter.h"
#include "tests/platform/TestDir.h"

namespace {

using platform::CrashEvent;
using platform::LocalCrashReporter;
using platform::LocalCrashReporterSettings;
using platform::RecordingCrashSink;

// Reads strictly: parse() throws on a malformed line and fails the test, whereas readRecords()
// skips such lines.
std::vector<nlohmann::json> lines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

class CrashReporterTest : public ::testing::Test {
  protected:
    void SetUp() override { dir = freshTestDir(); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    LocalCrashReporterSettings settings() {
        LocalCrashReporterSettings s;
        s.file = dir / "crash.log";
        // The clock reads the fixture's field on every call, so a test moves time by changing now.
        // The reporter must not outlive the fixture, which holds because each reporter is local to
        // a test body.
        s.clock = [this] { return now; };
        // Kept small so that a test with three breadcrumbs already shows the oldest one being left
        // out of a report.
        s.breadcrumbsKept = 2;
        return s;
    }
    std::filesystem::path dir;
    std::int64_t now = 1700000000000;
};

TEST_F(CrashReporterTest, EventsReachTheFileAndTheSinksInOrder) {
    LocalCrashReporter reporter(settings());
    auto sink = std::make_shared<RecordingCrashSink>();
    reporter.addSink(sink);

    reporter.setCustomKey("pid", "p-17");
    reporter.breadcrumb("login_screen_loginScene_START");
    // The first breadcrumb keeps the time 1700000000000, while everything recorded after this line
    // carries 1700000000005.
    now += 5;
    reporter.breadcrumb("login_screen_loginScene_BUTTON_guest");
    reporter.breadcrumb("lobby_screen_lobbyScene_START");
    reporter.recordException("TWException", "connection Failure");

    auto events = sink->events();
    // One custom key, three breadcrumbs and one exception make five events, and the file must hold
    // the same five as lines.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, CrashEvent::Kind::CustomKey);
    EXPECT_EQ(events[1].message, "login_screen_loginScene_START");
    EXPECT_EQ(events[4].kind, CrashEvent::Kind::Exception);
    EXPECT_EQ(events[4].type, "TWException");
    EXPECT_EQ(events[4].timeMs, 1700000000005);

    auto written = lines(dir / "crash.log");
    ASSERT_EQ(written.size(), 5u);
    // The whole object is compared, so an additional field in a breadcrumb record would fail the
    // test too.
    EXPECT_EQ(written[1],
              (nlohmann::json{
                  {"time", 1700000000000}, {"kind", "breadcrumb"}, {"message", "login_screen_loginScene_START"}}));
    const auto& report = written[4];
    EXPECT_EQ(report["kind"], "exception");
    EXPECT_EQ(report["message"], "connection Failure");
    EXPECT_EQ(report["keys"], (nlohmann::json{{"pid", "p-17"}}));
    // Only the most recent breadcrumbs ride along.
    EXPECT_EQ(report["breadcrumbs"],
              (nlohmann::json{"login_screen_loginScene_BUTTON_guest", "lobby_screen_lobbyScene_START"}));
}

TEST_F(CrashReporterTest, ALaterValueOfAKeyReplacesTheEarlierOne) {
    LocalCrashReporter reporter(settings());
    reporter.setCustomKey("scene", "login_screen");
    reporter.setCustomKey("scene", "lobby_screen");
    EXPECT_EQ(reporter.customKeys(), (std::map<std::string, std::string>{{"scene", "lobby_screen"}}));
}

TEST_F(CrashReporterTest, ADisabledReporterWritesNothing) {
    auto s = settings();
    s.enabled = false;
    LocalCrashReporter reporter(s);
    auto sink = std::make_shared<RecordingCrashSink>();
    // The sink is attached even though the reporter is disabled, to show that neither the file nor
    // the sinks receive anything.
    reporter.addSink(sink);
    reporter.breadcrumb("x");
    reporter.recordException("E", "m");
    EXPECT_TRUE(sink->events().empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "crash.log"));
}

TEST_F(CrashReporterTest, AnUnwritableFileIsCountedAndTheSinksStillHearIt) {
    auto s = settings();
    // The parent folder does not exist and the reporter does not create it, so the write fails.
    // The failure is only counted, and the caller sees no exception.
    s.file = dir / "missing-folder" / "crash.log";
    LocalCrashReporter reporter(s);
    auto sink = std::make_shared<RecordingCrashSink>();
    reporter.addSink(sink);
    reporter.breadcrumb("x");
    EXPECT_EQ(reporter.failedWrites(), 1u);
    EXPECT_EQ(sink->events().size(), 1u);
}

// Returns nullopt for a file that cannot be opened, which keeps a missing file apart from an empty
// one.
std::optional<std::string> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

TEST_F(CrashReporterTest, ATornLastLineIsCutBeforeTheNextRecordAndSkippedWhenRead) {
    const auto file = dir / "crash.log";
    const std::string whole = R"({"time":1,"kind":"breadcrumb","message":"a"})";
    // The second line stops in the middle of a value and has no newline, as a write cut short
    // would leave it.
    writeBytes(file, whole + "\n" + R"({"time":2,"kind":"bread)");
    // Reading alone must already skip the fragment, before any reporter has repaired the file.
    EXPECT_EQ(LocalCrashReporter::readRecords(file), std::vector<std::string>{whole});

    LocalCrashReporter reporter(settings());
    reporter.breadcrumb("b");
    auto records = LocalCrashReporter::readRecords(file);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], whole);
    EXPECT_EQ(nlohmann::json::parse(records[1])["message"], "b");
    EXPECT_EQ(readBytes(file)->find("bread\""), std::string::npos) << "the fragment is gone";

    // A fragment with no line before it, and lines that are not records, are skipped too.
    writeBytes(file, "not json\n[1]\n" + whole + "\n{\"time\":");
    // "[1]" is valid JSON but not an object, so being parseable is not enough to count as a
    // record.
    EXPECT_EQ(LocalCrashReporter::readRecords(file), std::vector<std::string>{whole});
    writeBytes(file, "{\"ti");
    // The test has rewritten the file behind this reporter's back, so the reporter must look at
    // the actual end of the file for each record. With no newline anywhere, the cut goes back to
    // the first byte and only the new record remains.
    reporter.breadcrumb("c");
    ASSERT_EQ(LocalCrashReporter::readRecords(file).size(), 1u);
    EXPECT_TRUE(LocalCrashReporter::readRecords(dir / "missing").empty());
}

TEST_F(CrashReporterTest, TheFileStaysUnderItsLimitByDroppingTheOldestRecords) {
    auto s = settings();
    // A record here takes about 65 bytes, so 300 of them come to nearly ten times the limit and
    // the file has to be trimmed repeatedly.
    s.maxFileBytes = 2000;
    LocalCrashReporter reporter(s);
    for (int i = 0; i < 300; ++i) {
        reporter.breadcrumb("crumb-" + std::to_string(i));
        // Checked after every record, so the file may not exceed the limit even between two trims.
        ASSERT_LE(std::filesystem::file_size(s.file), s.maxFileBytes);
    }
    auto records = LocalCrashReporter::readRecords(s.file);
    ASSERT_GT(records.size(), 10u);
    EXPECT_EQ(nlohmann::json::parse(records.back())["message"], "crumb-299");
    // The newest records, none missing in between.
    const int first = 300 - static_cast<int>(records.size());
    // With 25 records left, first is 275, so the list must run from crumb-275 to crumb-299 without
    // a gap.
    for (std::size_t k = 0; k < records.size(); ++k)
        EXPECT_EQ(nlohmann::json::parse(records[k])["message"], "crumb-" + std::to_string(first + k));
    // Dropping old records to make room is normal operation and does not count as a failed write.
    EXPECT_EQ(reporter.failedWrites(), 0u);

    reporter.breadcrumb(std::string(3000, 'x'));  // larger than the whole file may be
    EXPECT_EQ(reporter.failedWrites(), 1u);
    // The oversized record is refused and counted, and the existing records are not sacrificed for
    // it.
    EXPECT_EQ(nlohmann::json::parse(LocalCrashReporter::readRecords(s.file).back())["message"], "crumb-299");
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename(), "crash.log") << "no temporary left behind";
}

TEST_F(CrashReporterTest, TheFileIsReadableByItsOwnerOnly) {
    const auto file = dir / "crash.log";
    // With the mask at 0 the file gets exactly the mode the reporter asks for, so a restrictive
    // mask in the environment cannot hide a mode that is too open.
    const mode_t old = ::umask(0);
    {
        LocalCrashReporter reporter(settings());
        reporter.breadcrumb("a");
    }
    ::umask(old);
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0600));

    // A file an older version left readable by others is restricted at the next record.
    std::filesystem::permissions(file, std::filesystem::perms(0644));
    // A new reporter opens the existing file, so the mode must be corrected on a file it did not
    // create itself.
    LocalCrashReporter reporter(settings());
    reporter.breadcrumb("b");
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0600));
}

// Children write numbered records and acknowledge each through a pipe once its call returned; each
// is killed at a random point. Every acknowledged record must read back, in order, and no line may
// hold two records.
TEST_F(CrashReporterTest, WritersKilledAtRandomPointsLoseNoCompleteRecord) {
    const auto file = dir / "crash.log";
    // The seed differs on each run and is printed with any failure, so the same paddings and kill
    // points can be chosen again. The exact instant at which a kill lands still varies.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    constexpr int kRounds = 100;
    constexpr int kRecordsPerChild = 100;
    // Holds the number of the last acknowledged record for each round, indexed by round.
    std::vector<int> acknowledged;
    for (int round = 0; round < kRounds; ++round) {
        int ack[2];
        ASSERT_EQ(::pipe(ack), 0);
        // A different record size per round makes the kills land at different stages of a write.
        const int padding = std::uniform_int_distribution<int>(0, 2000)(random);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ack[0]);
            LocalCrashReporterSettings s;
            // All rounds append to one file, so each child may find the torn tail of its
            // predecessor and has to cut it before writing.
            s.file = file;
            // 10,000 records of a little over 2,100 bytes at most come to some 22 MB, far below
            // this limit. Trimming would drop old records and look like a loss.
            s.maxFileBytes = 256 * 1024 * 1024;
            LocalCrashReporter reporter(s);
            for (std::int32_t i = 0; i < kRecordsPerChild; ++i) {
                // The message reads round/number/padding, for example "7/12/ppp", so the check
                // below can tell where each line came from.
                reporter.breadcrumb(std::to_string(round) + "/" + std::to_string(i) + "/" +
                                    std::string(static_cast<std::size_t>(padding + i), 'p'));
                // The number is sent only after breadcrumb() has returned, so an acknowledged
                // record must already be in the file. _exit() leaves without running the exit
                // handlers inherited from the test process.
                if (::write(ack[1], &i, sizeof i) != sizeof i) ::_exit(3);
            }
            // A child that has written everything waits here to be killed and so never returns
            // into the test framework.
            for (;;) ::pause();
        }
        ::close(ack[1]);
        const int killAfter = std::uniform_int_distribution<int>(0, kRecordsPerChild - 1)(random);
        int last = -1;
        for (;;) {
            pollfd wait{ack[0], POLLIN, 0};
            // Stops once the chosen record is acknowledged, or after ten seconds without news. In
            // the latter case last stays below killAfter and the round is reported as stalled.
            if (last >= killAfter || ::poll(&wait, 1, 10000) != 1) break;
            std::int32_t n = 0;
            if (::read(ack[0], &n, sizeof n) != sizeof n) break;
            last = n;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting first matters for the loop below: once the child is dead no writing end of the
        // pipe remains open, so reading ends at end of file instead of blocking.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own: " << status;
        // Acknowledgements sent before the kill landed.
        for (std::int32_t n = 0; ::read(ack[0], &n, sizeof n) == sizeof n;) last = n;
        ::close(ack[0]);
        ASSERT_GE(last, killAfter) << "round " << round << " stalled";
        acknowledged.push_back(last);
    }

    auto text = readBytes(file);
    ASSERT_TRUE(text.has_value());
    std::map<int, std::vector<int>> seen;  // round -> record numbers, in file order
    std::size_t from = 0;
    // Only text that ends in a newline is examined, so a fragment left by the last kill is ignored
    // here.
    for (auto end = text->find('\n'); end != std::string::npos; from = end + 1, end = text->find('\n', from)) {
        // With exceptions turned off, a broken line yields a discarded value, which is not an
        // object, and the assertion can report its position.
        auto line = nlohmann::json::parse(text->substr(from, end - from), nullptr, false);
        ASSERT_TRUE(line.is_object()) << "a glued or broken line at byte " << from;
        const std::string message = line["message"];
        const auto slash = message.find('/');
        // In "7/12/ppp" the first slash is at 1 and the next at 4, so the round is "7" and the
        // number is the two characters from position 2, "12".
        seen[std::stoi(message.substr(0, slash))].push_back(
            std::stoi(message.substr(slash + 1, message.find('/', slash + 1) - slash - 1)));
    }
    // readRecords() must agree with this independent count, neither skipping a valid line nor
    // adding one.
    EXPECT_EQ(LocalCrashReporter::readRecords(file).size(),
              std::accumulate(seen.begin(), seen.end(), std::size_t{0},
                              [](std::size_t sum, const auto& round) { return sum + round.second.size(); }));
    for (int round = 0; round < kRounds; ++round) {
        // A round without any line gets an empty list here and then fails the size check.
        const auto& numbers = seen[round];
        // All acknowledged ones, and at most the one being written when the kill came.
        ASSERT_GE(numbers.size(), static_cast<std::size_t>(acknowledged[round] + 1)) << "round " << round;
        // If 41 was the last acknowledged number, records 0 to 41 make at least 42. Record 42 may
        // have been written completely without being acknowledged, so 43 is the most.
        ASSERT_LE(numbers.size(), static_cast<std::size_t>(acknowledged[round] + 2)) << "round " << round;
        // Each number must equal its position, which rules out gaps, duplicates and reordering at
        // once.
        for (std::size_t k = 0; k < numbers.size(); ++k) ASSERT_EQ(numbers[k], static_cast<int>(k)) << round;
    }
}

}  // namespace
