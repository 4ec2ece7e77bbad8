// Bundle-first asset loading and the move into live. See AssetBundleManager.h.
#include "sdk/AssetBundleManager.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <vector>

#include "platform/Singleton.h"
#include "platform/file/AtomicFile.h"
#include "sdk/Global.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"
#include "sdk/Utility.h"

namespace TW {

namespace {

namespace fs = std::filesystem;

platform::Singleton<AssetBundleManager>& Holder() {
    static platform::Singleton<AssetBundleManager> holder("TW::AssetBundleManager");
    return holder;
}

// Resource paths come partly from data (board ids, equipment names): one that could leave the live
// tree never names a bundle.
bool UsableBundlePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    for (const auto& part : fs::path(std::string(path)))
        if (part == "..") return false;
    return true;
}

std::vector<fs::path> Entries(const fs::path& folder, bool folders) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_symlink(typeError)) continue;
        if (folders ? it->is_directory(typeError) : it->is_regular_file(typeError)) found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void CopyFile(const fs::path& source, const fs::path& target) {
    auto bytes = Utility::ReadWholeFile(source);
    if (!bytes) throw TWException("cannot read " + source.string());
    if (!Utility::WriteToFile(target, *bytes, Utility::FileAccess::Shared))
        throw TWException("cannot write " + target.string());
}

// Copies the source folder into the target (files of the same name replaced, subfolders merged),
// then deletes the source. Nothing is deleted when a copy failed.
void CopyFolder(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    const fs::path fullSource = fs::absolute(source, ec);
    const fs::path fullTarget = fs::absolute(target, ec);
    if (SameIgnoringCase(fullSource.lexically_normal().string(), fullTarget.lexically_normal().string())) return;
    if (!Utility::CreateDir(target)) throw TWException("cannot create " + target.string());
    for (const auto& file : Entries(source, false)) CopyFile(file, target / file.filename());
    for (const auto& folder : Entries(source, true)) CopyFolder(folder, target / folder.filename());
    fs::remove_all(source, ec);
    if (ec) TWLogger::error("DLC", "Error while deleting folder " + source.string() + ": " + ec.message());
}

}  // namespace

std::shared_ptr<const engine::TextAsset> AssetBundle::LoadTextAsset(std::string_view name) const {
    return engine::Resources::LoadTextAssetIn(folder_, name);
}

engine::SpritePtr AssetBundle::LoadSprite(std::string_view name) const {
    return engine::Resources::LoadSpriteIn(folder_, name);
}

engine::VideoClipPtr AssetBundle::LoadVideoClip(std::string_view name) const {
    return engine::Resources::LoadVideoClipIn(folder_, name);
}

AssetBundleManager& AssetBundleManager::GetInstance() {
    return Holder().get([] { return std::shared_ptr<AssetBundleManager>(new AssetBundleManager()); });
}

void AssetBundleManager::Reset() { Holder().reset(); }

std::shared_ptr<const AssetBundle> AssetBundleManager::BundleFor(std::string_view bundlePath, bool& present) {
    present = false;
    if (!UsableBundlePath(bundlePath)) return nullptr;
    fs::path place;
    try {
        place = fs::path(Global::GetLivePath()) / std::string(bundlePath);
    } catch (const std::exception&) {
        return nullptr;  // no download folders (no data folder): packaged assets only
    }
    std::error_code ec;
    if (!fs::exists(place, ec)) return nullptr;
    present = true;
    std::lock_guard lock(mutex_);
    auto it = loadedBundles.find(bundlePath);
    if (it != loadedBundles.end()) return it->second;
    std::shared_ptr<const AssetBundle> bundle;
    if (fs::is_directory(place, ec)) {
        bundle = std::make_shared<const AssetBundle>(place);
    } else {
        TWLogger::error("DLC", "The bundle " + place.string() + " is not a folder; packaged assets are used for it");
    }
    loadedBundles.emplace(std::string(bundlePath), bundle);
    return bundle;
}

template <class T>
std::shared_ptr<const T> AssetBundleManager::Load(
    std::string_view resourcePath,
    const std::function<std::shared_ptr<const T>(const AssetBundle&, std::string_view)>& fromBundle,
    const std::function<std::shared_ptr<const T>(std::string_view)>& fromPackage) {
    const auto slash = resourcePath.rfind('/');
    if (slash != std::string_view::npos) {
        bool present = false;
        auto bundle = BundleFor(resourcePath.substr(0, slash), present);
        if (bundle) return fromBundle(*bundle, resourcePath.substr(slash + 1));
    }
    return fromPackage(resourcePath);
}

template <>
std::shared_ptr<const engine::TextAsset> AssetBundleManager::loadAsset<engine::TextAsset>(
    std::string_view resourcePath) {
    return Load<engine::TextAsset>(
        resourcePath, [](const AssetBundle& bundle, std::string_view name) { return bundle.LoadTextAsset(name); },
        [](std::string_view path) { return engine::Resources::LoadTextAsset(path); });
}

template <>
std::shared_ptr<const engine::Sprite> AssetBundleManager::loadAsset<engine::Sprite>(std::string_view resourcePath) {
    return Load<engine::Sprite>(
        resourcePath, [](const AssetBundle& bundle, std::string_view name) { return bundle.LoadSprite(name); },
        [](std::string_view path) { return engine::Resources::LoadSprite(path); });
}

template <>
std::shared_ptr<const engine::VideoClip> AssetBundleManager::loadAsset<engine::VideoClip>(
    std::string_view resourcePath) {
    return Load<engine::VideoClip>(
        resourcePath, [](const AssetBundle& bundle, std::string_view name) { return bundle.LoadVideoClip(name); },
        [](std::string_view path) { return engine::Resources::LoadVideoClip(path); });
}

void AssetBundleManager::unloadAssetBundle(std::string_view bundlePath) {
    std::lock_guard lock(mutex_);
    auto it = loadedBundles.find(bundlePath);
    if (it != loadedBundles.end() && it->second) loadedBundles.erase(it);
}

void AssetBundleManager::updateLiveAssetBundles() { MoveToLive(nullptr); }

void AssetBundleManager::updateLiveAssetBundle(const std::string& name) { MoveToLive(&name); }

void AssetBundleManager::MoveToLive(const std::string* onlyName) {
    const fs::path temp = Global::GetTempPath();
    const fs::path live = Global::GetLivePath();
    for (const auto& unpacked : Entries(temp, true)) {
        // An unpacking still under way, or one a kill cut short: nothing of it may go live.
        if (platform::IsTemporaryFileName(unpacked.filename().string())) continue;
        for (const auto& sub : Entries(unpacked, true)) {
            const std::string name = sub.filename().string();
            if (onlyName && name != *onlyName) continue;
            CopyFolder(sub, live / name);
        }
        for (const auto& file : Entries(unpacked, false)) {
            const std::string name = file.filename().string();
            if (onlyName && name != *onlyName) continue;
            std::error_code ec;
            if (fs::exists(live / name, ec)) continue;
            CopyFile(file, live / name);
            Utility::DeleteFile(file);
        }
    }
}

}  // namespace TW
