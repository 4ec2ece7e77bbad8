// `SceneChange`: the splash scene's one component. It loads the login scene in the background,
// holds its activation for `delay` seconds and until the load reached 90 %, and plays the splash
// sound 0.2 s in when the cached sound setting is on (no player profile exists yet).
// Depends on engine/Component.h, engine/AudioSource.h and engine/SceneManager.h.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"

class SceneChange : public engine::Component {
  public:
    float delay = 1.5f;
    engine::Ref<engine::AudioSource> splashSfxSource;
    std::shared_ptr<engine::AsyncOperation> asyncLoad;

    static constexpr const char* kNextScene = "loginScene";

    void PlaySplashScreenSound();

    // Lays out the splash scene (the builder registered as "splash").
    static void BuildLayout();

  protected:
    void Start() override;
};
