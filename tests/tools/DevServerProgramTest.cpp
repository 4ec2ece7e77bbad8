// Tests of the `devserver` program as `make run` uses it: it reports its address, serves, takes its
// port from the settings file, refuses bad arguments, and exits cleanly on SIGINT and SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/HttpClient.h"
#include "tests/tools/GameServerTestClient.h"
#include "tools/devserver/DevServer.h"

// POSIX leaves it to the program to declare environ. It is handed to posix_spawn so that the child
// runs in the environment of the test.
extern char** environ;

namespace {

using namespace std::chrono_literals;

const std::string kProgram = std::string(BRINZEL_BINARY_DIR) + "/tools/devserver/devserver";

// Owns one child process and the reading end of a pipe on its standard output. readLine and
// waitExit take from the same pipe, and waitExit throws away what it reads, so lines a test needs
// must be read first.
class Program {
  public:
    // The parent closes its copy of the writing end after the spawn. Were it left open, the pipe
    // would never report its end and waitExit would run into its bound even after the child had
    // exited.
    explicit Program(const std::vector<std::string>& args) {
        int fds[2];
        // Here pid_ and out_ both stay -1, so started() is false and the destructor has nothing to
        // release.
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> all{kProgram};
        all.insert(all.end(), args.begin(), args.end());
        // These pointers lead into the strings of `all`, which must not grow or go away before the
        // spawn. The list has to end with a null pointer.
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        // posix_spawn returns an error number and leaves the pid unspecified on failure, so pid_
        // is set back to -1 for started() and the destructor.
        if (posix_spawn(&pid_, kProgram.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Program() {
        // Both checks matter. kill with pid -1 would signal every process the user may reach, and
        // the pid of a child already reaped may belong to another process by now. Waiting after
        // the kill leaves no zombie.
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }

    bool started() const { return pid_ > 0; }

    // The next line of standard output, or nullopt when none came within the bound.
    std::optional<std::string> readLine(std::chrono::milliseconds bound) {
        // One deadline covers the whole line, however many reads it takes, and the steady clock
        // ignores changes of the system time.
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;) {
            // The buffer is searched before the pipe because one read can bring several lines.
            // After reading "a\nb\n" this call returns "a", and the next returns "b" without
            // touching the pipe.
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // A negative timeout would make poll wait forever, so a deadline that has passed must
            // be caught here.
            if (left.count() <= 0) return std::nullopt;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            char chunk[256];
            ssize_t n = ::read(out_, chunk, sizeof chunk);
            // At the end of output an unfinished last line stays in buffer_ and is not returned.
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Needs a child that has started and has not been reaped, since pid_ is passed on unchecked.
    void signal(int sig) { ::kill(pid_, sig); }

    // The exit status, or nullopt when the program did not end within the bound. The end shows as
    // the end of its output (only the program holds the pipe's writing side), then it is reaped.
    std::optional<int> waitExit(std::chrono::milliseconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            char chunk[256];
            // Output is read and dropped so that a full pipe cannot block the child before it
            // exits. A result of 0 is the end of the output.
            if (::read(out_, chunk, sizeof chunk) <= 0) break;
        }
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
        // Tells the destructor that the pid is no longer this object's to signal.
        exited_ = true;
        // Death by a signal is reported as shells do it: SIGTERM is 15 and gives 143, so it cannot
        // be mistaken for the 0 or 2 the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool exited_ = false;
    std::string buffer_;
};

// Any other line gives an empty string, which then fails the caller's check of the address.
std::string urlFrom(const std::string& line) {
    const std::string prefix = "devserver: listening on ";
    return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : "";
}

class DevServerProgram : public ::testing::TestWithParam<int> {};

TEST_P(DevServerProgram, ServesAndExitsCleanlyOnTheSignal) {
    // Port 0 lets the system pick a free port, so the start line is the only way to learn the
    // address. Waiting for it also keeps the request from being sent too early.
    Program program({"--port", "0"});
    ASSERT_TRUE(program.started());
    auto line = program.readLine(10s);
    ASSERT_TRUE(line) << "no start line";
    const std::string url = urlFrom(*line);
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << *line;

    platform::HttpClient client;
    auto reply = client.send(platform::HttpRequest::get(url + "/nothing"));
    EXPECT_EQ(reply.status, 404) << reply.error;

    program.signal(GetParam());
    // Status 0 needs the program to handle the signal. The default action would end it and give
    // 130 for SIGINT or 143 for SIGTERM.
    EXPECT_EQ(program.waitExit(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, DevServerProgram, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "SIGINT" : "SIGTERM"; });

TEST(DevServerProgramSettings, TakesThePortOfTheBackendUrlInTheSettingsFile) {
    // The probe finds a free port and must be stopped before the program starts, or the program
    // would find that port taken.
    devserver::DevServer probe;
    const auto port = probe.start();
    probe.stop();
    // Named after the process: the same test may run at once alone and within the whole binary.
    auto settings = std::filesystem::path(BRINZEL_BINARY_DIR) / "test-data" /
                    ("devserver-settings-" + std::to_string(::getpid()) + ".json");
    std::filesystem::create_directories(settings.parent_path());
    std::ofstream(settings) << R"({"TW_Brem":{"CurrentServerDetails":"http://127.0.0.1:)" << port << R"("}})";

    Program program({"--config", settings.string()});
    auto line = program.readLine(10s);
    ASSERT_TRUE(line);
    EXPECT_EQ(urlFrom(*line), "http://127.0.0.1:" + std::to_string(port));
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitExit(10s), 0);
    std::filesystem::remove(settings);
}

TEST(DevServerProgramSettings, RefusesArgumentsItDoesNotKnow) {
    // Each list must end the program with status 2. If one were accepted, the program would keep
    // serving, and waitExit would return nullopt after 10 seconds, which does not equal 2. Port
    // 70000 is above the largest port, 65535.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--port", "70000"}, std::vector<std::string>{"--port"},
          std::vector<std::string>{"--bogus"}, std::vector<std::string>{"--turn-limit", "-1"},
          std::vector<std::string>{"--turn-limit", "x"}, std::vector<std::string>{"--turn-limit", "99999999"},
          std::vector<std::string>{"--other-chest", "PLASTIC"}, std::vector<std::string>{"--other-chest", ""}}) {
        Program program(args);
        EXPECT_EQ(program.waitExit(10s), 2) << args[0];
    }
}

TEST(DevServerProgramSettings, TakesAPeerExpiryOfWholePositiveSecondsOnly) {
    // "000" shows that zero is refused by value and not just as the text "0", and 9999999999 does
    // not fit in 32 bits.
    for (const std::string bad : {"0", "000", "-5", "1.5", "x", "", "9999999999"}) {
        Program program({"--peer-expiry", bad});
        EXPECT_EQ(program.waitExit(10s), 2) << bad;
    }
    Program program({"--port", "0", "--peer-expiry", "90"});
    auto line = program.readLine(10s);
    ASSERT_TRUE(line);
    EXPECT_EQ(urlFrom(*line).rfind("http://127.0.0.1:", 0), 0u) << *line;
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitExit(10s), 0);
}

TEST(DevServerProgramSettings, HelpListsEverySettingAndExitsCleanly) {
    Program program({"--help"});
    std::string text;
    while (auto line = program.readLine(10s)) text += *line + "\n";
    for (const char* setting :
         {"--host", "--port", "--config", "--content", "--peer-expiry", "--turn-limit", "--other-chest", "--help"})
        EXPECT_NE(text.find(setting), std::string::npos) << setting;
    // The loop above has already met the end of the output. Reading there again still returns 0,
    // so waitExit goes straight on to reap the child.
    EXPECT_EQ(program.waitExit(10s), 0);
}

// From outside the process a room can be played to its end and its rematch asked for.
TEST(DevServerProgramSettings, ATurnLimitEndsGameServerRooms) {
    // With a limit of 1, the single turn played below is enough to end the game.
    Program program({"--port", "0", "--turn-limit", "1"});
    auto line = program.readLine(10s);
    ASSERT_TRUE(line);
    const std::string url = urlFrom(*line);
    const auto port = static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
    platform::HttpClient http;
    struct Seat {
        std::string pid;
        std::unique_ptr<gstest::Client> client;
        // The fields are taken by value, so adding the type and the sender's pid leaves the
        // caller's object, such as `fire`, unchanged.
        nlohmann::json record(const std::string& type, nlohmann::json fields) const {
            fields["type"] = type;
            fields["srcPid"] = pid;
            return fields;
        }
    };
    std::vector<Seat> seats;
    for (const char* duid : {"device-a", "device-b"}) {
        auto reply = http.send(platform::HttpRequest::postJson(
            url + "/userLoadOrCreate", nlohmann::json{{"duid", duid}, {"snidType", "0"}}.dump()));
        ASSERT_EQ(reply.status, 200) << reply.error;
        auto login = nlohmann::json::parse(reply.body);
        Seat seat{login["pid"].get<std::string>(), nullptr};
        seat.client = std::make_unique<gstest::Client>(
            port, "/gs?pid=" + seat.pid + "&accessToken=" + login["accessToken"].get<std::string>());
        // Each answer is awaited before the next step, so the first device is in the room before
        // the second logs in. The turn below relies on this order, as seat 0 plays it.
        ASSERT_TRUE(seat.client->await("SAuthSuccess"));
        seat.client->send(seat.record("CJoinRoomMg", {{"betAmt", 0}, {"modeId", "2"}, {"roomCode", "default"}}));
        ASSERT_TRUE(seat.client->await("SJoinRoomAckMg"));
        seats.push_back(std::move(seat));
    }
    auto start = seats[0].client->await("SGameStartMg");
    ASSERT_TRUE(start);
    const std::string room = start->value("roomId", "");
    const nlohmann::json fire = {{"args", {0, 0, 1, 1}}, {"typeofinput", 6}};
    // Seat 0 sends its input and then the checksum for the same turn. The end is awaited on seat
    // 1, which shows that the other player is told too.
    seats[0].client->send(seats[0].record("CIssueInput", {{"roomId", room}, {"turnCntr", 1}, {"attribute", fire}}));
    seats[0].client->send(seats[0].record("CCoinChecksum", {{"roomId", room}, {"turnCntr", 1}, {"checksum", "1"}}));
    auto end = seats[1].client->await("SGameEndMg");
    ASSERT_TRUE(end);
    EXPECT_EQ((*end)["result"]["playerPositions"][0]["player"]["pid"], seats[0].pid);
    // The finished room's id is sent both as the room code and as the rematch room, and the
    // request has to reach the player who did not ask.
    seats[1].client->send(
        seats[1].record("CJoinRoomMg", {{"betAmt", 0}, {"modeId", "2"}, {"roomCode", room}, {"rematchRoomId", room}}));
    EXPECT_TRUE(seats[0].client->await("SRematchRequestMg"));
    // Destroys both clients before the program is told to stop.
    seats.clear();
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitExit(10s), 0);
}

}  // namespace
