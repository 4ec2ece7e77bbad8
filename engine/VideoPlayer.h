// `engine::VideoPlayer`: a component that plays a clip headless: it keeps the clip's time, moving
// with the game's frame time while playing (a paused time scale pauses it), and raises
// loopPointReached when the time reaches the clip's end: with isLooping the time wraps to the start
// first and playing goes on, otherwise the time stays at the end and the player stops. Stop
// rewinds to 0. Time set from code is held within [0, length]. A player on an inactive object or
// a disabled one does not play (it stops when disabled). Nothing is drawn.
// Depends on engine/Component.h, engine/Event.h and engine/VideoClip.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/VideoClip.h"

namespace engine {

class VideoPlayer : public Component {
    BRINZEL_COPYABLE_COMPONENT(VideoPlayer)

  public:
    bool isLooping = false;
    bool playOnAwake = false;
    Event<VideoPlayer&> loopPointReached;

    const VideoClipPtr& clip() const { return clip_; }
    // A new clip stops the player and rewinds it.
    void SetClip(VideoClipPtr clip);

    // Plays from the current time (a warning and nothing without a clip or while inactive).
    void Play();
    void Pause();
    void Stop();
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }

    double time() const { return time_; }
    void SetTime(double seconds);
    double length() const { return clip_ ? clip_->length() : 0; }
    // The frame shown at the current time: floor(time x frame rate), at most the last frame.
    std::int64_t frame() const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    VideoClipPtr clip_;
    double time_ = 0;
    bool playing_ = false;
    bool paused_ = false;
};

}  // namespace engine
