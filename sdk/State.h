// The progress steps of the content downloader, raised as Downloader events (std::shared_ptr<State>).
// Depends on the standard library only.
#pragma once

#include <cstdint>
#include <string>

namespace TW {

enum class StateCode : std::int32_t {
    NONE = 0,
    PREDOWNLOAD_MANIFEST = 1,
    DOWNLOADING_MANIFEST = 2,
    MANIFEST_LOADED = 3,
    DOWNLOADING_ASSET = 4,
    ASSET_LOADED = 5,
    NEED_UPDATE = 6,
    UPDATING = 7,
    UP_TO_DATE = 8,
    FAIL_TO_UPDATE = 9,
};

struct State {
    StateCode code = StateCode::NONE;
    std::string assetName;  // "Manifest" for steps of the manifest
};

}  // namespace TW
