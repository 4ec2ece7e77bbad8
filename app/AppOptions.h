// The client's command-line options. Depends on the standard library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace app {

struct AppOptions {
    std::filesystem::path dataDir;       // --data-dir DIR
    std::filesystem::path assetsDir;     // --assets DIR
    std::optional<std::int64_t> frames;  // --frames N
    std::optional<double> seconds;       // --seconds S
    int fps = 60;                        // --fps N
    bool fixedStep = false;              // --fixed-step: frames back to back, each 1/fps of engine time
    std::filesystem::path script;        // --script FILE (engine/ScriptDriver.h)
    std::filesystem::path config;        // --config FILE: the SDK's deployment settings (app/Startup.h)
    std::optional<std::uint64_t> seed;   // --seed N: engine::Random's seed; none: drawn from the machine
    std::string storeAnswer;             // --store-answer paid|cancel|fail: the stand-in store's answer
    bool help = false;                   // --help
};

class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws UsageError with a one-line reason for anything it cannot accept.
AppOptions ParseOptions(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace app
