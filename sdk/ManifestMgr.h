// The two content manifests and the unpacking of downloaded archives. The local manifest comes
// from the archives in the temp folder ("<name>-ver<version>.gz"); the remote one from the content
// server's "remote.manifest", read anew at each download pass. Unpacking turns temp + archive into
// the folder temp + "<name>-ver<version>" and reports it as Downloader events. Depends on
// sdk/Manifest.h, sdk/StateMgr.h, sdk/EventMgr.h, sdk/Global.h, sdk/Utility.h, sdk/ConfigFile.h
// and sdk/TWObservable.h.
//
// Thread safety: any thread. The download and unpack threads share the manifests: they are held
// under a lock and handed out as copies; a remote asset's retry count changes only through this
// class.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "sdk/Asset.h"
#include "sdk/EventMgr.h"
#include "sdk/Manifest.h"
#include "sdk/StateMgr.h"

namespace TW {

class ManifestMgr {
  public:
    // Largest unpacked size of one archive when "TW_Downloader"/"MaxUnpackedBytes" is not set.
    static constexpr std::uint64_t kDefaultMaxUnpackedBytes = 256ull * 1024 * 1024;

    // The manager, made on first use; making it builds the local manifest (which may throw, see
    // RebuildLocalManifest; no instance is then kept).
    static ManifestMgr& GetInstance();

    // Builds the local manifest from the "*.gz" files of temp (temp is created when missing):
    // name = the file name up to its first "-", version = the second "-"-separated part without
    // its leading "ver" and trailing ".gz". A file name of another form, or a name found twice,
    // throws TW::TWException "Error while reading file" + file + " from  path " + folder.
    void RebuildLocalManifest();

    std::map<std::string, Asset> localManifest() const;
    // Null until a remote manifest was read.
    std::shared_ptr<const Manifest> remoteManifest() const;
    std::optional<Asset> LocalAsset(const std::string& name) const;
    std::optional<Asset> RemoteAsset(const std::string& name) const;

    // Reads a remote manifest document (Manifest::FromJson) and makes it the remote manifest.
    // False on failure, which is logged at error level (module "DLC") and raised as the event
    // ("manifest", ERROR_PARSE_MANIFEST); the remote manifest is then left as it was.
    bool ParseRemoteManifest(const std::string& text);
    // The remote asset's retry count: one more, or back to 0. Nothing when there is no such asset.
    void AddRetry(const std::string& name);
    void ClearRetry(const std::string& name);

    // The unzip thread's start-up pass: every archive of temp whose file name up to the first "."
    // names no folder in temp is unpacked (Uncompress(path)); a folder appears only once whole, so
    // an unpacking a kill cut short is done again here. A failure around that raises the
    // event ("", ERROR_DECOMPRESS), deletes the archive at hand and throws TW::TWException "Error
    // while uncompressing file" with the cause.
    void Uncompress();
    // Unpacks one archive into temp + its file name without the last extension and raises
    // UnZipSuccessFulCls; on failure raises the event (asset name, ERROR_DECOMPRESS) and
    // UnZipUnSuccessFulCls, deletes the archive (so it is downloaded again) and logs the error.
    // Nothing of a failed unpacking stays: the folder is as it was (Utility::ExtractTarGz).
    void Uncompress(const std::string& archivePath);

    // The unpack size limit: setting "TW_Downloader"/"MaxUnpackedBytes", else the default.
    static std::uint64_t MaxUnpackedBytes();

    StateMgr& stateMgr;
    EventMgr& eventMgr;

    // Forgets the manager, as in a fresh process (tests).
    static void Reset();

  private:
    ManifestMgr();

    mutable std::mutex mutex_;
    std::map<std::string, Asset> localManifest_;
    std::shared_ptr<Manifest> remoteManifest_;
};

}  // namespace TW
