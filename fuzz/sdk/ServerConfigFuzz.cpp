// Opens the server configuration cache file ("TWSDKGameConfigs.txt") over arbitrary bytes, read as
// a cipher text or, failing that, in clear: a damaged file is refused with the SDK's exception and
// deleted, so the next start begins empty; a readable one gives a cache that reports versions,
// takes a reply and saves it, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzFolder.h"
#include "engine/Log.h"
#include "platform/json/JsonRecord.h"
#include "sdk/ConfigFile.h"
#include "sdk/TWException.h"
#include "sdk/TWSecurity.h"
#include "sdk/TWServerConfigMgr.h"
#include "sdk/Utility.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& folder = sdkfuzz::Folder();
    static const bool prepared = [&] {
        engine::Log::SetStderrEnabled(false);
        std::ofstream(folder / "settings.json") << R"({"TWSecurity": {"PassPhraseSeparator": "~"}})";
        return true;
    }();
    (void)prepared;
    const auto file = folder / TW::TWServerConfigMgr::kFileName;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TW::TWServerConfigMgr::Reset();
    TW::ConfigFile::Reset();
    TW::ConfigFile::SetSettingsFile(folder / "settings.json");
    try {
        auto& mgr = TW::TWServerConfigMgr::getInstance();
        mgr.registerConfigForVersionUpdateCheck("PaymentConfig", 1);
        (void)mgr.getCurrentConfigVersions();
        mgr.updateConfigs(platform::json::Json{{"PaymentConfig", {{"version", 2}}}});
        if (mgr.getCurrentConfigVersions().at("PaymentConfig") != 2) std::abort();
    } catch (const TW::TWException&) {
        if (TW::Utility::FileExists(file)) std::abort();  // a refused file is deleted
    }
    return 0;
}
