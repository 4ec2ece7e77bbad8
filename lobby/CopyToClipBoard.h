// `CopyToClipBoard`: the scene's "copied" indicator (static `instance` while one is laid out).
// Callers copy their text to the clipboard themselves and then show the indicator; it keeps only
// whether it is showing. Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

class CopyToClipBoard : public engine::Component {
  public:
    static inline CopyToClipBoard* instance = nullptr;

    bool isPlayingAnimation = false;

    void Start() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

    static CopyToClipBoard* GetInstance() { return instance; }
    void ShowView() {
        if (!isPlayingAnimation) isPlayingAnimation = true;
    }
    void StopAnimation() { isPlayingAnimation = false; }
};
