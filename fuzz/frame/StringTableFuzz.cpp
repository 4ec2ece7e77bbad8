// Loads the string table from arbitrary asset bytes: a table is either loaded (a JSON object of
// texts: every key reads back its text) or not loaded (every lookup is the "_notfound" text), never
// a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Application.h"
#include "engine/Log.h"
#include "frame/Localisation.h"
#include "platform/json/JsonRecord.h"

namespace {

const std::filesystem::path& Assets() {
    static const std::filesystem::path assets = [] {
        auto path = std::filesystem::temp_directory_path() / ("brinzel-table-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path / "assets" / "locale");
        engine::Application::SetPaths(path, path / "cache", path / "assets");
        engine::Log::SetStderrEnabled(false);
        return path / "assets";
    }();
    return assets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(Assets() / "locale" / "locale_en.json", std::ios::binary | std::ios::trunc);
        out << text;
    }
    Localisation::ResetInstance();
    Localisation::enableLog = false;
    auto& table = Localisation::getInstance();
    if (table.isLoaded()) {
        auto parsed = platform::json::parse(text);
        if (!parsed || !parsed->is_object()) std::abort();
        for (auto it = parsed->begin(); it != parsed->end(); ++it) {
            if (!it.value().is_string()) std::abort();
            if (table.getLocaleString(it.key()) != it.value().get<std::string>()) std::abort();
        }
    } else if (table.getLocaleString("login_title") != "login_title_notfound") {
        std::abort();
    }
    Localisation::ResetInstance();
    return 0;
}
