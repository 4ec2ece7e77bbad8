// The downloaded-content manager. See DownLoadMgr.h.
#include "sdk/DownLoadMgr.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/Singleton.h"
#include "platform/file/AtomicFile.h"
#include "sdk/AssetBundleManager.h"
#include "sdk/AssetHistMgr.h"
#include "sdk/DownloadResponse.h"
#include "sdk/FileDownloader.h"
#include "sdk/Global.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"
#include "sdk/Utility.h"

namespace TW {

// What the manager's asynchronous work holds on to: a task resumed after the manager was reset
// finds it stopped and touches nothing else.
struct DownLoadMgr::Core {
    engine::CancellationTokenSource stop;
    std::atomic<bool> stopped{false};
};

namespace {

platform::Singleton<DownLoadMgr>& Holder() {
    static platform::Singleton<DownLoadMgr> holder("TW::DownLoadMgr");
    return holder;
}

template <class Record>
void Raise(const DownloadResponse& response) {
    TWObservable::Instance().ExecuteListener(std::make_shared<Record>(Record{response}), TWObservableType::Downloader);
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

// Clears the pass flag on every way out of a pass.
struct PassFlag {
    std::atomic<bool>& flag;
    ~PassFlag() { flag.store(false); }
};

}  // namespace

DownLoadMgr::DownLoadMgr(std::string gameId_, std::string cdnLink)
    : gameId(std::move(gameId_)),
      cDNLink(std::move(cdnLink)),
      manifestMgr((Global::GetInstance(), ManifestMgr::GetInstance())),
      eventMgr(EventMgr::GetInstance()),
      stateMgr(StateMgr::GetInstance()),
      core_(std::make_shared<Core>()) {
    initialized.store(true);
    UnZipThread = std::thread([this] {
        try {
            manifestMgr.Uncompress();
        } catch (const std::exception& error) {
            TWLogger::error("DLC", TWException::FullText(error));
        }
    });
}

DownLoadMgr::~DownLoadMgr() {
    core_->stopped.store(true);
    core_->stop.Cancel();
    std::lock_guard lock(threadsMutex_);
    if (UnZipThread.joinable()) UnZipThread.join();
    if (DownloaderThread.joinable()) DownloaderThread.join();
}

DownLoadMgr& DownLoadMgr::GetSharedController(const std::string& gameId, const std::string& cdnLink) {
    DownLoadMgr& manager = Holder().get([&] {
        try {
            return std::shared_ptr<DownLoadMgr>(new DownLoadMgr(gameId, cdnLink));
        } catch (const std::exception&) {
            throw TWException("Error while initialization of Download Manager \n", std::current_exception());
        }
    });
    // The manager's threads use the managers made with it, whose holders were made after this one's
    // and so end before it at exit: stop the threads first.
    static const bool stopAtExit = (std::atexit([] { DownLoadMgr::Reset(); }), true);
    (void)stopAtExit;
    return manager;
}

DownLoadMgr* DownLoadMgr::GetInstance() { return Holder().current().get(); }

void DownLoadMgr::Reset() {
    Holder().reset();
    ManifestMgr::Reset();
    EventMgr::GetInstance().Reset();
    AssetBundleManager::Reset();
    AssetHistMgr::Reset();
    Global::Reset();
}

engine::Task<void> DownLoadMgr::StartDownloading() {
    const auto core = core_;
    if (!initialized.load()) throw TWException("TWDownloader is not initialized");
    manifestMgr.RebuildLocalManifest();
    const std::string link = cDNLink;
    const std::string target = Global::GetRootPath() + "remote.manifest";
    const std::string root = Global::GetRootPath();
    for (int attempt = 0; attempt < kManifestAttempts; ++attempt) {
        stateMgr.SetState(State{StateCode::PREDOWNLOAD_MANIFEST, "Manifest"});
        bool downloaded = false;
        bool threw = false;
        // Named, not a temporary of the co_await operand: GCC 12 destroys such temporaries twice.
        auto download = [link, target, root, core] {
            TWLogger::info("DLC", "Downloader log :: starting download remote manifest : " + link + " :at: " + root +
                                      "remote.manifest");
            FileDownloader downloader(link, target);
            return downloader.StartDownload(kDownloadLimitMs, core->stop.Token());
        };
        try {
            auto attemptTask = engine::RunOnWorker(std::move(download), core->stop.Token());
            downloaded = co_await attemptTask;
        } catch (const engine::OperationCanceledException&) {
            throw;
        } catch (const std::exception&) {
            threw = true;
        }
        if (core->stopped.load()) throw engine::OperationCanceledException();
        if (threw) {
            eventMgr.SetEvent(Event{EventCode::ERROR_DOWNLOAD_MANIFEST, "Manifest"});
            continue;
        }
        if (downloaded) {
            StartAssetPass();
            co_return;
        }
    }
    throw TWException("Error trying to download the Manifest File.");
}

void DownLoadMgr::StartAssetPass() {
    // One pass at a time: a pass still running makes this one end at once.
    if (isDownloadInProgress.exchange(true)) return;
    std::lock_guard lock(threadsMutex_);
    if (core_->stopped.load()) {
        isDownloadInProgress.store(false);
        return;
    }
    // The flag was clear, so an earlier pass has finished or is just leaving.
    if (DownloaderThread.joinable()) DownloaderThread.join();
    DownloaderThread = std::thread([core = core_, this] { AssetPass(core, *this); });
}

void DownLoadMgr::AssetPass(const std::shared_ptr<Core>& core, DownLoadMgr& self) {
    PassFlag clear{self.isDownloadInProgress};
    try {
        auto text = Utility::ReadWholeFile(Global::GetRootPath() + "remote.manifest");
        if (!text) return;
        const std::string trimmed = Trim(*text);
        if (trimmed.empty()) return;
        if (!self.manifestMgr.ParseRemoteManifest(trimmed)) return;
        const auto remote = self.manifestMgr.remoteManifest();

        std::vector<Asset> list;
        for (const auto& row : remote->assets) {
            if (auto asset = self.ToDownload(row.front())) list.push_back(std::move(*asset));
        }
        TWLogger::info("DLC", "Assets to download count is " + std::to_string(list.size()));
        if (list.empty()) self.stateMgr.SetState(State{StateCode::UP_TO_DATE, "Manifest"});
        self.DownloadAll(list, true);
        if (core->stopped.load()) return;

        std::vector<Asset> retries;
        for (const auto& row : remote->assets) {
            auto asset = self.manifestMgr.RemoteAsset(row.front());
            if (asset && (asset->retry == 1 || asset->retry == 2)) retries.push_back(std::move(*asset));
        }
        if (list.empty()) self.stateMgr.SetState(State{StateCode::UP_TO_DATE, "Manifest"});
        self.DownloadAll(retries, false);
    } catch (const std::exception& error) {
        TWLogger::error("DLC", "Error found " + TWException::FullText(error));
    }
}

void DownLoadMgr::DownloadAll(const std::vector<Asset>& assets, bool logErrors) {
    const std::string temp = Global::GetTempPath();
    for (const auto& asset : assets) {
        if (core_->stopped.load()) return;
        stateMgr.SetState(State{StateCode::DOWNLOADING_ASSET, asset.name});
        try {
            DownloadFile(asset, temp, kDownloadLimitMs);
            stateMgr.SetState(State{StateCode::ASSET_LOADED, asset.name});
        } catch (const std::exception& error) {
            eventMgr.SetEvent(Event{EventCode::ERROR_DOWNLOAD_MANIFEST, asset.name});
            if (logErrors) TWLogger::error("DLC", "Error found " + TWException::FullText(error));
        }
    }
}

std::optional<Asset> DownLoadMgr::ToDownload(const std::string& name) {
    auto remote = manifestMgr.RemoteAsset(name);
    if (!remote) return std::nullopt;
    auto local = manifestMgr.LocalAsset(name);
    if (!local) return remote;
    if (local->ver == remote->ver) return std::nullopt;
    TWLogger::error("DLC", "File To delete" + local->path);
    if (!Utility::DeleteFile(local->path)) TWLogger::error("DLC", "Error while deleting file " + local->path);
    return remote;
}

void DownLoadMgr::DownloadFile(const Asset& asset, const std::string& folder, std::int64_t limitMs) {
    TWLogger::info("DLC", "Downloader log :: starting download asset : " + asset.path + " :at: " + folder);
    const std::string archive = folder + asset.name + "-ver" + asset.ver + ".gz";
    const DownloadResponse response{archive, asset.name, asset.ver};
    FileDownloader downloader(asset.path, archive);
    if (!downloader.StartDownload(limitMs, core_->stop.Token())) {
        manifestMgr.AddRetry(asset.name);
        Raise<DownloadUnSuccessFulCls>(response);
        eventMgr.SetEvent(Event{EventCode::ERROR_DOWNLOAD_MANIFEST, asset.name});
        return;
    }
    Raise<DownloadSuccessFulCls>(response);
    manifestMgr.Uncompress(archive);
    manifestMgr.ClearRetry(asset.name);
}

std::shared_ptr<AssetStatus> DownLoadMgr::GetAssetStatus(const std::string& name) const {
    const auto local = manifestMgr.LocalAsset(name);
    const auto remote = manifestMgr.RemoteAsset(name);
    if (!local && !remote) return nullptr;
    auto status = std::make_shared<AssetStatus>();
    if (local) status->localManifestVer = local->ver;
    const std::string& version = remote ? remote->ver : local->ver;
    const std::string folder = name + "-ver" + version;
    if (remote) status->remoteManifestVersion = remote->ver;
    if (Utility::DirExists(Global::GetLivePath() + folder)) {
        status->assetState = AssetState::UNZIPPED;
    } else if (Utility::FileExists(Global::GetTempPath() + folder + ".gz")) {
        status->assetState = AssetState::DOWNLOADED;
    } else if (remote) {
        status->assetState = remote->retry > 2 ? AssetState::FAILED : AssetState::DOWNLOADING;
    }
    return status;
}

bool DownLoadMgr::IsAssetReady(const std::string& name) const {
    auto status = GetAssetStatus(name);
    return status && status->assetState == AssetState::UNZIPPED;
}

std::map<std::string, std::vector<std::string>> DownLoadMgr::GetDownloadAssetsInfo() const {
    std::map<std::string, std::vector<std::string>> info;
    std::error_code ec;
    std::vector<std::filesystem::path> folders;
    for (std::filesystem::directory_iterator it(Global::GetTempPath(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // An unpacking under way (or cut short by a kill) is no unpacked folder yet.
        if (it->is_directory(typeError) && !platform::IsTemporaryFileName(it->path().filename().string()))
            folders.push_back(it->path());
    }
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) {
        const std::string name = folder.filename().string();
        const auto dash = name.find('-');
        if (dash == std::string::npos) {
            TWLogger::info("DLC", "Error processing " + folder.string());
            continue;
        }
        const auto next = name.find('-', dash + 1);
        info[name.substr(0, dash)].push_back(
            name.substr(dash + 1, next == std::string::npos ? std::string::npos : next - dash - 1));
    }
    return info;
}

void DownLoadMgr::MoveAssetToLive(const std::string& name) {
    AssetBundleManager::GetInstance().updateLiveAssetBundle(name);
}

void DownLoadMgr::AddListener(const TWListener& listener) {
    TWObservable::Instance().RegisterListener(listener, TWObservableType::Downloader);
}

void DownLoadMgr::RemoveListener(const TWListener& listener) {
    TWObservable::Instance().UnregisterListener(listener, TWObservableType::Downloader);
}

}  // namespace TW
