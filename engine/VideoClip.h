// `engine::VideoClip`: a video as the headless engine knows it: its name, the file it came from,
// its frame rate and frame count (hence its length) and its picture size. Nothing is decoded:
// packaged clips are small ".video" description files, one JSON object
//     {"frameRate": 30, "frameCount": 90, "width": 64, "height": 64}
// which is all a player needs to keep time. Clips load by path without extension
// (`Resources::LoadVideoClip("debug/testCaseVideos/break")`, trying ".video"). Depends on the
// standard library.
//
// Thread safety: a clip may be shared across threads once loaded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct VideoClip {
    // What a description may declare at most; larger values mark a damaged file.
    static constexpr double kMaxFrameRate = 1000;
    static constexpr std::int64_t kMaxFrameCount = 100'000'000;

    std::string name;
    std::filesystem::path file;  // empty for clips made in code
    double frameRate = 0;        // frames per second, above 0
    std::int64_t frameCount = 0;
    int width = 0;
    int height = 0;

    // Seconds.
    double length() const { return frameRate > 0 ? static_cast<double>(frameCount) / frameRate : 0; }

    // Null (with a warning) when the file is missing or is no valid description.
    static std::shared_ptr<const VideoClip> FromFile(const std::filesystem::path& file);
    // The description's values, or nullopt when text is no JSON object with a frame rate in
    // (0, kMaxFrameRate] and a frame count in [0, kMaxFrameCount] (sizes optional, 0 to 16384).
    static std::optional<VideoClip> Parse(std::string_view text);
    // A clip made in code; a rate that is not above 0 gives null.
    static std::shared_ptr<const VideoClip> Create(std::string name, double frameRate, std::int64_t frameCount);
};

using VideoClipPtr = std::shared_ptr<const VideoClip>;

}  // namespace engine
