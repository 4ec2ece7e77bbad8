// Whole-file replacement: a reader sees the old file or the new one, never a mix, also when two
// writers replace one file at once; a failed write leaves the target and the folder as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/AtomicFile.h"

namespace {

struct AtomicFile : ::testing::Test {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brinzel-atomic-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(AtomicFile, TwoWritersOfOneFileEachReplaceItWhole) {
    const std::filesystem::path target = folder / "prefs.json";
    const std::string contents[2] = {std::string(256 * 1024, 'a'), std::string(256 * 1024, 'b')};
    ASSERT_TRUE(engine::WriteFileAtomically(target, contents[0]));
    std::atomic<int> failures{0};
    std::atomic<int> writersDone{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < 50; ++i) {
                if (auto written = engine::WriteFileAtomically(target, contents[w]); !written) {
                    ++failures;
                    ADD_FAILURE() << written.error();
                }
            }
            ++writersDone;
        });
    }
    int mixed = 0;
    while (writersDone.load() < 2) {
        auto seen = engine::ReadWholeFile(target);
        if (seen && *seen != contents[0] && *seen != contents[1]) ++mixed;
    }
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(mixed, 0) << "a reader saw a file made of both writers' bytes";
    auto last = engine::ReadWholeFile(target);
    ASSERT_TRUE(last.has_value());
    EXPECT_TRUE(*last == contents[0] || *last == contents[1]);
    EXPECT_EQ(Names(), std::vector<std::string>{"prefs.json"}) << "no temporary file is left behind";
}

TEST_F(AtomicFile, AFailedWriteLeavesNothingBehind) {
    // A folder in the target's place makes the final rename fail after the temporary was written.
    std::filesystem::create_directory(folder / "taken");
    auto replaced = engine::WriteFileAtomically(folder / "taken", "text");
    EXPECT_TRUE(replaced.is(platform::FileError::Replace)) << replaced.error();
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken"));
    EXPECT_EQ(Names(), std::vector<std::string>{"taken"});

    // A file where the folder should be: nothing can be created at all.
    ASSERT_TRUE(engine::WriteFileAtomically(folder / "plain", "x"));
    auto created = engine::WriteFileAtomically(folder / "plain" / "inner.json", "text");
    EXPECT_TRUE(created.is(platform::FileError::Create)) << created.error();
}

TEST_F(AtomicFile, TheNewFileKeepsTheUsualPermissions) {
    const std::filesystem::path target = folder / "device_id";
    ASSERT_TRUE(engine::WriteFileAtomically(target, "id\n"));
    mode_t mask = ::umask(0);
    ::umask(mask);
    auto expected = static_cast<std::filesystem::perms>(0644 & ~mask);
    EXPECT_EQ(std::filesystem::status(target).permissions(), expected);
}

}  // namespace
