// Reads arbitrary bytes as a content manifest: the result is a manifest or TW::TWException, and
// every asset it keeps has a name and version that are usable as file-name parts, listed once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sdk/Global.h"
#include "sdk/Manifest.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        TWLogger::Init(5);  // nothing written: the refusals would flood the output
        return true;
    }();
    (void)quiet;
    try {
        auto manifest = TW::Manifest::FromJson(std::string_view(reinterpret_cast<const char*>(data), size));
        for (const auto& [name, asset] : manifest.assetDict) {
            if (name != asset.name || !TW::Global::IsSafeAssetName(asset.name) ||
                !TW::Global::IsSafeAssetVersion(asset.ver))
                std::abort();
        }
        if (manifest.assetDict.size() > manifest.assets.size()) std::abort();
    } catch (const TW::TWException&) {
    }
    return 0;
}
