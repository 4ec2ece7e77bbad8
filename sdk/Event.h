// The outcomes of the content downloader, raised as Downloader events (std::shared_ptr<Event>).
// Depends on the standard library only.
#pragma once

#include <cstdint>
#include <string>

namespace TW {

enum class EventCode : std::int32_t {
    INITIALIZED = 0,
    ERROR_DOWNLOAD_MANIFEST = 1,  // also marks a failed asset download, with the asset's name
    ERROR_PARSE_MANIFEST = 2,
    NEW_VERSION_FOUND = 3,
    ASSET_UPDATED = 4,
    ERROR_UPDATING = 5,
    UPDATE_FINISHED = 6,
    UPDATE_FAILED = 7,
    ERROR_DECOMPRESS = 8,
};

struct Event {
    EventCode code = EventCode::INITIALIZED;
    std::string assetName;
};

}  // namespace TW
