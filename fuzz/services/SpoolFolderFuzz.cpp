// Runs the pass over earlier sessions over a spool folder built from the input: entries separated
// by '\0', each a file name, '\1' and the file's content. Names and contents are whatever a
// damaged or foreign folder could hold; the pass must neither crash nor touch anything outside the
// folder. Uploads go to a closed loopback port, so every content is read and every post fails.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/GlobalVariables.h"
#include "services/HttpCounterStatsUtil.h"
#include "services/StatsFileHandler.h"

namespace {

const std::filesystem::path& Root() {
    static const std::filesystem::path root = [] {
        auto path = std::filesystem::temp_directory_path() / ("brinzel-spool-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return root;
}

bool UsableName(std::string_view name) {
    if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\0') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto http = std::make_shared<TW::StatsHttp>();
    static auto counter = std::make_shared<TW::HttpCounterStatsUtil>(http);
    static auto open = std::make_shared<TW::HttpOpenStatsUtil>(http);
    TW::GlobalVariables::SetStatsServerUrl("http://127.0.0.1:1/stats");

    const std::filesystem::path folder = Root() / "statsDir";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // A neighbour the pass must never reach.
    const std::filesystem::path outside = Root() / "keep";
    { std::ofstream(outside) << "x"; }

    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> listed;
    std::size_t start = 0;
    for (int entries = 0; start <= input.size() && entries < 16; ++entries) {
        std::size_t end = input.find('\0', start);
        std::string_view entry = input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::size_t split = entry.find('\1');
        std::string_view name = entry.substr(0, split);
        std::string_view content = split == std::string_view::npos ? std::string_view() : entry.substr(split + 1);
        if (UsableName(name)) {
            std::ofstream out(folder / std::string(name), std::ios::binary | std::ios::trunc);
            out.write(content.data(), static_cast<std::streamsize>(content.size()));
            listed.push_back((folder / std::string(name)).string());
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }

    TW::StatsFileHandler handler(folder, "04067200_12345", counter, open, [] { return std::string("p,gplay"); });
    handler._readOrDeleteOldSessionFile("04067200_12345", listed);
    if (!std::filesystem::exists(outside)) __builtin_trap();
    return 0;
}
