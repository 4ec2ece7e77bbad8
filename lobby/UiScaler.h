// `UiScaler`: shrinks a laid-out panel on tablet-shaped screens (the main camera's width over height
// above `Globals::iPadRatio`), where the phone layout would be too large. Depends on
// engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

class UiScaler : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(UiScaler)

  public:
    float scaleFactor = 0.7f;

    void Awake() override { UpdateView(); }
    // On a tablet-shaped screen the object's local scale becomes scaleFactor on every axis;
    // otherwise (or without a main camera) it is left alone.
    void UpdateView();
};
