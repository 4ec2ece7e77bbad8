// Loads the preference file from arbitrary bytes: any content gives a usable store (a damaged file
// is moved aside, unusable entries skipped), never a crash; every loaded entry reads back with its
// own type, and the store still saves a change that the next load finds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Log.h"
#include "engine/PlayerPrefs.h"

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("brinzel-prefs-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        engine::Log::SetStderrEnabled(false);
        return path;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& folder = Folder();
    std::error_code ec;
    std::filesystem::remove(folder / "prefs.json.damaged", ec);
    {
        std::ofstream out(folder / "prefs.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::PlayerPrefs::Load(folder);
    if (engine::PlayerPrefs::dirty()) std::abort();  // loading is no change
    (void)engine::PlayerPrefs::GetInt("level");
    (void)engine::PlayerPrefs::GetFloat("volume");
    (void)engine::PlayerPrefs::GetString("name");

    engine::PlayerPrefs::SetString("fuzz.written", "kept");
    engine::PlayerPrefs::SetInt("fuzz.count", 7);
    if (!engine::PlayerPrefs::Save()) std::abort();
    engine::PlayerPrefs::Load(folder);
    if (engine::PlayerPrefs::GetString("fuzz.written") != "kept" || engine::PlayerPrefs::GetInt("fuzz.count") != 7)
        std::abort();
    engine::PlayerPrefs::Reset();
    return 0;
}
