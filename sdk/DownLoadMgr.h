// The downloaded-content manager: downloads the content server's manifest, then, on a thread of
// its own, every asset that is new or changed, each as a gzip-compressed tar archive into the temp
// folder, unpacked at once; a second thread made with the manager unpacks the archives a previous
// run left packed. Unpacked content becomes live at the next start (AssetBundleManager). Progress
// and outcomes are Downloader events of the SDK event hub (StateMgr, EventMgr, and the records of
// DownloadResponse.h); listeners run on the manager's threads. Depends on sdk/ManifestMgr.h,
// sdk/FileDownloader.h, sdk/Global.h, sdk/AssetBundleManager.h, sdk/TWObservable.h and
// engine/Task.h.
//
// Thread safety: the operations may be called from any thread except StartDownloading, which runs
// on the main thread (it awaits worker tasks). One asset pass runs at a time.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/CancellationToken.h"
#include "engine/Task.h"
#include "sdk/Asset.h"
#include "sdk/EventMgr.h"
#include "sdk/ManifestMgr.h"
#include "sdk/StateMgr.h"
#include "sdk/TWObservable.h"

namespace TW {

class DownLoadMgr {
  public:
    // Each download and each manifest attempt waits at most this long.
    static constexpr std::int64_t kDownloadLimitMs = 20000;
    static constexpr int kManifestAttempts = 3;

    // The manager, made once: the folders, the manifest manager (which builds the local manifest),
    // then the unzip thread's start-up pass. A failure throws TW::TWException "Error while
    // initialization of Download Manager \n" with the cause, and no manager is kept.
    static DownLoadMgr& GetSharedController(const std::string& gameId, const std::string& cdnLink);
    // The existing manager, or null.
    static DownLoadMgr* GetInstance();

    bool IsInitialized() const { return initialized.load(); }

    // Rebuilds the local manifest, downloads the manifest (three attempts) and starts the asset
    // pass on the download thread. Fails with "TWDownloader is not initialized" before the
    // manager is made, and with "Error trying to download the Manifest File." after the third
    // failed attempt. Callers need not wait for it.
    engine::Task<void> StartDownloading();

    // Null when neither manifest knows the asset.
    std::shared_ptr<AssetStatus> GetAssetStatus(const std::string& name) const;
    // Whether the live folder holds the asset's current version.
    bool IsAssetReady(const std::string& name) const;
    // For each folder "<name>-<ver text>" of temp: name -> its "ver..." texts.
    std::map<std::string, std::vector<std::string>> GetDownloadAssetsInfo() const;
    void MoveAssetToLive(const std::string& name);
    void AddListener(const TWListener& listener);
    void RemoveListener(const TWListener& listener);

    const std::string gameId;
    const std::string cDNLink;
    ManifestMgr& manifestMgr;
    EventMgr& eventMgr;
    StateMgr& stateMgr;
    std::atomic<bool> initialized{false};
    std::atomic<bool> isDownloadInProgress{false};

    ~DownLoadMgr();
    // Ends the manager's threads (a download under way is cancelled) and forgets the manager and
    // the managers it stands on, as in a fresh process (tests).
    static void Reset();

  private:
    struct Core;
    DownLoadMgr(std::string gameId, std::string cdnLink);
    void StartAssetPass();
    static void AssetPass(const std::shared_ptr<Core>& core, DownLoadMgr& self);
    std::optional<Asset> ToDownload(const std::string& name);
    void DownloadFile(const Asset& asset, const std::string& folder, std::int64_t limitMs);
    void DownloadAll(const std::vector<Asset>& assets, bool logErrors);

    std::shared_ptr<Core> core_;
    std::mutex threadsMutex_;
    std::thread UnZipThread;
    std::thread DownloaderThread;
};

}  // namespace TW
