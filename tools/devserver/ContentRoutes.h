// The stand-in content server: GET routes serving the files of a content folder (the manifest of
// downloadable assets and their .tar.gz archives) below a path prefix, by default "/dlc", the
// folder of the packaged settings' manifest address ("TW_Downloader"/"CurrentManifestURL"). The
// default folder, tools/devserver/dlc, holds "manifest.json" and one small bundle archive. In
// ".json" files "{{host}}" and "{{port}}" stand for the server's own address, so a manifest can
// name archives on the same server. Files are read at each request, so a test may rewrite them
// between downloads; the set of files is the one present when the routes were mounted.
// Depends on tools/devserver/DevServer.h.
//
// Thread safety: the routes run on the server's I/O thread.
#pragma once

#include <filesystem>
#include <string>

#include "tools/devserver/DevServer.h"

namespace devserver {

struct ContentOptions {
    // Empty: DefaultFolder().
    std::filesystem::path folder;
    // Path below which the folder's files are served, without a trailing "/".
    std::string prefix = "/dlc";
};

class ContentRoutes {
  public:
    // Mounts a GET route for every regular file below the folder. Throws std::runtime_error when
    // the folder does not exist.
    ContentRoutes(DevServer& server, ContentOptions options = {});

    static std::filesystem::path DefaultFolder();
    // The folder part of a manifest address's path ("http://h:1/dlc/manifest.json" -> "/dlc"); the
    // default prefix when the address has no path folder.
    static std::string PrefixOf(const std::string& manifestUrl);
};

}  // namespace devserver
