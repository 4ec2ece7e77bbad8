// The layering check: a small fixture tree with a planted wrong include fails with the file, the
// line and the rule broken; allowed, local and library includes pass; an undeclared folder fails;
// a layering file that does not read is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tools/layering/LayeringCheck.h"

namespace {

const char* kRules = R"(# fixture
platform:
engine: platform
sdk: platform engine   # the SDK core
tests: *
)";

struct LayeringCheckTest : ::testing::Test {
    // The process id keeps test processes running at once apart; tests within one process reuse
    // the path, so TearDown has to empty it.
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("brinzel-layering-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(root); }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // TearDown.
        std::filesystem::remove_all(root, ec);
    }
    void Write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories((root / path).parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // Check reads it.
        std::ofstream(root / path) << text;
    }
    std::vector<layering::Violation> Run() {
        std::string error;
        auto rules = layering::ParseRules(kRules, &error);
        EXPECT_TRUE(rules.has_value()) << error;
        return layering::Check(root, *rules, "layering.txt");
    }
    void PlantCleanTree() {
        Write("platform/Result.h", "#pragma once\n#include <string>\n");
        // The engine rule lists only platform, yet engine/Time.h passes: a folder may include
        // itself.
        Write("engine/Engine.h", "#pragma once\n#include \"platform/Result.h\"\n#include \"engine/Time.h\"\n");
        Write("engine/Time.h", "#pragma once\n#include \"Local.h\"\n");
        Write("sdk/TWSDK.cpp", "#include \"engine/Engine.h\"\n#include <nlohmann/json.hpp>\n");
        // sdk/TWSDK.h is never planted, so an include is judged by its path, not by whether the
        // file exists.
        Write("tests/sdk/TWSDKTest.cpp", "#include \"sdk/TWSDK.h\"\n#include \"engine/Engine.h\"\n");
        Write("build/whatever/x.cpp", "#include \"sdk/TWSDK.h\"\n");  // build folders are not ours
        Write("assets/locale/locale_en.json", "{}");                  // no sources: no declaration needed
    }
};

TEST_F(LayeringCheckTest, ATreeThatKeepsTheLayeringPasses) {
    PlantCleanTree();
    auto violations = Run();
    // gtest evaluates the streamed message only on failure, when front() has an element.
    EXPECT_TRUE(violations.empty()) << violations.front().text();
}

TEST_F(LayeringCheckTest, APlantedWrongIncludeFailsWithFileLineAndRule) {
    PlantCleanTree();
    // The include is indented and has spaces after the #; the expected text drops the indent but
    // keeps the inner spaces.
    Write("engine/GameObject.cpp",
          "// the engine must know nothing of the SDK\n#include <vector>\n"
          "  #  include \"sdk/TWSDK.h\"\n");
    auto violations = Run();
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].text(),
              "engine/GameObject.cpp:3: 'engine' may not include 'sdk' (#  include \"sdk/TWSDK.h\"; "
              "layering.txt line 3: engine may include platform)");
}

TEST_F(LayeringCheckTest, AFolderWithSourcesThatIsNotDeclaredFails) {
    PlantCleanTree();
    Write("lobby/Lobby.cpp", "#include \"sdk/TWSDK.h\"\n");
    auto violations = Run();
    // One violation only, though lobby also includes sdk.
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].text(), "lobby/Lobby.cpp:1: folder 'lobby' is not declared in layering.txt");
}

TEST_F(LayeringCheckTest, ALayeringFileThatDoesNotReadIsRefusedWithItsLine) {
    std::string error;
    EXPECT_FALSE(layering::ParseRules("engine: platform\nengine platform\n", &error));
    EXPECT_EQ(error, "line 2: expected \"<folder>: <folders...>\"");
    EXPECT_FALSE(layering::ParseRules("engine: platform\nengine: sdk\n", &error));
    EXPECT_EQ(error, "line 2: folder engine is declared twice");
    EXPECT_FALSE(layering::ParseRules("engine: platform/json\n", &error));
    EXPECT_EQ(error, "line 1: 'platform/json' is no folder name");
}

}  // namespace
