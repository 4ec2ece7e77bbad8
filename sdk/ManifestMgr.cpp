// The content manifests and unpacking. See ManifestMgr.h.
#include "sdk/ManifestMgr.h"

#include <charconv>
#include <exception>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/Singleton.h"
#include "sdk/ConfigFile.h"
#include "sdk/DownloadResponse.h"
#include "sdk/Global.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"
#include "sdk/TWObservable.h"
#include "sdk/Utility.h"

namespace TW {

namespace {

platform::Singleton<ManifestMgr>& Holder() {
    static platform::Singleton<ManifestMgr> holder("TW::ManifestMgr");
    return holder;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::vector<std::string> ArchivesIn(const std::string& folder) {
    std::vector<std::string> archives;
    for (auto& file : Utility::GetAllFiles(folder).value_or(std::vector<std::string>{}))
        if (EndsWith(std::filesystem::path(file).filename().string(), ".gz")) archives.push_back(std::move(file));
    return archives;
}

template <class Record>
void Raise(const DownloadResponse& response) {
    TWObservable::Instance().ExecuteListener(std::make_shared<Record>(Record{response}), TWObservableType::Downloader);
}

}  // namespace

ManifestMgr::ManifestMgr() : stateMgr(StateMgr::GetInstance()), eventMgr(EventMgr::GetInstance()) {
    RebuildLocalManifest();
}

ManifestMgr& ManifestMgr::GetInstance() {
    return Holder().get([] { return std::shared_ptr<ManifestMgr>(new ManifestMgr()); });
}

void ManifestMgr::Reset() { Holder().reset(); }

void ManifestMgr::RebuildLocalManifest() {
    const std::string temp = Global::GetTempPath();
    std::map<std::string, Asset> local;
    if (!Utility::DirExists(temp)) {
        Utility::CreateDir(temp);
    } else {
        for (const auto& file : ArchivesIn(temp)) {
            const std::string fileName = std::filesystem::path(file).filename().string();
            const auto dash = fileName.find('-');
            const auto secondEnd = dash == std::string::npos ? dash : fileName.find('-', dash + 1);
            const std::string second =
                dash == std::string::npos
                    ? std::string()
                    : fileName.substr(dash + 1,
                                      secondEnd == std::string::npos ? std::string::npos : secondEnd - dash - 1);
            Asset asset{.name = fileName.substr(0, dash), .path = file};
            if (dash == std::string::npos || second.size() < 6 || local.count(asset.name) != 0)
                throw TWException("Error while reading file" + file + " from  path " + temp);
            asset.ver = second.substr(3, second.size() - 6);
            local.emplace(asset.name, std::move(asset));
        }
    }
    std::lock_guard lock(mutex_);
    localManifest_ = std::move(local);
}

std::map<std::string, Asset> ManifestMgr::localManifest() const {
    std::lock_guard lock(mutex_);
    return localManifest_;
}

std::shared_ptr<const Manifest> ManifestMgr::remoteManifest() const {
    std::lock_guard lock(mutex_);
    if (!remoteManifest_) return nullptr;
    return std::make_shared<const Manifest>(*remoteManifest_);
}

std::optional<Asset> ManifestMgr::LocalAsset(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = localManifest_.find(name);
    if (it == localManifest_.end()) return std::nullopt;
    return it->second;
}

std::optional<Asset> ManifestMgr::RemoteAsset(const std::string& name) const {
    std::lock_guard lock(mutex_);
    if (!remoteManifest_) return std::nullopt;
    auto it = remoteManifest_->assetDict.find(name);
    if (it == remoteManifest_->assetDict.end()) return std::nullopt;
    return it->second;
}

bool ManifestMgr::ParseRemoteManifest(const std::string& text) {
    try {
        auto manifest = std::make_shared<Manifest>(Manifest::FromJson(text));
        std::lock_guard lock(mutex_);
        remoteManifest_ = std::move(manifest);
        return true;
    } catch (const std::exception& error) {
        TWLogger::error("DLC", TWException::FullText(error));
        eventMgr.SetEvent(Event{EventCode::ERROR_PARSE_MANIFEST, "manifest"});
        return false;
    }
}

void ManifestMgr::AddRetry(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (!remoteManifest_) return;
    auto it = remoteManifest_->assetDict.find(name);
    if (it != remoteManifest_->assetDict.end()) ++it->second.retry;
}

void ManifestMgr::ClearRetry(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (!remoteManifest_) return;
    auto it = remoteManifest_->assetDict.find(name);
    if (it != remoteManifest_->assetDict.end()) it->second.retry = 0;
}

std::uint64_t ManifestMgr::MaxUnpackedBytes() {
    std::string text;
    try {
        text = ConfigFile::getInstance().Value("TW_Downloader", "MaxUnpackedBytes", "");
    } catch (const std::exception&) {
        return kDefaultMaxUnpackedBytes;  // no settings, or no downloader section
    }
    if (text.empty()) return kDefaultMaxUnpackedBytes;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0) {
        TWLogger::error("DLC", "Unusable setting TW_Downloader/MaxUnpackedBytes \"" + text + "\", using " +
                                   std::to_string(kDefaultMaxUnpackedBytes));
        return kDefaultMaxUnpackedBytes;
    }
    return value;
}

void ManifestMgr::Uncompress() {
    const std::string temp = Global::GetTempPath();
    for (const auto& archive : ArchivesIn(temp)) {
        try {
            const std::string fileName = std::filesystem::path(archive).filename().string();
            if (!Utility::DirExists(temp + fileName.substr(0, fileName.find('.')))) Uncompress(archive);
        } catch (const std::exception&) {
            eventMgr.SetEvent(Event{EventCode::ERROR_DECOMPRESS, ""});
            Utility::DeleteFile(archive);
            throw TWException("Error while uncompressing file", std::current_exception());
        }
    }
}

void ManifestMgr::Uncompress(const std::string& archivePath) {
    const std::string temp = Global::GetTempPath();
    const std::string fileName = archivePath.substr(archivePath.rfind('/') + 1);
    const std::string assetName = fileName.substr(0, fileName.find('-'));
    const std::string folderName = std::filesystem::path(fileName).stem().string();
    std::optional<Asset> asset = LocalAsset(assetName);
    if (!asset) asset = RemoteAsset(assetName);
    const DownloadResponse response{temp + folderName, assetName, asset ? asset->ver : std::string()};
    auto status = Utility::ExtractTarGz(archivePath, temp, folderName, MaxUnpackedBytes());
    if (status) {
        Raise<UnZipSuccessFulCls>(response);
        return;
    }
    eventMgr.SetEvent(Event{EventCode::ERROR_DECOMPRESS, assetName});
    Raise<UnZipUnSuccessFulCls>(response);
    Utility::DeleteFile(archivePath);
    TWLogger::error("DLC", "Error while uncompressing file" + status.error());
}

}  // namespace TW
