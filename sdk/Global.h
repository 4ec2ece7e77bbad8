// The folders of downloaded content, under the persistent data folder:
//   root  "<data>/TWSDKDownloader/"   holds "remote.manifest"
//   temp  root + "temp/"              downloaded archives "<name>-ver<version>.gz" and their unpack
//                                     folders "<name>-ver<version>"
//   live  root + "live/"              the content in use, preferred by asset loading
// Each text ends in "/". Manifest names and versions become parts of file names here, so the
// checks of what may be one live in this class too. Depends on engine/Application.h,
// sdk/Utility.h and sdk/TWException.h.
//
// Thread safety: any thread; the instance is made once under a lock and its texts never change.
#pragma once

#include <string>
#include <string_view>

namespace TW {

class Global {
  public:
    // The folders, made on first use (missing ones are created). A failure to create them throws
    // TW::TWException "Error while generating file path for downloader" with the cause, and no
    // instance is kept, so the next call tries again.
    static Global& GetInstance();

    static std::string GetRootPath();
    static std::string GetTempPath();
    static std::string GetLivePath();

    // Whether a manifest's asset name may become part of a file name: not empty, not "." or "..",
    // no "/", "\", "-" (it separates the name from the version in archive names), no control
    // characters.
    static bool IsSafeAssetName(std::string_view name);
    // The same for a version, which may hold "." but not "-" either (archive names are read back
    // by splitting at "-").
    static bool IsSafeAssetVersion(std::string_view version);

    // Forgets the folders, as in a fresh process (tests; the data folder changes between them).
    static void Reset();

  private:
    Global() = default;
    std::string root_;
    std::string temp_;
    std::string live_;
};

}  // namespace TW
