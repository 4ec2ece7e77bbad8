// Reading the content manifest. See Manifest.h.
#include "sdk/Manifest.h"

#include "sdk/Global.h"
#include "sdk/JsonConvert.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"

namespace TW {

Manifest Manifest::FromJson(std::string_view text) {
    Manifest manifest = Utils::JsonConvert::DeserializeObject<Manifest>(text);
    for (const auto& row : manifest.assets) {
        if (row.size() != 3) throw TWException("Parsing error Json");
        Asset asset{.name = row[0], .ver = row[2], .path = row[1]};
        if (manifest.assetDict.count(asset.name) != 0)
            throw TWException("Parsing error Json: the asset " + asset.name + " is listed twice");
        if (!Global::IsSafeAssetName(asset.name) || !Global::IsSafeAssetVersion(asset.ver)) {
            TWLogger::error("DLC", "Refused the manifest asset \"" + asset.name + "\" version \"" + asset.ver +
                                       "\": not usable as a file name in the download folder");
            continue;
        }
        manifest.assetDict.emplace(asset.name, std::move(asset));
    }
    return manifest;
}

}  // namespace TW
