// `DebugSlider`: one labelled parameter of the debug tools: a label, a slider whose position runs
// 0 to 1 across [min, max], and a value field. Moving the slider shows the value and calls the
// callback with (position, value); a number typed into the field within [min, max] moves the
// slider there, anything else puts the current value back. `Build` lays out the template that the
// debug popup copies once per parameter.
// A value set exactly (typed, or set from code) is reported exactly while the slider stays where
// that put it: the float position would otherwise turn 2.0 into 1.9999999, and the solver's fixed
// point would lose a unit on truncation.
// Depends on engine/ui/Slider.h, engine/ui/InputField.h and engine/ui/Text.h.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

class DebugSlider : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(DebugSlider)

  public:
    using CallbackDelegate_slider = std::function<void(float sliderProgress, float calculatedValue)>;

    engine::Ref<engine::ui::Text> propertyName;
    engine::Ref<engine::ui::InputField> propertyValue;
    engine::Ref<engine::ui::Slider> slider;
    CallbackDelegate_slider callback;
    float min = 0;
    float max = 1;

    // A slider row named name under parent: label, slider (0 to 1) and value field.
    static DebugSlider& Build(const std::string& name, engine::GameObject* parent);

    // The label text, which is also the slider's key.
    std::string label() const { return propertyName ? propertyName->text : std::string(); }

    void sliderCallback(float s);
    void inputTextEnter(const std::string& text);
    // Shows the current value in the field.
    void updateValue();
    float getCalculatedValue() const;
    // Moves the slider to value (clamped into [min, max]) without calling the callback, and shows it.
    void SetValueWithoutNotify(float value);

    // Wires the slider and the field to this row, once; a copy under an inactive parent (which
    // does not awake yet) is wired by whoever makes it.
    void Bind();

    void Awake() override;
    void Start() override;
    void RemapReferences(const engine::CopyMap& map) override;

  private:
    // The position for value within the range (0 for an empty range).
    float PositionOf(float value) const;

    bool sliderBound_ = false;
    bool fieldBound_ = false;
    // The exact value and the slider position it was set at.
    std::optional<std::pair<float, float>> exact_;
};
