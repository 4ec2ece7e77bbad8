// `WifiBlink`: the game scene's weak-connection indicator, one per scene: when its object starts it
// destroys an earlier indicator's object and becomes the instance, hidden. Shown for a duration
// (negative: until hidden), it hides itself once that has passed. The online match only ever hides
// it. Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

class WifiBlink : public engine::Component {
  public:
    static WifiBlink* GetInstance() { return instance; }

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void ShowWifiBlink(float duration);
    void HideWifiBlink();
    bool IsVisible() const { return visible_; }

  private:
    static inline WifiBlink* instance = nullptr;
    float shownAt_ = 0;
    float duration_ = 2.0f;
    bool visible_ = false;
};
