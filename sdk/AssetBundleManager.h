// Asset loading for the whole game, downloaded content first, and the move of unpacked content
// into the live folder. A bundle is a folder of files in the live tree: the resource path
// "folder/…/bundle/asset" is served from the folder live + "folder/…/bundle" when that exists, as
// the file "asset" there resolved by the asset's type (text: the exact file, else ".json", ".txt",
// ".bytes"; sprite: the exact file, else ".png", ".jpg", ".jpeg"); a bundle that lacks the asset
// gives null, not the packaged one. Other paths (no "/", no such bundle, or one that is not a
// folder) come from the packaged assets. Opened bundles, failed opens included, are remembered
// until unloaded. Depends on engine/Resources.h, sdk/Global.h, sdk/Utility.h, sdk/TWLogger.h and
// sdk/TWException.h.
//
// Thread safety: any thread; the remembered bundles are guarded. Moving content into live runs on
// the main thread before the download manager exists.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/Resources.h"
#include "engine/Sprite.h"

namespace TW {

// An opened bundle: its folder in the live tree.
class AssetBundle {
  public:
    explicit AssetBundle(std::filesystem::path folder) : folder_(std::move(folder)) {}
    const std::filesystem::path& folder() const { return folder_; }
    std::shared_ptr<const engine::TextAsset> LoadTextAsset(std::string_view name) const;
    engine::SpritePtr LoadSprite(std::string_view name) const;
    engine::VideoClipPtr LoadVideoClip(std::string_view name) const;

  private:
    std::filesystem::path folder_;
};

class AssetBundleManager {
  public:
    static AssetBundleManager& GetInstance();

    // The asset of the requested type (engine::TextAsset, engine::Sprite or engine::VideoClip), or null.
    template <class T>
    std::shared_ptr<const T> loadAsset(std::string_view resourcePath);

    // Forgets an opened bundle; assets already taken from it stay usable.
    void unloadAssetBundle(std::string_view bundlePath);

    // For each folder D of temp: merges each subfolder S into live + S's name (files of the same
    // name replaced) and then deletes S; moves each file directly in D to live when live has
    // nothing of that name, else leaves both. The archives and the folders D stay. A copy that
    // fails throws TW::TWException, and the source it came from is kept.
    void updateLiveAssetBundles();
    // The same for the subfolders and files named name only.
    void updateLiveAssetBundle(const std::string& name);

    // Forgets every bundle, as in a fresh process (tests).
    static void Reset();

  private:
    AssetBundleManager() = default;
    // The bundle for the path; null when there is none in live or it did not open (then
    // remembered). present tells whether live has anything at the bundle path.
    std::shared_ptr<const AssetBundle> BundleFor(std::string_view bundlePath, bool& present);
    template <class T>
    std::shared_ptr<const T> Load(
        std::string_view resourcePath,
        const std::function<std::shared_ptr<const T>(const AssetBundle&, std::string_view)>& fromBundle,
        const std::function<std::shared_ptr<const T>(std::string_view)>& fromPackage);
    void MoveToLive(const std::string* onlyName);

    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const AssetBundle>, std::less<>> loadedBundles;
};

template <>
std::shared_ptr<const engine::TextAsset> AssetBundleManager::loadAsset<engine::TextAsset>(
    std::string_view resourcePath);
template <>
std::shared_ptr<const engine::Sprite> AssetBundleManager::loadAsset<engine::Sprite>(std::string_view resourcePath);
template <>
std::shared_ptr<const engine::VideoClip> AssetBundleManager::loadAsset<engine::VideoClip>(
    std::string_view resourcePath);

}  // namespace TW
