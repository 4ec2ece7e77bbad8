#include "engine/VideoClip.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/Log.h"

namespace engine {

namespace {

// Descriptions are a few dozen bytes; anything much larger is not one.
constexpr std::uintmax_t kMaxDescriptionBytes = 4096;
constexpr int kMaxSide = 16384;

std::optional<int> Side(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return 0;
    if (!it->is_number_integer()) return std::nullopt;
    const auto value = it->get<std::int64_t>();
    if (value < 0 || value > kMaxSide) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

std::optional<VideoClip> VideoClip::Parse(std::string_view text) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    const auto rate = json.find("frameRate");
    const auto count = json.find("frameCount");
    if (rate == json.end() || !rate->is_number() || count == json.end() || !count->is_number_integer())
        return std::nullopt;
    VideoClip clip;
    clip.frameRate = rate->get<double>();
    if (!std::isfinite(clip.frameRate) || clip.frameRate <= 0 || clip.frameRate > kMaxFrameRate) return std::nullopt;
    if (count->is_number_unsigned() && count->get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxFrameCount))
        return std::nullopt;
    clip.frameCount = count->get<std::int64_t>();
    if (clip.frameCount < 0 || clip.frameCount > kMaxFrameCount) return std::nullopt;
    const auto width = Side(json, "width");
    const auto height = Side(json, "height");
    if (!width || !height) return std::nullopt;
    clip.width = *width;
    clip.height = *height;
    return clip;
}

std::shared_ptr<const VideoClip> VideoClip::FromFile(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > kMaxDescriptionBytes) {
        Log::Warning("Video clip unreadable: " + file.filename().string());
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto clip = Parse(bytes.str());
    if (!in || !clip) {
        Log::Warning("Video clip unreadable: " + file.filename().string());
        return nullptr;
    }
    clip->name = file.stem().string();
    clip->file = file;
    return std::make_shared<const VideoClip>(std::move(*clip));
}

std::shared_ptr<const VideoClip> VideoClip::Create(std::string name, double frameRate, std::int64_t frameCount) {
    if (!std::isfinite(frameRate) || frameRate <= 0 || frameCount < 0) return nullptr;
    VideoClip clip;
    clip.name = std::move(name);
    clip.frameRate = frameRate;
    clip.frameCount = frameCount;
    return std::make_shared<const VideoClip>(std::move(clip));
}

}  // namespace engine
