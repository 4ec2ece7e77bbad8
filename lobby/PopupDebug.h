// `PopupDebug`: the hidden physics-tuning view. Its sliders start from the solver's current values
// (the acceleration factor, the local striker's and the coins' physics) and write every change
// straight to the solver. `PopupDebug::Build` lays out one under a parent.
// Depends on lobby/PopupBase.h and engine/ui/Slider.h; in the .cpp the solver bridge.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/ui/Slider.h"
#include "lobby/PopupBase.h"

class PopupDebug : public PopupBase {
  public:
    // One tunable value of the solver.
    struct Parameter {
        std::string name;
        std::function<std::int32_t()> read;
        std::function<void(std::int32_t)> write;
    };

    // Where the sliders go; the popup's own object when unset.
    engine::GameObject* slidersRoot = nullptr;

    // Lays out a hidden debug popup named "PopupDebug" under parent (a scene root when null).
    static PopupDebug& Build(engine::GameObject* parent);

    // The values the view tunes, in slider order.
    static const std::vector<Parameter>& Parameters();

    // Builds the sliders the first time it is called on this popup, each set to the solver's
    // value now; later calls change nothing.
    void CreateDebugView();
    bool IsDebugViewCreated() const { return created_; }
    // The slider of a parameter, or null before CreateDebugView or for an unknown name.
    engine::ui::Slider* SliderFor(const std::string& name) const;

  private:
    bool created_ = false;
    std::vector<std::pair<std::string, engine::ui::Slider*>> sliders_;
};
