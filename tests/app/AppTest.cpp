// The brinzel executable: clean runs end with status 0, bad options with a usage error and 2.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/AppOptions.h"

namespace {

struct Outcome {
    // Stays -1 when the client could not be started or did not exit normally, so it matches none
    // of the expected statuses.
    int status = -1;
    std::string output;
};

std::string Quote(const std::string& s) {
    std::string out = "'";
    // A quote cannot be escaped inside single quotes, so each one closes the string, adds an
    // escaped quote and reopens it: a'b becomes 'a'\''b'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the client with a bounded wall time (timeout kills a hung run, which then fails here).
// environment: "NAME=value ..." set for the run.
Outcome RunClient(const std::string& args, const std::string& environment = "") {
    // The environment stands before timeout so that the shell sets it for timeout, which passes it
    // on to the client. args goes in unquoted to be split into words, so callers must Quote paths
    // themselves. The error stream is merged in because the tests look for messages in one output.
    std::string command = environment + " timeout 60 " + Quote(BRINZEL_APP_PATH) + " " + args + " 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 4096> buffer{};
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) outcome.output.append(buffer.data(), n);
    // Called after reading to the end of the output: a client still writing into a full pipe would
    // otherwise never finish. The result is a wait status, from which the exit code has to be
    // extracted.
    int raw = pclose(pipe);
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return outcome;
}

struct ClientRun : ::testing::Test {
    // The process id keeps test processes that run at the same time apart. Tests within one
    // process share the path, so TearDown has to empty it between them.
    std::filesystem::path dataDir =
        std::filesystem::temp_directory_path() / ("brinzel-app-test-" + std::to_string(::getpid()));
    void TearDown() override {
        std::error_code ec;
        // The error_code overload does not throw on failure, and a folder that was never made is
        // no error.
        std::filesystem::remove_all(dataDir, ec);
    }
    std::string DataArgs() const {
        return "--data-dir " + Quote(dataDir.string()) + " --assets " + Quote(BRINZEL_SOURCE_DIR "/assets");
    }
};

TEST_F(ClientRun, StopsCleanlyAfterTheGivenFrames) {
    Outcome run = RunClient(DataArgs() + " --frames 3");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Brinzel stopped after 3 frames"), std::string::npos) << run.output;
    // The file shows that the run really used the folder given by --data-dir.
    EXPECT_TRUE(std::filesystem::exists(dataDir / "device_id"));
}

TEST_F(ClientRun, StopsCleanlyAfterTheGivenSeconds) {
    // At 50 frames a second, 0.2 seconds is nominally 10 frames, but the real number depends on
    // the machine's speed, so the check below leaves it out.
    Outcome run = RunClient(DataArgs() + " --seconds 0.2 --fps 50");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Brinzel stopped after"), std::string::npos) << run.output;
}

// Each case pairs arguments with the beginning of the expected reason, so a short entry checks
// just the part of the message that matters to it. The fixtures supply paths that exist but are of
// the wrong kind or hold unusable content.
TEST_F(ClientRun, BadOptionsGiveAUsageErrorAndStatusTwo) {
    std::filesystem::create_directories(dataDir / "a-folder");
    const auto fixture = [&](const char* name, const char* text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the client opens the file.
        std::ofstream(dataDir / name) << text;
        return (dataDir / name).string();
    };
    const std::string plainFile = fixture("plain-file", "x");
    // Both objects are left open, so this file fails to parse. The next one parses but has a
    // number where a section belongs, which reaches the separate check of the shape.
    const std::string cutShort = fixture("cut-short.json", R"({"TWSDK": {"LogLevel": "1")");
    const std::string notSections = fixture("not-sections.json", R"({"TWSDK": 3})");
    const std::string folder = (dataDir / "a-folder").string();
    // Many of the number cases, such as 0x10, 1e3, .5 and inf, are forms the standard C
    // conversions accept, so they show that the option's own stricter format is enforced. The
    // shell quotes around '--seconds= 1' keep the space inside one argument. 18446744073709551616
    // is 2 to the power 64, one more than the largest seed.
    const std::pair<std::string, std::string> cases[] = {
        {"--seconds 0x10",
         "--seconds needs a number of seconds (0 or more, digits with an optional fraction), not '0x10'"},
        {"'--seconds= 1'", "--seconds needs a number of seconds"},
        {"--seconds 1e3", "--seconds needs a number of seconds"},
        {"--seconds -1", "--seconds needs a number of seconds"},
        {"--seconds .5", "--seconds needs a number of seconds"},
        {"--seconds 2.", "--seconds needs a number of seconds"},
        {"--seconds inf", "--seconds needs a number of seconds"},
        {"'--frames= 3'", "--frames needs a whole number from 0 to"},
        {"--frames +3", "--frames needs a whole number from 0 to"},
        {"--fps 0x1e", "--fps needs a whole number from 1 to 1000, not '0x1e'"},
        {"--script " + Quote(folder), "--script: " + folder + " is a folder"},
        {"--config " + Quote(cutShort), "--config: " + cutShort + " is damaged: "},
        {"--config " + Quote(notSections), "--config: " + notSections + " is damaged: section TWSDK is not an object"},
        {"--data-dir " + Quote(plainFile + "/data"), "--data-dir: cannot create the folder " + plainFile + "/data: "},
        {"--data-dir " + Quote(plainFile), "--data-dir: cannot create the folder " + plainFile + ": "},
        {"--frames", "--frames needs a value"},
        {"--frames -1", "--frames needs a whole number"},
        {"--frames 3x", "--frames needs a whole number"},
        {"--seconds soon", "--seconds needs a number of seconds"},
        {"--seconds nan", "--seconds needs a number of seconds"},
        {"--fps 0", "--fps needs a whole number from 1 to 1000"},
        {"--seed -1", "--seed needs a whole number from 0 to 18446744073709551615, not '-1'"},
        {"--seed 18446744073709551616", "--seed needs a whole number from 0 to 18446744073709551615"},
        {"--seed 0x7", "--seed needs a whole number"},
        {"--seed", "--seed needs a value"},
        {"--data-dir=", "--data-dir needs a folder"},
        {"--script=", "--script needs a file"},
        {"--config=", "--config needs a file"},
        {"--config /nonexistent/brinzel-settings.json",
         "--config: no settings file /nonexistent/brinzel-settings.json"},
        {"--config " BRINZEL_SOURCE_DIR, "--config: " BRINZEL_SOURCE_DIR " is not a settings file"},
        {"--fixed-step=1", "--fixed-step takes no value"},
        {"--windowed", "unknown option '--windowed'"},
        {"stray", "unknown option 'stray'"},
    };
    for (const auto& [args, reason] : cases) {
        // Names the failing arguments, since EXPECT checks let the loop go on to the next case.
        SCOPED_TRACE(args);
        // The case comes after the working arguments, so a second --data-dir has to be taken up
        // for its error to appear.
        Outcome run = RunClient(DataArgs() + " " + args);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find("brinzel: " + reason), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("usage: brinzel"), std::string::npos);
    }
}

