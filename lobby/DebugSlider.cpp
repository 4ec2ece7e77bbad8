/*
 * Keeps a slider position, a text field and a parameter value in step. Both widgets report through
 * listeners added by Bind: a drag reaches sliderCallback directly, while an accepted typed number
 * moves the slider and so arrives there too. The value is derived from the position, except while
 * exact_ still matches where the slider stands. Build must call Bind again at its end, because the
 * component awakes before its widgets exist.
 */
#include "lobby/DebugSlider.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/ui/Image.h"

namespace {

// Up to six decimals without trailing zeros ("1.5", "300000", "0.1").
std::string Shown(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", static_cast<double>(value));
    std::string text(buffer);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

// Yields no number for blank text, trailing characters such as "1.5x", or the infinities and NaN
// that from_chars accepts. A leading plus is removed first because from_chars rejects it.
std::optional<float> ParseNumber(const std::string& raw) {
    const auto first = raw.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::nullopt;
    const auto last = raw.find_last_not_of(" \t\r\n");
    std::string text = raw.substr(first, last - first + 1);
    if (!text.empty() && text.front() == '+') text.erase(0, 1);
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

DebugSlider& DebugSlider::Build(const std::string& name, engine::GameObject* parent) {
    auto& row = engine::GameObject::CreateUI(name, parent);
    row.rectTransform()->SetSizeDelta({700, 90});
    auto& debugSlider = row.AddComponent<DebugSlider>();
    auto& label = engine::GameObject::CreateUI("PropertyName", &row);
    label.rectTransform()->SetAnchoredPosition({-250, 0});
    debugSlider.propertyName = &label.AddComponent<engine::ui::Text>();
    auto& bar = engine::GameObject::CreateUI("Slider", &row);
    bar.rectTransform()->SetSizeDelta({360, 40});
    auto& slider = bar.AddComponent<engine::ui::Slider>();
    slider.SetRange(0, 1);
    debugSlider.slider = &slider;
    auto& field = engine::GameObject::CreateUI("PropertyValue", &row);
    field.rectTransform()->SetAnchoredPosition({280, 0});
    field.rectTransform()->SetSizeDelta({140, 60});
    field.AddComponent<engine::ui::Image>();
    auto& input = field.AddComponent<engine::ui::InputField>();
    input.textComponent = &engine::GameObject::CreateUI("Text", &field).AddComponent<engine::ui::Text>();
    input.contentType = engine::ui::InputField::ContentType::Standard;
    debugSlider.propertyValue = &input;
    // It awoke when added, before its widgets were there.
    debugSlider.Bind();
    return debugSlider;
}

void DebugSlider::Awake() { Bind(); }

void DebugSlider::Start() { updateValue(); }

// Each widget has its own flag, so repeated calls add no second listener and a widget still
// missing can be wired by a later call. The listeners hold a Ref and do nothing once this
// component is gone.
void DebugSlider::Bind() {
    engine::Ref<DebugSlider> self(this);
    if (slider && !sliderBound_) {
        sliderBound_ = true;
        slider->onValueChanged.AddListener([self](float s) {
            if (self) self->sliderCallback(s);
        });
    }
    if (propertyValue && !fieldBound_) {
        fieldBound_ = true;
        propertyValue->onEndEdit.AddListener([self](const std::string& text) {
            if (self) self->inputTextEnter(text);
        });
    }
}

void DebugSlider::RemapReferences(const engine::CopyMap& map) {
    map.Remap(propertyName);
    map.Remap(propertyValue);
    map.Remap(slider);
    // The copy's widgets start without listeners: it binds its own when it awakes.
    sliderBound_ = false;
    fieldBound_ = false;
}

float DebugSlider::PositionOf(float value) const {
    if (max == min) return 0;
    return (value - min) / (max - min);
}

// The exact comparison of floats is intended: once the slider leaves the remembered position, the
// linear formula takes over. With min 1 and max 5, position 0.25 gives 2.
float DebugSlider::getCalculatedValue() const {
    const float position = slider ? slider->value() : 0;
    if (exact_ && exact_->second == position) return exact_->first;
    return min + (max - min) * position;
}

void DebugSlider::updateValue() {
    if (propertyValue) propertyValue->SetTextWithoutNotify(Shown(getCalculatedValue()));
}

void DebugSlider::sliderCallback(float s) {
    updateValue();
    if (callback) callback(s, getCalculatedValue());
}

void DebugSlider::SetValueWithoutNotify(float value) {
    if (!slider) return;
    slider->SetValueWithoutNotify(PositionOf(value));
    if (value >= min && value <= max) {
        exact_ = std::make_pair(value, slider->value());
    } else {
        // An out-of-range value must not be reported as exact. With a range of 0 to 5, setting 7
        // stops the slider at 1 and the field shows 5.
        exact_.reset();
    }
    updateValue();
}

void DebugSlider::inputTextEnter(const std::string& text) {
    const auto number = ParseNumber(text);
    // Text that is no number is turned away like a number out of range.
    if (!number || *number < min || *number > max || !slider) {
        updateValue();
        return;
    }
    const float position = PositionOf(*number);
    // Stored before the slider moves, because SetValue runs sliderCallback, which reads the value
    // back for the field and the callback. Set afterwards, the callback could receive the rounded
    // result instead of the typed number.
    exact_ = std::make_pair(*number, position);
    if (slider->value() == position) {
        // Already there: the slider raises nothing, so the field is put right here.
        updateValue();
        return;
    }
    slider->SetValue(position);
    // The slider may have rounded the position; the exact value holds where it stopped.
    exact_ = std::make_pair(*number, slider->value());
    updateValue();
}
