// The checked-in run scripts of scripts/, played by the built client with back-to-back frames
// against the stand-in servers on loopback (a free port of their own, so runs never meet): each
// road ends by itself with status 0 and its log shows the steps it promises.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tools/devserver/BackendRoutes.h"
#include "tools/devserver/ContentRoutes.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/Rendezvous.h"

namespace {

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Outcome {
    int status = -1;
    std::string output;
    bool Shows(const std::string& text) const { return output.find(text) != std::string::npos; }
    // Where text first shows in the log, or npos.
    std::size_t At(const std::string& text, std::size_t from = 0) const { return output.find(text, from); }
};

class RunScript : public ::testing::Test {
  protected:
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brinzel-run-script-" + std::to_string(::getpid()));
    devserver::DevServer server;
    std::unique_ptr<devserver::BackendRoutes> backend;
    std::unique_ptr<devserver::ContentRoutes> content;
    devserver::Rendezvous rendezvous;

    void SetUp() override {
        std::filesystem::create_directories(folder / "data");
        backend = std::make_unique<devserver::BackendRoutes>(server);
        content = std::make_unique<devserver::ContentRoutes>(server, devserver::ContentOptions{});
        server.start();
        rendezvous.start(server.port());
        // The packaged settings, pointed at this server.
        std::string settings = ReadText(BRINZEL_SOURCE_DIR "/assets/twsdk/twsdkconfig/config");
        const std::string packaged = "http://127.0.0.1:18080";
        const std::string base = server.baseUrl();
        for (auto at = settings.find(packaged); at != std::string::npos; at = settings.find(packaged, at))
            settings.replace(at, packaged.size(), base), at += base.size();
        std::ofstream(folder / "settings.json") << settings;
    }
    void TearDown() override {
        rendezvous.stop();
        server.stop();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // The client on a fresh player, bounded in game time by frames and in wall time by timeout.
    Outcome Play(const std::string& script, std::int64_t frames, const std::string& extra = "") {
        const std::string command =
            "timeout 180 " + Quote(BRINZEL_APP_PATH) + " --data-dir " + Quote((folder / "data").string()) +
            " --assets " + Quote(BRINZEL_SOURCE_DIR "/assets") + " --config " +
            Quote((folder / "settings.json").string()) + " --fixed-step --frames " + std::to_string(frames) +
            " --script " + Quote(std::string(BRINZEL_SOURCE_DIR "/scripts/") + script) + " " + extra + " 2>&1";
        Outcome outcome;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return outcome;
        std::array<char, 4096> buffer{};
        while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) outcome.output.append(buffer.data(), n);
        const int raw = pclose(pipe);
        outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return outcome;
    }
};

TEST_F(RunScript, TheGuestRoadReachesTheLobby) {
    Outcome run = Play("run-guest.script", 3600);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Shows("login suceeded.")) << run.output;
    EXPECT_TRUE(run.Shows("Script: reached lobbyScene")) << run.output;
}

}  // namespace
