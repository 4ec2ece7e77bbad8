// Packaged assets. Paths are checked to stay inside the assets folder, since some come from data
// (configuration names, downloaded manifests).
#include "engine/Resources.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "engine/Application.h"
#include "engine/AtomicFile.h"
#include "engine/Log.h"

namespace engine {

namespace {

bool SafeRelative(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    std::filesystem::path p{std::string(path)};
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

// The asset's place under root; nothing for a refused path or without a folder.
std::optional<std::filesystem::path> AssetPath(const std::filesystem::path& root, std::string_view path) {
    if (!SafeRelative(path)) {
        Log::Warning("Resources: refused the asset path '" + std::string(path) + "'");
        return std::nullopt;
    }
    if (root.empty()) return std::nullopt;
    return root / std::string(path);
}

// The exact file, else the first of the extensions that exists.
std::optional<std::filesystem::path> ResolveTyped(const std::filesystem::path& root, std::string_view path,
                                                  std::initializer_list<std::string_view> exts) {
    auto place = AssetPath(root, path);
    if (!place) return std::nullopt;
    std::error_code ec;
    const std::filesystem::path& exact = *place;
    if (std::filesystem::is_regular_file(exact, ec)) return exact;
    for (auto ext : exts) {
        std::filesystem::path candidate = exact;
        candidate += std::string(ext);
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

// A text asset's file: the exact file, else "<name>.json", ".txt", ".bytes", else the first other
// file of that name with an extension.
std::optional<std::filesystem::path> ResolveText(const std::filesystem::path& root, std::string_view path) {
    auto place = AssetPath(root, path);
    if (!place) return std::nullopt;
    std::error_code ec;
    const std::filesystem::path& exact = *place;
    if (std::filesystem::is_regular_file(exact, ec)) return exact;
    std::filesystem::path folder = exact.parent_path();
    std::string stem = exact.filename().string();
    if (!std::filesystem::is_directory(folder, ec)) return std::nullopt;
    static constexpr std::array<std::string_view, 3> preferred = {".json", ".txt", ".bytes"};
    for (auto ext : preferred) {
        auto candidate = folder / (stem + std::string(ext));
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    std::vector<std::filesystem::path> others;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().stem() == stem) others.push_back(it->path());
    }
    if (others.empty()) return std::nullopt;
    std::sort(others.begin(), others.end());
    return others.front();
}

std::shared_ptr<const TextAsset> LoadTextFile(const std::optional<std::filesystem::path>& file) {
    if (!file) return nullptr;
    auto text = ReadWholeFile(*file);
    if (!text) {
        Log::Warning("Resources: cannot read " + file->string());
        return nullptr;
    }
    auto asset = std::make_shared<TextAsset>();
    asset->name = file->stem().string();
    asset->text = std::move(*text);
    asset->file = *file;
    return asset;
}

}  // namespace

SpritePtr Resources::LoadSprite(std::string_view path) { return LoadSpriteIn(Application::assetsPath(), path); }

SpritePtr Resources::LoadSpriteIn(const std::filesystem::path& root, std::string_view path) {
    auto file = ResolveTyped(root, path, {".png", ".jpg", ".jpeg"});
    return file ? Sprite::FromFile(*file) : nullptr;
}

AudioClipPtr Resources::LoadAudioClip(std::string_view path) {
    auto file = ResolveTyped(Application::assetsPath(), path, {".wav"});
    return file ? AudioClip::FromFile(*file) : nullptr;
}

VideoClipPtr Resources::LoadVideoClip(std::string_view path) {
    return LoadVideoClipIn(Application::assetsPath(), path);
}

VideoClipPtr Resources::LoadVideoClipIn(const std::filesystem::path& root, std::string_view path) {
    auto file = ResolveTyped(root, path, {".video"});
    return file ? VideoClip::FromFile(*file) : nullptr;
}

std::optional<std::filesystem::path> Resources::Resolve(std::string_view path) {
    return ResolveText(Application::assetsPath(), path);
}

std::shared_ptr<const TextAsset> Resources::LoadTextAsset(std::string_view path) { return LoadTextFile(Resolve(path)); }

std::shared_ptr<const TextAsset> Resources::LoadTextAssetIn(const std::filesystem::path& root, std::string_view path) {
    return LoadTextFile(ResolveText(root, path));
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    auto asset = LoadTextAsset(path);
    if (!asset) return std::nullopt;
    return asset->text;
}

bool Resources::Exists(std::string_view path) { return Resolve(path).has_value(); }

}  // namespace engine
