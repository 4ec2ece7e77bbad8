#include "lobby/PopupDebug.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Text.h"
#include "match/solver/CarromPlugin.h"

namespace {

using P = CarromPlugin;
constexpr std::int32_t kSelf = CarromPlugin::PLAYER_SELF;

// Each slider spans from zero to four times the value it starts from (at least one unit), so the
// value can be halved or doubled either way.
constexpr float kRangeFactor = 4.0f;
constexpr float kMinimumRange = 4096.0f;

}  // namespace

const std::vector<PopupDebug::Parameter>& PopupDebug::Parameters() {
    static const std::vector<Parameter> parameters = {
        {"simaccelerationfactor", [] { return P::PluginCarrom_getAccelerationFactor(); },
         [](std::int32_t v) { P::PluginCarrom_setAccelerationFactor(v); }},
        {"smass", [] { return P::PluginCarrom_getStrickerMassx(kSelf); },
         [](std::int32_t v) { P::PluginCarrom_setStrickerMassx(kSelf, v); }},
        {"sfrictionthreshold", [] { return P::PluginCarrom_getStrickerFrictionThresholdx(kSelf); },
         [](std::int32_t v) { P::PluginCarrom_setStrickerFrictionThresholdx(kSelf, v); }},
        {"sbounce", [] { return P::PluginCarrom_getStrickerBounceFactorx(kSelf); },
         [](std::int32_t v) { P::PluginCarrom_setStrickerBounceFactorx(kSelf, v); }},
        {"sstaticfrictionvelocitythreshold",
         [] { return P::PluginCarrom_getStrickerSaticFrictionVelocityThreshold(kSelf); },
         [](std::int32_t v) { P::PluginCarrom_setStrickerSaticFrictionVelocityThreshold(kSelf, v); }},
        {"sstaticfrictioncoeff", [] { return P::PluginCarrom_getStrickerStaticFrictionCoefficient(kSelf); },
         [](std::int32_t v) { P::PluginCarrom_setStrickerStaticFrictionCoefficient(kSelf, v); }},
        {"skineticfrictioncoeff", [] { return P::PluginCarrom_getStrickerKineticFrictionCoefficient(kSelf); },
         [](std::int32_t v) { P::PluginCarrom_setStrickerKineticFrictionCoefficient(kSelf, v); }},
        {"sminpower", [] { return P::PluginCarrom_getStrickerMinStrikePowerx(kSelf); },
         [](std::int32_t v) {
             P::PluginCarrom_setStrickerStrikePowerx(kSelf, v, P::PluginCarrom_getStrickerMaxStrikePowerx(kSelf));
         }},
        {"smaxpower", [] { return P::PluginCarrom_getStrickerMaxStrikePowerx(kSelf); },
         [](std::int32_t v) {
             P::PluginCarrom_setStrickerStrikePowerx(kSelf, P::PluginCarrom_getStrickerMinStrikePowerx(kSelf), v);
         }},
        {"cmass", [] { return P::PluginCarrom_getCoinMassx(); },
         [](std::int32_t v) { P::PluginCarrom_setCoinMassx(v); }},
        {"cfrictionthreshold", [] { return P::PluginCarrom_getCoinFrictionThresholdx(); },
         [](std::int32_t v) { P::PluginCarrom_setCoinFrictionThresholdx(v); }},
        {"cbounce", [] { return P::PluginCarrom_getCoinBounceFactorx(); },
         [](std::int32_t v) { P::PluginCarrom_setCoinBounceFactorx(v); }},
        {"cstaticfrictionvelocitythreshold", [] { return P::PluginCarrom_getCoinSaticFrictionVelocityThreshold(); },
         [](std::int32_t v) { P::PluginCarrom_setCoinSaticFrictionVelocityThreshold(v); }},
        {"cstaticfrictioncoeff", [] { return P::PluginCarrom_getCoinStaticFrictionCoefficient(); },
         [](std::int32_t v) { P::PluginCarrom_setCoinStaticFrictionCoefficient(v); }},
        {"ckineticfrictioncoeff", [] { return P::PluginCarrom_getCoinKineticFrictionCoefficient(); },
         [](std::int32_t v) { P::PluginCarrom_setCoinKineticFrictionCoefficient(v); }},
        {"cmaxvelocity", [] { return P::PluginCarrom_getCoinMaxVelocityLimit(); },
         [](std::int32_t v) { P::PluginCarrom_setCoinMaxVelocityLimit(v); }},
    };
    return parameters;
}

PopupDebug& PopupDebug::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PopupDebug", parent);
    auto& popup = root.AddComponent<PopupDebug>();
    popup.slidersRoot = &engine::GameObject::CreateUI("Sliders", &root);
    root.SetActive(false);
    return popup;
}

void PopupDebug::CreateDebugView() {
    if (created_) return;
    created_ = true;
    engine::GameObject& parent = slidersRoot ? *slidersRoot : gameObject();
    for (const auto& parameter : Parameters()) {
        auto& row = engine::GameObject::CreateUI(parameter.name, &parent);
        auto& label = engine::GameObject::CreateUI("Label", &row).AddComponent<engine::ui::Text>();
        label.text = parameter.name;
        auto& slider = engine::GameObject::CreateUI("Slider", &row).AddComponent<engine::ui::Slider>();
        const auto current = static_cast<float>(parameter.read());
        const float span = std::max(kMinimumRange, std::abs(current) * kRangeFactor);
        slider.SetWholeNumbers(true);
        slider.SetRange(std::min(0.0f, current), span);
        slider.SetValueWithoutNotify(current);
        auto* valueText = &engine::GameObject::CreateUI("Value", &row).AddComponent<engine::ui::Text>();
        valueText->text = std::to_string(static_cast<std::int32_t>(current));
        auto write = parameter.write;
        slider.onValueChanged.AddListener([write, valueText](float value) {
            const auto fixed = static_cast<std::int32_t>(value);
            write(fixed);
            valueText->text = std::to_string(fixed);
        });
        sliders_.emplace_back(parameter.name, &slider);
    }
}

engine::ui::Slider* PopupDebug::SliderFor(const std::string& name) const {
    for (const auto& [key, slider] : sliders_) {
        if (key == name) return slider;
    }
    return nullptr;
}
