// A scratch folder per test under the build tree, named after the test and the process so parallel
// test processes never share one (ctest runs each test alone and, at the same time, the whole
// binary): build/test-data/<suite>.<test>.<pid> with "/" of parameterised names replaced.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

inline std::filesystem::path freshTestDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(::getpid());
    std::replace(name.begin(), name.end(), '/', '_');
    auto dir = std::filesystem::path(BRINZEL_BINARY_DIR) / "test-data" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
