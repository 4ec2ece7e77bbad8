#include "engine/VideoPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"

namespace engine {

void VideoPlayer::SetClip(VideoClipPtr clip) {
    clip_ = std::move(clip);
    playing_ = false;
    paused_ = false;
    time_ = 0;
}

void VideoPlayer::Play() {
    if (!clip_) {
        Log::Warning("VideoPlayer: no clip to play");
        return;
    }
    if (!isActiveAndEnabled()) {
        Log::Warning("VideoPlayer: cannot play while inactive");
        return;
    }
    playing_ = true;
    paused_ = false;
}

void VideoPlayer::Pause() {
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
}

void VideoPlayer::Stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0;
}

void VideoPlayer::SetTime(double seconds) {
    if (!std::isfinite(seconds)) seconds = 0;
    time_ = std::clamp(seconds, 0.0, length());
}

std::int64_t VideoPlayer::frame() const {
    if (!clip_ || clip_->frameCount == 0) return 0;
    const auto shown = static_cast<std::int64_t>(std::floor(time_ * clip_->frameRate));
    return std::clamp<std::int64_t>(shown, 0, clip_->frameCount - 1);
}

void VideoPlayer::OnEnable() {
    if (playOnAwake && clip_) Play();
}

void VideoPlayer::OnDisable() { Stop(); }

void VideoPlayer::Update() {
    if (!playing_ || !clip_) return;
    const double end = length();
    time_ += Time::deltaTime();
    if (time_ < end) return;
    if (isLooping && end > 0) {
        time_ = std::fmod(time_, end);
    } else {
        time_ = end;
        playing_ = false;
    }
    loopPointReached.Invoke(*this);
}

}  // namespace engine