// Leaves out --data-dir so that the client falls back to XDG_DATA_HOME. That names a regular file,
// under which no folder can be created, whatever the user's permissions. The options themselves
// are valid, hence status 1 and not 2.
TEST_F(ClientRun, ADefaultDataFolderThatCannotBeMadeEndsTheRunWithStatusOne) {
    std::filesystem::create_directories(dataDir);
    const auto blocker = dataDir / "not-a-folder";
    std::ofstream(blocker) << "x";
    Outcome run = RunClient("--assets " + Quote(BRINZEL_SOURCE_DIR "/assets") + " --frames 1",
                            "XDG_DATA_HOME=" + Quote(blocker.string()));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("brinzel: cannot create the data folder " + (blocker / "brinzel").string()),
              std::string::npos)
        << run.output;
}

struct ScriptRun : ClientRun {
    // Placed beside dataDir and not in it, so the script can be written before any folder exists
    // and the client still starts without its data folder. It needs its own removal in TearDown
    // for the same reason.
    std::filesystem::path scriptFile = dataDir.string() + "-script.txt";
    void TearDown() override {
        ClientRun::TearDown();
        std::error_code ec;
        std::filesystem::remove(scriptFile, ec);
    }
    Outcome RunScript(const std::string& script, const std::string& args) {
        {
            // The inner block closes the stream, so the whole script is on disk before the client
            // reads it.
            std::ofstream out(scriptFile);
            out << script;
        }
        return RunClient(DataArgs() + " --script " + Quote(scriptFile.string()) + " " + args);
    }
};

