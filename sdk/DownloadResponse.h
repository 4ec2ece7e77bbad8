// What the content downloader reports of one archive: the archive's path (or its unpack folder),
// the asset's name and version, wrapped in one record per outcome. Each travels as a Downloader
// event payload, std::shared_ptr<Record>. Depends on the standard library only.
#pragma once

#include <string>

namespace TW {

struct DownloadResponse {
    std::string path;
    std::string assetName;
    std::string version;
};

struct DownloadSuccessFulCls {
    DownloadResponse downloadResponse;
};
struct DownloadUnSuccessFulCls {
    DownloadResponse downloadResponse;
};
struct UnZipSuccessFulCls {
    DownloadResponse downloadResponse;
};
struct UnZipUnSuccessFulCls {
    DownloadResponse downloadResponse;
};

}  // namespace TW
