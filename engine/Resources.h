// Packaged assets by path under the assets folder (Application::assetsPath()). A path is written
// without its extension, as "locale/locale_en" or "twsdk/twsdkconfig/config": the exact file when
// it exists, otherwise the one file of that name with an extension (".json", ".txt", ".bytes"
// preferred in that order). Absent, or a path that would leave the assets folder, gives null.
// Sprites and audio clips resolve to their own file types. The same resolution serves other
// folders of assets (downloaded bundles) through the ...In forms. Depends on engine/Application.h,
// engine/Sprite.h, engine/AudioClip.h and engine/VideoClip.h.
//
// Thread safety: any thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/AudioClip.h"
#include "engine/Sprite.h"
#include "engine/VideoClip.h"

namespace engine {

struct TextAsset {
    std::string name;  // the file name without extension
    std::string text;
    std::filesystem::path file;
};

class Resources {
  public:
    static std::shared_ptr<const TextAsset> LoadTextAsset(std::string_view path);
    static std::optional<std::string> LoadText(std::string_view path);
    static bool Exists(std::string_view path);
    // The file a path resolves to, or nullopt.
    static std::optional<std::filesystem::path> Resolve(std::string_view path);
    // A picture: the exact file, else "<path>.png", ".jpg" or ".jpeg". Null when absent or unreadable.
    static SpritePtr LoadSprite(std::string_view path);
    // A sound: the exact file, else "<path>.wav". Null when absent or unreadable.
    static AudioClipPtr LoadAudioClip(std::string_view path);
    // A video description: the exact file, else "<path>.video". Null when absent or damaged.
    static VideoClipPtr LoadVideoClip(std::string_view path);

    // The same resolution below another folder than the assets folder.
    static std::shared_ptr<const TextAsset> LoadTextAssetIn(const std::filesystem::path& root, std::string_view path);
    static SpritePtr LoadSpriteIn(const std::filesystem::path& root, std::string_view path);
    static VideoClipPtr LoadVideoClipIn(const std::filesystem::path& root, std::string_view path);
};

}  // namespace engine