TEST_F(ScriptRun, AScriptThatPlaysThroughEndsCleanly) {
    // The comment line is not counted as an action, and both actions fall within the 5 frames,
    // which gives 2 performed.
    Outcome run = RunScript("# the back key twice\n2 back\n4 back\n", "--frames 5");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Script: 2 actions performed, 0 failed"), std::string::npos) << run.output;
}

// These scripts are accepted at start-up and go wrong only while running, so they end with 1 where
// an unreadable script gives 2. Even "dialog first", with its bad index, belongs here. In the last
// case the action waits for frame 9 but the run stops after 3.
TEST_F(ScriptRun, FailedOrUnplayedActionsEndTheRunWithStatusOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"2 press Canvas/Nothing\n", "Script line 1 (frame 2, press): no object Canvas/Nothing"},
        {"2 dialog 0\n", "Script line 1 (frame 2, dialog): no dialog is open"},
        {"2 dialog first\n", "dialog needs one button index from 0"},
        {"9 back\n", "Script: 1 actions never ran (the run stopped after frame 3)"},
    };
    for (const auto& [script, message] : cases) {
        SCOPED_TRACE(script);
        Outcome run = RunScript(script, "--frames 3");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    }
}

TEST_F(ScriptRun, AScriptThatDoesNotReadIsRefusedBeforeTheRun) {
    Outcome run = RunScript("2 back\n3 jump 1\n", "--frames 3");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("line 2: unknown action 'jump'"), std::string::npos) << run.output;
    // No stop message means the client refused the script before running a frame, although its
    // first line was valid.
    EXPECT_EQ(run.output.find("Brinzel stopped"), std::string::npos) << run.output;
    Outcome missing = RunClient(DataArgs() + " --script /nonexistent/brinzel.script --frames 1");
    EXPECT_EQ(missing.status, 2) << missing.output;
    EXPECT_NE(missing.output.find("--script: no script file /nonexistent/brinzel.script"), std::string::npos)
        << missing.output;
}

TEST_F(ClientRun, RunsWithTheSettingsFileItIsGiven) {
    std::filesystem::create_directories(dataDir);
    const auto settings = dataDir / "settings.json";
    {
        std::ofstream out(settings);
        out << R"({"TWSDK": {"LogLevel": "1"}})";
    }
    // The file has the same section as the damaged ones above, but complete, so status 0 shows
    // that a well-formed file is accepted.
    Outcome run = RunClient(DataArgs() + " --config " + Quote(settings.string()) + " --frames 2");
    EXPECT_EQ(run.status, 0) << run.output;
    Outcome help = RunClient("--help");
    EXPECT_NE(help.output.find("--config FILE"), std::string::npos) << help.output;
}

// Calls the parser directly, without starting the client, and mixes "--name=value" with "--name
// value" in one list.
TEST(AppOptions, AcceptsBothSpellingsOfValues) {
    auto options = app::ParseOptions({"--data-dir=/tmp/d", "--assets", "a", "--frames", "10", "--seconds=2.5", "--fps",
                                      "30", "--config=/etc/brinzel.json"});
    EXPECT_EQ(options.dataDir, "/tmp/d");
    EXPECT_EQ(options.assetsDir, "a");
    EXPECT_EQ(options.frames, 10);
    EXPECT_DOUBLE_EQ(options.seconds.value(), 2.5);
    EXPECT_EQ(options.fps, 30);
    EXPECT_EQ(options.config, "/etc/brinzel.json");
    EXPECT_FALSE(options.fixedStep);
    // An option that was not given stays empty instead of taking a default, which is how a seed of
    // 0 below differs from no seed.
    EXPECT_FALSE(app::ParseOptions({}).frames.has_value());
    EXPECT_TRUE(app::ParseOptions({"--fixed-step", "--fps", "30"}).fixedStep);
    EXPECT_FALSE(app::ParseOptions({}).seed.has_value());
    EXPECT_EQ(app::ParseOptions({"--seed", "0"}).seed, 0u);
    // The largest accepted seed; one more is refused in the bad-option cases.
    EXPECT_EQ(app::ParseOptions({"--seed=18446744073709551615"}).seed, UINT64_MAX);
}

}  // namespace
