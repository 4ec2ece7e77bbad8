// The preference store: values and types across a restart, atomic writes, damaged files.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/AtomicFile.h"
#include "engine/PlayerPrefs.h"
#include "engine/testing/TestEngine.h"

using engine::PlayerPrefs;

namespace {

std::filesystem::path PrefsFile(engine::testing::TestEngine& t) { return t.dataDir() / "prefs.json"; }

TEST(PlayerPrefs, ValuesAndTheirTypesSurviveARestart) {
    engine::testing::TestEngine t;
    PlayerPrefs::SetInt("cache_settingFlags", 1019);
    PlayerPrefs::SetFloat("volume", 1.0f);
    PlayerPrefs::SetString("currentlb", "weekly \"global\" \xF0\x9F\x8E\xAF");
    PlayerPrefs::SetInt("gone", 1);
    PlayerPrefs::DeleteKey("gone");
    t.Restart();
    EXPECT_EQ(PlayerPrefs::GetInt("cache_settingFlags"), 1019);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 1.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("volume", -1), -1) << "a float does not read as an int";
    EXPECT_EQ(PlayerPrefs::GetString("currentlb"), "weekly \"global\" \xF0\x9F\x8E\xAF");
    EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 1023), 1023);
}

TEST(PlayerPrefs, ChangesReachTheFileAtTheFrameEndAndOnPause) {
    engine::testing::TestEngine t;
    PlayerPrefs::SetInt("day", 3);
    EXPECT_FALSE(std::filesystem::exists(PrefsFile(t)));
    t.Step();
    ASSERT_TRUE(std::filesystem::exists(PrefsFile(t)));
    EXPECT_NE(engine::ReadWholeFile(PrefsFile(t))->find("\"day\": 3"), std::string::npos);

    PlayerPrefs::SetInt("day", 4);
    t.RaisePause(true);  // the process may die in the background
    EXPECT_NE(engine::ReadWholeFile(PrefsFile(t))->find("\"day\": 4"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(t.dataDir() / "prefs.json.tmp"));
    for (const auto& entry : std::filesystem::directory_iterator(t.dataDir()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST(PlayerPrefs, ADamagedFileIsSetAsideAndTheStoreStartsEmpty) {
    const std::pair<const char*, std::string> damaged[] = {
        {"half-written", "{\"day\": 3, \"date\": "},
        {"not an object", "[1, 2, 3]"},
        {"empty", ""},
        {"binary noise", std::string("\x00\xff\x13{", 4)},
    };
    for (const auto& [what, contents] : damaged) {
        SCOPED_TRACE(what);
        engine::testing::TestEngine t;
        {
            std::ofstream out(PrefsFile(t), std::ios::binary);
            out << contents;
        }
        t.Restart();
        EXPECT_FALSE(PlayerPrefs::HasKey("day"));
        EXPECT_TRUE(t.log().Contains(engine::LogLevel::Warning, "is damaged"));
        EXPECT_EQ(engine::ReadWholeFile(t.dataDir() / "prefs.json.damaged"), contents);
        // The store works again and writes a good file.
        PlayerPrefs::SetInt("day", 1);
        t.Restart();
        EXPECT_EQ(PlayerPrefs::GetInt("day"), 1);
    }
}

TEST(PlayerPrefs, ASecondDamagedFileKeepsTheEarlierCopyAndLeavesOtherFilesCopiesAlone) {
    engine::testing::TestEngine t;
    const auto damaged = [&](const std::string& name, const std::string& bytes) {
        std::ofstream out(t.dataDir() / name, std::ios::binary);
        out << bytes;
    };
    damaged("TWSDKCache.txt.damaged", "cache copy");
    damaged("prefs.json", "{first");
    t.Restart();
    PlayerPrefs::SetInt("day", 2);
    PlayerPrefs::Save();
    damaged("prefs.json", "{second");
    t.Restart();
    EXPECT_EQ(engine::ReadWholeFile(t.dataDir() / "prefs.json.damaged"), "{second");
    EXPECT_EQ(engine::ReadWholeFile(t.dataDir() / "prefs.json.damaged.1"), "{first");
    EXPECT_EQ(engine::ReadWholeFile(t.dataDir() / "TWSDKCache.txt.damaged"), "cache copy");
}

TEST(PlayerPrefs, UnusableEntriesAreSkippedAndTheRestKept) {
    engine::testing::TestEngine t;
    {
        std::ofstream out(PrefsFile(t));
        out << R"({"day": 5, "flag": true, "list": [1], "huge": 99999999999, "name": "x",)"
            << R"( "volume": 0.5, "loudest": 3.0e38, "wide": 1e300, "wideDown": -1e300})";
    }
    t.Restart();
    EXPECT_EQ(PlayerPrefs::GetInt("day"), 5);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "x");
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 0.5f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("loudest"), 3.0e38f);
    EXPECT_FALSE(PlayerPrefs::HasKey("flag"));
    EXPECT_FALSE(PlayerPrefs::HasKey("huge"));
    EXPECT_FALSE(PlayerPrefs::HasKey("wide")) << "a float cannot hold it";
    EXPECT_FALSE(PlayerPrefs::HasKey("wideDown"));
    EXPECT_TRUE(t.log().Contains(engine::LogLevel::Warning, "The preference list"));
    EXPECT_TRUE(t.log().Contains(engine::LogLevel::Warning, "The preference wide "));
}

TEST(PlayerPrefs, AFailedSaveKeepsTheValuesForALaterTry) {
    engine::testing::TestEngine t;
    PlayerPrefs::SetInt("day", 7);
    // A folder where the file should be makes the rename fail.
    std::filesystem::create_directory(PrefsFile(t));
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_TRUE(t.log().Contains(engine::LogLevel::Error, "Preferences could not be saved"));
    EXPECT_EQ(PlayerPrefs::GetInt("day"), 7);
    std::filesystem::remove(PrefsFile(t));
    EXPECT_TRUE(PlayerPrefs::Save());
    t.Restart();
    EXPECT_EQ(PlayerPrefs::GetInt("day"), 7);
}

}  // namespace
