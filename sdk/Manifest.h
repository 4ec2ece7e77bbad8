// The content manifest: its version, its rows [asset name, download address, asset version] as
// read, and the assets by name. The remote one comes from the content server's "remote.manifest";
// a local one is built from the archives already downloaded (ManifestMgr). Depends on sdk/Asset.h
// and the platform JSON helper.
//
// Thread safety: a plain value.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/JsonRecord.h"
#include "sdk/Asset.h"

namespace TW {

struct Manifest {
    std::string version;  // kept, never compared
    std::vector<std::vector<std::string>> assets;
    std::map<std::string, Asset> assetDict;

    // Reads a manifest document and builds assetDict from its rows. Malformed JSON, a row without
    // exactly three entries ("Parsing error Json") or a name listed twice throws TW::TWException. A
    // row whose name or version could not be a file name in the download folder is left out of
    // assetDict with an error log (module "DLC"), so it is never downloaded.
    static Manifest FromJson(std::string_view text);
};

BRINZEL_JSON_RECORD(Manifest, version, assets)

}  // namespace TW
