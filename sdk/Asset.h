// One downloadable asset as the content manifests describe it, and the answer of a status query.
// Depends on the standard library only.
#pragma once

#include <cstdint>
#include <string>

namespace TW {

struct Asset {
    std::string name;
    std::string ver;  // compared as text: any difference is a new version
    // The download address of a remote asset; the archive's file path of a local one.
    std::string path;
    std::int32_t prior = 0;  // not used
    // Failed download attempts of this asset in the current pass.
    std::int32_t retry = 0;
};

// Where an asset stands; a status without a state holds AssetState{} (0).
enum class AssetState : std::int32_t { UNZIPPED = 1, DOWNLOADED = 2, DOWNLOADING = 3, FAILED = 4 };

struct AssetStatus {
    std::string localManifestVer;
    std::string remoteManifestVersion;
    AssetState assetState{};
};

}  // namespace TW
