/*
 * Tunes the physics solver at run time. The solver itself is the store of the values: slider
 * callbacks, test configurations, the multiplier and the clipboard write to it, and UpdateView
 * reads it back into the widgets without firing their handlers. Widgets show plain decimals and
 * the solver takes fixed point, so values cross through ToFixed and FromFixed; the start angle, in
 * whole degrees, is the exception. Striker values are written to both seats and shown from the
 * player's own. CreateDebugView has to make the rows before UpdateView can fill them, because rows
 * are found by name.
 */
#include "lobby/PopupDebug.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>

#include "economy/EquipmentConfig.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/ui/Image.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/PopupLayout.h"
#include "lobby/WatsappSolverConfigShareData.h"
#include "match/Gameplay.h"
#include "match/solver/CarromPlugin.h"
#include "sdk/ConfigFile.h"
#include "sdk/JsonConvert.h"

namespace {

using P = CarromPlugin;
// The striker setters take a seat. The panel writes to both of these and takes the values it shows
// from the first.
constexpr std::int32_t kSelf = CarromPlugin::PLAYER_SELF;
constexpr std::int32_t kTop = CarromPlugin::PLAYER_TOP;

// Power ranges of the two fire methods, in slider units.
constexpr float kImpulseMinPower = 300000, kImpulseMaxPower = 500000;
// The upper end of a power row depends on the fire method, so a change of method has to move the
// ends of both rows as well, or the same handle position would stand for the wrong power.
constexpr float kVelocityMinPower = 800, kVelocityMaxPower = 2500;

// A value for the solver: truncated toward zero; nothing when it is no number or does not fit the
// solver's 32-bit integers (a float-to-integer conversion out of range is undefined).
std::optional<std::int32_t> ToInt(double value) {
    // This test has to come first: each comparison with NaN is false, so NaN would slip through
    // the range check below.
    if (!std::isfinite(value)) return std::nullopt;
    // Cutting the fraction before the range check lets 2147483647.9 pass as 2147483647, and turns
    // -3.7 into -3.
    const double truncated = std::trunc(value);
    if (truncated < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        truncated > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(truncated);
}
// The product is formed in double and checked afterwards, so a number that fits by itself is still
// refused when its fixed-point form does not.
std::optional<std::int32_t> ToFixed(double value) { return ToInt(value * PopupDebug::kFixed); }

// The division is done in double and rounded once, in the cast to float. A float holds about seven
// digits, so a large solver value may not come back exactly the same from a slider.
float FromFixed(std::int32_t value) { return static_cast<float>(value / static_cast<double>(PopupDebug::kFixed)); }

// The trimmed field as a number; nothing for text that is none.
std::optional<double> ParseField(const engine::ui::InputField* field) {
    // Three cases give no number before any parsing: no field, an empty text and a text of blanks
    // only.
    if (!field) return std::nullopt;
    const std::string& raw = field->text();
    const auto first = raw.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::nullopt;
    const auto last = raw.find_last_not_of(" \t\r\n");
    const std::string text = raw.substr(first, last - first + 1);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The parse has to reach the end of the text, so "1.5x" is refused rather than read as 1.5.
    // strtod also accepts words such as "inf" and "nan"; the second test refuses those.
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool HasResponse() { return Globals::carromPlayerLoadResponse != nullptr; }

// Null as soon as one link of the chain is missing, so callers test a single pointer. The returned
// shared pointer keeps the data alive even if the reply is replaced meanwhile.
std::shared_ptr<DebugStruct> DebugData() {
    const auto& response = Globals::carromPlayerLoadResponse;
    if (!response || !response->solverConfigs) return nullptr;
    return response->solverConfigs->debugData;
}

// The version only labels printed and shared texts, so a failing lookup gives an empty string
// instead of stopping the print or the share.
std::string AppVersion() {
    try {
        return TW::ConfigFile::getInstance().Value("TWSDK", "AppVersion", "");
    } catch (const std::exception&) {
        return "";
    }
}

// Method 1 is velocity fire and 0 impulse fire; only the own seat is asked.
bool VelocityFireMethod() { return P::PluginCarrom_getFireMethod(kSelf) == 1; }

// A decimal text of a slider value.
std::string Decimal(float value) {
    // "%g" keeps six significant digits and changes to an exponent for large values: 1234567
    // prints as "1.23457e+06". Such a text always fits the buffer.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

// Writes to both seats of a two-seat board.
void Both(void (*set)(std::int32_t, std::int32_t), std::int32_t value) {
    set(kSelf, value);
    set(kTop, value);
}

}  // namespace

// Creates the widgets first and adds the listeners last, so the texts and states set on the way
// cannot reach a handler. The slider rows are not made here but in CreateDebugView, from the
// template laid out below.
PopupDebug& PopupDebug::Build(engine::GameObject* parent) {
    using engine::GameObject;
    auto& root = GameObject::CreateUI("PopupDebug", parent);
    root.rectTransform()->SetSizeDelta({1000, 1700});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<PopupDebug>();

    auto& scroll = GameObject::CreateUI("ScrollView", &root);
    scroll.rectTransform()->SetSizeDelta({900, 1000});
    popup.scrollView = &scroll.AddComponent<engine::ui::ScrollView>();
    popup.scrollView->horizontal = false;
    // AddProperty hangs the slider rows under this object, and GetDebugSlider and the printed text
    // walk its children, so other children must be expected to have no DebugSlider.
    popup.scrollView->content = GameObject::CreateUI("Content", &scroll).rectTransform();

    // The slider row template, kept under an inactive holder so that it never runs itself.
    auto& templates = GameObject::CreateUI("Templates", &root);
    templates.SetActive(false);
    popup.debugSliderTemplate = &DebugSlider::Build("DebugSlider", &templates).gameObject();

    const auto dropdown = [&](const char* name, engine::Vector2 position) {
        auto& object = GameObject::CreateUI(name, &root);
        object.rectTransform()->SetAnchoredPosition(position);
        object.rectTransform()->SetSizeDelta({300, 80});
        object.AddComponent<engine::ui::Image>();
        auto& list = object.AddComponent<engine::ui::Dropdown>();
        list.captionText = PopupLayout::AddText("Label", object, {0, 0});
        auto& templ = GameObject::CreateUI("Template", &object);
        auto& item = GameObject::CreateUI("Item", &templ);
        item.AddComponent<engine::ui::Toggle>();
        list.itemText = PopupLayout::AddText("Label", item, {0, 0});
        templ.SetActive(false);
        list.templateRect = templ.rectTransform();
        return &list;
    };
    const auto button = [&](const char* name, engine::Vector2 position) {
        auto& object = GameObject::CreateUI(name, &root);
        object.rectTransform()->SetAnchoredPosition(position);
        object.rectTransform()->SetSizeDelta({220, 110});
        auto& b = object.AddComponent<engine::ui::Button>();
        b.targetGraphic = &object.AddComponent<engine::ui::Image>();
        PopupLayout::AddText("Label", object, {0, 0});
        return &b;
    };
    const auto toggle = [&](const char* name, engine::Vector2 position) {
        auto& object = GameObject::CreateUI(name, &root);
        object.rectTransform()->SetAnchoredPosition(position);
        object.rectTransform()->SetSizeDelta({80, 80});
        auto& t = object.AddComponent<engine::ui::Toggle>();
        // Common starting state of both toggles; the flag toggle is switched off again after its
        // creation.
        t.SetIsOnWithoutNotify(true);
        return &t;
    };
    const auto field = [&](const char* name, engine::Vector2 position, const char* text) {
        auto& object = GameObject::CreateUI(name, &root);
        object.rectTransform()->SetAnchoredPosition(position);
        object.rectTransform()->SetSizeDelta({180, 80});
        object.AddComponent<engine::ui::Image>();
        auto& input = object.AddComponent<engine::ui::InputField>();
        input.textComponent = PopupLayout::AddText("Text", object, {0, 0});
        input.SetTextWithoutNotify(text);
        return &input;
    };

    // Gets no options here. UpdateView fills the list from the server reply and takes an empty
    // list as the sign that this is still to be done.
    popup.configSelection = dropdown("ConfigSelection", {-300, 700});
    popup.boardHoleObstacleConfig = dropdown("BoardHoleObstacleConfig", {300, 700});
    popup.boardHoleObstacleConfig->AddOptions({"Default", "Holes", "Obstacles"});
    popup.debugInfoTxt = PopupLayout::AddText("DebugInfo", root, {0, 600});
    popup.fireMethodToggle = toggle("FireMethodToggle", {-400, -600});
    popup.StFrCoeffOnVelocityChangeExperimentToggle = toggle("StFrCoeffOnVelocityChangeExperimentToggle", {-250, -600});
    popup.StFrCoeffOnVelocityChangeExperimentToggle->SetIsOnWithoutNotify(false);
    // The two texts given here are the ones UpdateView puts back at each refresh, so a change here
    // needs the same change there.
    popup.configMultiplier = field("ConfigMultiplier", {0, -600}, "1.0");
    popup.strikerSize = field("StrikerSize", {250, -600}, "19");
    popup.loadDefaultBtn = button("LoadDefault", {-360, -750});
    popup.SetButtonLabel(popup.loadDefaultBtn, "LOAD\nDEFAULT");
    popup.applyClipboardConfigBtn = button("ApplyClipboardConfig", {-120, -750});
    popup.SetButtonLabel(popup.applyClipboardConfigBtn, "APPLY\nCLIPBOARD");
    auto* printBtn = button("PrintValues", {120, -750});
    popup.SetButtonLabel(printBtn, "PRINT");
    auto* shareBtn = button("ShareConfig", {360, -750});
    popup.SetButtonLabel(shareBtn, "SHARE");
    popup.shareInterface = &shareBtn->gameObject().AddComponent<DebugWAInterface>();

    // The listeners hold a `Ref` and test it at each call, so an event that arrives after the
    // popup was destroyed does nothing.
    engine::Ref<PopupDebug> self(&popup);
    // Wraps a member without parameters as a listener. Events that carry a value wrap the result
    // once more and drop the value, because the handlers read the widget themselves.
    const auto on = [self](void (PopupDebug::*action)()) {
        return [self, action] {
            if (self) (self.get()->*action)();
        };
    };
    popup.configSelection->onValueChanged.AddListener([f = on(&PopupDebug::onConfigChange)](int) { f(); });
    popup.boardHoleObstacleConfig->onValueChanged.AddListener(
        [f = on(&PopupDebug::onBoardHoleObstacleConfigChange)](int) { f(); });
    popup.fireMethodToggle->onValueChanged.AddListener([f = on(&PopupDebug::OnImpulseMethodToggle)](bool) { f(); });
    popup.StFrCoeffOnVelocityChangeExperimentToggle->onValueChanged.AddListener(
        [f = on(&PopupDebug::OnStFrCoeffOnVelocityChangeExperimentToggle)](bool) { f(); });
    popup.configMultiplier->onEndEdit.AddListener(
        [f = on(&PopupDebug::OnConfigMultiplierChange)](const std::string&) { f(); });
    popup.strikerSize->onEndEdit.AddListener([f = on(&PopupDebug::OnStrikerSizeChange)](const std::string&) { f(); });
    popup.loadDefaultBtn->onClick.AddListener(on(&PopupDebug::OnLoadDefaultValues));
    popup.applyClipboardConfigBtn->onClick.AddListener(on(&PopupDebug::OnApplyClipboardConfig));
    printBtn->onClick.AddListener(on(&PopupDebug::OnPrintValues));
    shareBtn->onClick.AddListener([self] {
        if (self) self->OnWatsappShareConfig(self->shareInterface);
    });
    root.SetActive(false);
    return popup;
}

void PopupDebug::SetButtonLabel(engine::ui::Button* button, const std::string& text) {
    if (!button) return;
    if (auto* label = button->gameObject().GetComponentInChildren<engine::ui::Text>(true)) label->text = text;
}

// ---- Sliders ------------------------------------------------------------------------------------

void PopupDebug::CreateDebugView() {
    // The rows are made once. A second run would double them, and a lookup by name would still
    // reach only the first of each pair.
    if (created) return;
    // Decides the upper ends of the two power rows for the method in force now; later changes
    // reach the rows through UpdatePropertyValue.
    const bool velocity = VelocityFireMethod();
    // Makes the callback of a striker row. Of its two floats only the second is used, and a value
    // that does not fit the solver is dropped, leaving both seats as they were.
    const auto seatsWrite = [](void (*set)(std::int32_t, std::int32_t)) {
        return [set](float, float value) {
            if (auto fixed = ToFixed(value)) Both(set, *fixed);
        };
    };
    // The same for settings without a seat, the coin's and the acceleration factor, where one call
    // is enough.
    const auto coinWrite = [](void (*set)(std::int32_t)) {
        return [set](float, float value) {
            if (auto fixed = ToFixed(value)) set(*fixed);
        };
    };
    AddProperty("SMass", FromFixed(P::PluginCarrom_getStrickerMassx(kSelf)), 0, 30,
                seatsWrite(&P::PluginCarrom_setStrickerMassx));
    AddProperty("SFrThreshold", FromFixed(P::PluginCarrom_getStrickerFrictionThresholdx(kSelf)), 0, 6000,
                seatsWrite(&P::PluginCarrom_setStrickerFrictionThresholdx));
    AddProperty("SBounce", FromFixed(P::PluginCarrom_getStrickerBounceFactorx(kSelf)), 0, 2,
                seatsWrite(&P::PluginCarrom_setStrickerBounceFactorx));
    AddProperty("SStFr_Vel_th", FromFixed(P::PluginCarrom_getStrickerSaticFrictionVelocityThreshold(kSelf)), 0, 30000,
                seatsWrite(&P::PluginCarrom_setStrickerSaticFrictionVelocityThreshold));
    AddProperty("SStFr_Coeff", FromFixed(P::PluginCarrom_getStrickerStaticFrictionCoefficient(kSelf)), 0, 10,
                seatsWrite(&P::PluginCarrom_setStrickerStaticFrictionCoefficient));
    AddProperty("SKnFr_Coeff", FromFixed(P::PluginCarrom_getStrickerKineticFrictionCoefficient(kSelf)), 0, 10,
                seatsWrite(&P::PluginCarrom_setStrickerKineticFrictionCoefficient));
    // The solver takes both ends of the power range in one call, so this row reads the maximum
    // back and passes it on. It comes from the own seat and goes to both, which replaces a
    // different maximum on the other seat.
    AddProperty("SMinPower", FromFixed(P::PluginCarrom_getStrickerMinStrikePowerx(kSelf)), 0,
                velocity ? kVelocityMinPower : kImpulseMinPower, [](float, float value) {
                    const auto fixed = ToFixed(value);
                    if (!fixed) return;
                    const std::int32_t max = P::PluginCarrom_getStrickerMaxStrikePowerx(kSelf);
                    P::PluginCarrom_setStrickerStrikePowerx(kSelf, *fixed, max);
                    P::PluginCarrom_setStrickerStrikePowerx(kTop, *fixed, max);
                });
    // Mirror image of the row above: the own seat's minimum is read back at the time of the change
    // and written to both seats with the new maximum.
    AddProperty("SMaxPower", FromFixed(P::PluginCarrom_getStrickerMaxStrikePowerx(kSelf)), 0,
                velocity ? kVelocityMaxPower : kImpulseMaxPower, [](float, float value) {
                    const auto fixed = ToFixed(value);
                    if (!fixed) return;
                    const std::int32_t min = P::PluginCarrom_getStrickerMinStrikePowerx(kSelf);
                    P::PluginCarrom_setStrickerStrikePowerx(kSelf, min, *fixed);
                    P::PluginCarrom_setStrickerStrikePowerx(kTop, min, *fixed);
                });
    AddProperty("CMass", FromFixed(P::PluginCarrom_getCoinMassx()), 0, 30, coinWrite(&P::PluginCarrom_setCoinMassx));
    AddProperty("CFrThreshold", FromFixed(P::PluginCarrom_getCoinFrictionThresholdx()), 0, 8000,
                coinWrite(&P::PluginCarrom_setCoinFrictionThresholdx));
    AddProperty("CBounce", FromFixed(P::PluginCarrom_getCoinBounceFactorx()), 0, 2,
                coinWrite(&P::PluginCarrom_setCoinBounceFactorx));
    AddProperty("CStFr_Vel_th", FromFixed(P::PluginCarrom_getCoinSaticFrictionVelocityThreshold()), 0, 30000,
                coinWrite(&P::PluginCarrom_setCoinSaticFrictionVelocityThreshold));
    AddProperty("CStFr_Coeff", FromFixed(P::PluginCarrom_getCoinStaticFrictionCoefficient()), 0, 10,
                coinWrite(&P::PluginCarrom_setCoinStaticFrictionCoefficient));
    AddProperty("CKnFr_Coeff", FromFixed(P::PluginCarrom_getCoinKineticFrictionCoefficient()), 0, 10,
                coinWrite(&P::PluginCarrom_setCoinKineticFrictionCoefficient));
    AddProperty("CMaxVelLimit", FromFixed(P::PluginCarrom_getCoinMaxVelocityLimit()), 0, 2000,
                coinWrite(&P::PluginCarrom_setCoinMaxVelocityLimit));
    // The start angle is whole degrees, not fixed point.
    AddProperty("StartAngle", static_cast<float>(P::PluginCarrom_getCoinSetStartAngle()), -60, 60,
                [](float, float value) {
                    // The fraction is cut toward zero: 12.7 sets 12 and -12.7 sets -12.
                    if (auto angle = ToInt(value)) P::PluginCarrom_setCoinSetStartAngle(*angle);
                });
    AddProperty("SimAcclFactor", FromFixed(P::PluginCarrom_getAccelerationFactor()), 0, 9,
                coinWrite(&P::PluginCarrom_setAccelerationFactor));

    if (debugInfoTxt) debugInfoTxt->text = HasResponse() ? "default overriden by server" : "Not overriden by server";
    // The clipboard button is offered only while a server reply is there. This is decided once,
    // when the rows are made.
    if (applyClipboardConfigBtn) applyClipboardConfigBtn->gameObject().SetActive(HasResponse());
    created = true;
}

void PopupDebug::AddProperty(const std::string& name, float initialValue, float min, float max,
                             DebugSlider::CallbackDelegate_slider callback) {
    // Without scroll content there is no place for the row. That case, a missing template and a
    // failed copy all end in the same log line, and the remaining rows are still tried.
    engine::GameObject* parent = scrollView && scrollView->content ? &scrollView->content->gameObject() : nullptr;
    DebugSlider* row = nullptr;
    if (debugSliderTemplate && parent) {
        try {
            auto& copy = engine::GameObject::Instantiate(*debugSliderTemplate, parent);
            // Names the object only; lookups go by the label text set further down.
            copy.SetName(name);
            row = copy.GetComponent<DebugSlider>();
        } catch (const std::exception&) {
            row = nullptr;
        }
    }
    if (!row) {
        clog::error("Coudn't instanciate DebugSlider object !!!");
        return;
    }
    row->min = min;
    row->max = max;
    if (row->propertyName) row->propertyName->text = name;
    // Set before the callback is attached, so the value just read from the solver is not written
    // back to it.
    row->SetValueWithoutNotify(initialValue);
    row->callback = std::move(callback);
    row->Bind();
}

// Searches the rows in order and returns the first whose label matches exactly. The names in
// CreateDebugView, UpdateView and OnImpulseMethodToggle therefore have to agree; a row renamed in
// one place only would no longer be refreshed, without any message.
DebugSlider* PopupDebug::GetDebugSlider(const std::string& name) const {
    if (!scrollView || !scrollView->content) return nullptr;
    for (auto* child : scrollView->content->gameObject().children()) {
        auto* row = child->GetComponent<DebugSlider>();
        if (row && row->label() == name) return row;
    }
    return nullptr;
}

// An unknown name is ignored, so a refresh before the rows exist does no harm to them or to the
// solver. With fewer than two entries in `minMax` the row keeps its present ends.
void PopupDebug::UpdatePropertyValue(const std::string& name, float value, const std::vector<float>& minMax) {
    auto* row = GetDebugSlider(name);
    if (!row) return;
    if (minMax.size() >= 2) {
        row->min = minMax[0];
        row->max = minMax[1];
    }
    row->SetValueWithoutNotify(value);
}

// ---- View -----------------------------------------------------------------------------------------

void PopupDebug::UpdateView() {
    if (HasResponse()) {
        defaultConfigKeyId = -1;
        const auto debugData = DebugData();
        // Filled by the first refresh that finds debug data. Once the list has options it is left
        // alone, which also keeps the player's selection.
        if (configSelection && configSelection->options.empty() && debugData) {
            std::vector<std::string> names;
            if (debugData->testConfigs) {
                for (const auto& [name, config] : *debugData->testConfigs) {
                    // The index is the number of names collected so far: a default that comes
                    // third in the map has two names before it and gets index 2. It is valid only
                    // while the options keep the map's order.
                    if (debugData->defaultTestSolverConfig && name == *debugData->defaultTestSolverConfig)
                        defaultConfigKeyId = static_cast<int>(names.size());
                    names.push_back(name);
                }
            }
            configSelection->AddOptions(names);
            if (defaultConfigKeyId >= 0) {
                // Selecting the default only shows it; loading is the player's choice.
                configSelection->SetValueWithoutNotify(defaultConfigKeyId);
                configSelection->RefreshShownValue();
            }
        }
        SetButtonLabel(loadDefaultBtn, "LOAD\nSERVER\nDEFAULT");
    } else {
        SetButtonLabel(loadDefaultBtn, "LOAD\nDEFAULT");
    }

    UpdatePropertyValue("SMass", FromFixed(P::PluginCarrom_getStrickerMassx(kSelf)));
    UpdatePropertyValue("SFrThreshold", FromFixed(P::PluginCarrom_getStrickerFrictionThresholdx(kSelf)));
    UpdatePropertyValue("SBounce", FromFixed(P::PluginCarrom_getStrickerBounceFactorx(kSelf)));
    const bool velocity = VelocityFireMethod();
    // With velocity fire a refresh gives this row the range 10 to 800 and the next one 100 to
    // 2500; with impulse fire both begin at 0.
    UpdatePropertyValue("SMinPower", FromFixed(P::PluginCarrom_getStrickerMinStrikePowerx(kSelf)),
                        velocity ? std::vector<float>{10, kVelocityMinPower} : std::vector<float>{0, kImpulseMinPower});
    UpdatePropertyValue(
        "SMaxPower", FromFixed(P::PluginCarrom_getStrickerMaxStrikePowerx(kSelf)),
        velocity ? std::vector<float>{100, kVelocityMaxPower} : std::vector<float>{0, kImpulseMaxPower});
    // From code without their handlers: showing the state must not write it back.
    if (fireMethodToggle) fireMethodToggle->SetIsOnWithoutNotify(!velocity);
    if (StFrCoeffOnVelocityChangeExperimentToggle)
        StFrCoeffOnVelocityChangeExperimentToggle->SetIsOnWithoutNotify(
            P::PluginCarrom_isSolverFlag(kStFrCoeffOnVelocityChangeFlag));
    UpdatePropertyValue("CMass", FromFixed(P::PluginCarrom_getCoinMassx()));
    UpdatePropertyValue("CFrThreshold", FromFixed(P::PluginCarrom_getCoinFrictionThresholdx()));
    UpdatePropertyValue("CBounce", FromFixed(P::PluginCarrom_getCoinBounceFactorx()));
    UpdatePropertyValue("StartAngle", static_cast<float>(P::PluginCarrom_getCoinSetStartAngle()));
    UpdatePropertyValue("SStFr_Vel_th", FromFixed(P::PluginCarrom_getStrickerSaticFrictionVelocityThreshold(kSelf)));
    UpdatePropertyValue("SStFr_Coeff", FromFixed(P::PluginCarrom_getStrickerStaticFrictionCoefficient(kSelf)));
    UpdatePropertyValue("SKnFr_Coeff", FromFixed(P::PluginCarrom_getStrickerKineticFrictionCoefficient(kSelf)));
    UpdatePropertyValue("CStFr_Vel_th", FromFixed(P::PluginCarrom_getCoinSaticFrictionVelocityThreshold()));
    UpdatePropertyValue("CStFr_Coeff", FromFixed(P::PluginCarrom_getCoinStaticFrictionCoefficient()));
    UpdatePropertyValue("CKnFr_Coeff", FromFixed(P::PluginCarrom_getCoinKineticFrictionCoefficient()));
    UpdatePropertyValue("CMaxVelLimit", FromFixed(P::PluginCarrom_getCoinMaxVelocityLimit()));
    UpdatePropertyValue("SimAcclFactor", FromFixed(P::PluginCarrom_getAccelerationFactor()));

    // A multiplier acts once, on the values present at the edit, so the field returns to the
    // neutral 1.0 instead of suggesting a factor still in force.
    if (configMultiplier) configMultiplier->SetTextWithoutNotify("1.0");
    if (strikerSize) strikerSize->SetTextWithoutNotify("19");
}

// ---- Test configurations -----------------------------------------------------------------------------

void PopupDebug::loadConfig(const std::string& serverSolverConfigID) {
    // Held as a shared pointer for the whole method, because `set` below refers into its map.
    const auto debugData = DebugData();
    // The list offers only the reply's names; a name it lacks (a replaced reply) changes nothing.
    if (!debugData || !debugData->testConfigs) return;
    const auto it = debugData->testConfigs->find(serverSolverConfigID);
    if (it == debugData->testConfigs->end()) {
        clog::warn("Solver config not found : " + serverSolverConfigID);
        return;
    }
    const DebugSolverConfigStruct& set = it->second;
    // The test set is split into a striker and a coin record. Its numbers are already the solver's
    // integers, so they are copied as they are; running them through ToFixed would scale them
    // twice.
    StrickerPhysics striker;
    striker.smass = set.smass;
    striker.sfrictionthreshold = set.sfrictionthreshold;
    striker.sbounce = set.sbounce;
    striker.sstaticfrictionvelocitythreshold = set.sstaticfrictionvelocitythreshold;
    striker.sstaticfrictioncoeff = set.sstaticfrictioncoeff;
    striker.skineticfrictioncoeff = set.skineticfrictioncoeff;
    striker.sminpower = set.sminpower;
    striker.smaxpower = set.smaxpower;
    striker.flag = set.flag;
    PuckPhysics coin;
    coin.cmass = set.cmass;
    coin.cfrictionthreshold = set.cfrictionthreshold;
    coin.cbounce = set.cbounce;
    coin.cstaticfrictionvelocitythreshold = set.cstaticfrictionvelocitythreshold;
    coin.cstaticfrictioncoeff = set.cstaticfrictioncoeff;
    coin.ckineticfrictioncoeff = set.ckineticfrictioncoeff;
    coin.cmaxvelocity = set.cmaxvelocity;
    auto& equipment = EquipmentConfig::GetInstance();
    // Both seats get the same striker. The penetration depths are taken from the equipment
    // settings, not from the test set.
    ApplyPhysicsSolverConfigs(striker, striker, coin, equipment.GetStrickerPenitrationDepth(),
                              equipment.GetCoinPenitrationDepth(), set.simaccelerationfactor);
}

// Unlike the panel's own controls this takes a striker for each seat, so the two can differ. The
// numbers are passed to the solver unconverted and have to be in its units already.
void PopupDebug::ApplyPhysicsSolverConfigs(const StrickerPhysics& player_sdata, const StrickerPhysics& oppo_sdata,
                                           const PuckPhysics& pdata, std::int32_t spenitrationdepth,
                                           std::int32_t cpenitrationdepth, std::int32_t simaccelerationfactor) {
    P::PluginCarrom_setStrickerPenitrationDepth(spenitrationdepth);
    P::PluginCarrom_setCoinPenitrationDepth(cpenitrationdepth);
    P::PluginCarrom_setAccelerationFactor(simaccelerationfactor);
    // Pairs each seat with its own striker set by reference, so swapping the order of the
    // arguments would swap the players.
    for (const auto& [seat, s] : {std::pair<std::int32_t, const StrickerPhysics&>{kSelf, player_sdata},
                                  std::pair<std::int32_t, const StrickerPhysics&>{kTop, oppo_sdata}}) {
        P::PluginCarrom_setStrickerMassx(seat, s.smass);
        P::PluginCarrom_setStrickerFrictionThresholdx(seat, s.sfrictionthreshold);
        P::PluginCarrom_setStrickerBounceFactorx(seat, s.sbounce);
        P::PluginCarrom_setStrickerStrikePowerx(seat, s.sminpower, s.smaxpower);
    }
    P::PluginCarrom_setCoinMassx(pdata.cmass);
    P::PluginCarrom_setCoinFrictionThresholdx(pdata.cfrictionthreshold);
    P::PluginCarrom_setCoinBounceFactorx(pdata.cbounce);
    P::PluginCarrom_setStrickerSaticFrictionVelocityThreshold(kSelf, player_sdata.sstaticfrictionvelocitythreshold);
    P::PluginCarrom_setStrickerSaticFrictionVelocityThreshold(kTop, oppo_sdata.sstaticfrictionvelocitythreshold);
    P::PluginCarrom_setStrickerStaticFrictionCoefficient(kSelf, player_sdata.sstaticfrictioncoeff);
    P::PluginCarrom_setStrickerStaticFrictionCoefficient(kTop, oppo_sdata.sstaticfrictioncoeff);
    P::PluginCarrom_setStrickerKineticFrictionCoefficient(kSelf, player_sdata.skineticfrictioncoeff);
    P::PluginCarrom_setStrickerKineticFrictionCoefficient(kTop, oppo_sdata.skineticfrictioncoeff);
    P::PluginCarrom_setCoinSaticFrictionVelocityThreshold(pdata.cstaticfrictionvelocitythreshold);
    P::PluginCarrom_setCoinStaticFrictionCoefficient(pdata.cstaticfrictioncoeff);
    P::PluginCarrom_setCoinKineticFrictionCoefficient(pdata.ckineticfrictioncoeff);
    // The solver flags have no seat: the player's set decides them for the whole simulation. The
    // fire method does have one and is worked out below for each seat from its own flag word.
    P::PluginCarrom_setSolverFlag(player_sdata.flag);
    // Turns the fire bit of the flag word into the solver's method number, 1 for velocity and 0
    // for impulse.
    const auto method = [](const StrickerPhysics& s) { return (s.flag & kVelocityFireFlag) != 0 ? 1 : 0; };
    // The call takes the power range along with the method; it gets the same two numbers the loop
    // above set for that seat.
    P::PluginCarrom_setFireMethod(kSelf, method(player_sdata), player_sdata.sminpower, player_sdata.smaxpower);
    P::PluginCarrom_setFireMethod(kTop, method(oppo_sdata), oppo_sdata.sminpower, oppo_sdata.smaxpower);

    engine::Log::Info("Applying solver configs ...");
    // These lines read the values back from the solver instead of repeating the arguments, so the
    // log shows what the solver holds now. Striker values are logged for the own seat only.
    engine::Log::Info("getFireMethod +" + std::to_string(P::PluginCarrom_getFireMethod(kSelf)));
    engine::Log::Info("getStrickerMassx " + std::to_string(P::PluginCarrom_getStrickerMassx(kSelf)));
    engine::Log::Info("getStrickerFrictionThresholdx " +
                      std::to_string(P::PluginCarrom_getStrickerFrictionThresholdx(kSelf)));
    engine::Log::Info("getStrickerBounceFactorx " + std::to_string(P::PluginCarrom_getStrickerBounceFactorx(kSelf)));
    engine::Log::Info("getStrickerMinStrikePowerx " +
                      std::to_string(P::PluginCarrom_getStrickerMinStrikePowerx(kSelf)));
    engine::Log::Info("getStrickerMaxStrikePowerx " +
                      std::to_string(P::PluginCarrom_getStrickerMaxStrikePowerx(kSelf)));
    engine::Log::Info("getCoinMassx " + std::to_string(P::PluginCarrom_getCoinMassx()));
    engine::Log::Info("getCoinFrictionThresholdx " + std::to_string(P::PluginCarrom_getCoinFrictionThresholdx()));
    engine::Log::Info("getCoinBounceFactorx " + std::to_string(P::PluginCarrom_getCoinBounceFactorx()));
    engine::Log::Info("getCoinSetStartAngle " + std::to_string(P::PluginCarrom_getCoinSetStartAngle()));
}

// Falls back to "default" when there is no list, no option or an index outside the list, so
// callers always get a text. loadConfig looks that word up like any other name and only warns when
// the reply does not have it.
std::string PopupDebug::SelectedConfigName() const {
    if (!configSelection || configSelection->options.empty()) return "default";
    const int index = configSelection->value();
    if (index < 0 || index >= static_cast<int>(configSelection->options.size())) return "default";
    return configSelection->options[static_cast<std::size_t>(index)].text;
}

void PopupDebug::onConfigChange() {
    clog::debug("Config : " + std::to_string(configSelection ? configSelection->value() : 0));
    // The order matters: the chosen set is written first, then a running match loads its equipment
    // settings, and the refresh comes last so that the rows show the result of both.
    loadConfig(SelectedConfigName());
    if (auto* match = Gameplay::GetInstance()) match->LoadEquipedEquipmentConfig();
    UpdateView();
}

void PopupDebug::OnLoadDefaultValues() {
    const auto debugData = DebugData();
    // A reply that names no default leaves the solver as it is.
    if (!HasResponse() || !debugData || !debugData->defaultTestSolverConfig) return;
    loadConfig(*debugData->defaultTestSolverConfig);
}

// ---- Multiplier, radius, fire method, flags -----------------------------------------------------------

void PopupDebug::OnConfigMultiplierChange() {
    // Empty for a missing field or unusable text. Each scaled value is then empty too, so the one
    // test further down covers a bad factor as well as an overflow.
    const auto m = ParseField(configMultiplier);
    const auto scaled = [&](std::int32_t value) -> std::optional<std::int32_t> {
        if (!m) return std::nullopt;
        // The fixed-point value goes back to a decimal, is multiplied and converted again: a mass
        // that stands for 5.0 becomes the fixed-point form of 7.5 at a factor of 1.5.
        return ToFixed(*m * (value / static_cast<double>(kFixed)));
    };
    // All seven results are worked out before the first one is written. Each seat is scaled from
    // its own values, so two strikers that differ keep their proportion.
    const auto sMassSelf = scaled(P::PluginCarrom_getStrickerMassx(kSelf));
    const auto sMassTop = scaled(P::PluginCarrom_getStrickerMassx(kTop));
    const auto cMass = scaled(P::PluginCarrom_getCoinMassx());
    const auto minSelf = scaled(P::PluginCarrom_getStrickerMinStrikePowerx(kSelf));
    const auto maxSelf = scaled(P::PluginCarrom_getStrickerMaxStrikePowerx(kSelf));
    const auto minTop = scaled(P::PluginCarrom_getStrickerMinStrikePowerx(kTop));
    const auto maxTop = scaled(P::PluginCarrom_getStrickerMaxStrikePowerx(kTop));
    // A factor that is no number, or one that takes a value past the solver's integers, changes
    // nothing at all rather than some of the values.
    if (sMassSelf && sMassTop && cMass && minSelf && maxSelf && minTop && maxTop) {
        P::PluginCarrom_setStrickerMassx(kSelf, *sMassSelf);
        P::PluginCarrom_setStrickerMassx(kTop, *sMassTop);
        P::PluginCarrom_setCoinMassx(*cMass);
        P::PluginCarrom_setStrickerStrikePowerx(kSelf, *minSelf, *maxSelf);
        P::PluginCarrom_setStrickerStrikePowerx(kTop, *minTop, *maxTop);
    } else {
        clog::warn("Config multiplier is not a usable number");
    }
    if (configMultiplier) configMultiplier->SetTextWithoutNotify("1.0");
    UpdateView();
}

void PopupDebug::OnStrikerSizeChange() {
    const auto size = ParseField(strikerSize);
    const auto radius = size ? ToFixed(*size) : std::nullopt;
    // Covers text that is no number and a number whose fixed-point form does not fit; the solver
    // keeps its radius in both cases.
    if (!radius) {
        clog::warn("Striker size is not a usable number");
        if (strikerSize) strikerSize->SetTextWithoutNotify("19");
        return;
    }
    Both(&P::PluginCarrom_setStrickerRadiusx, *radius);
}

void PopupDebug::OnImpulseMethodToggle() {
    // A missing toggle counts as velocity fire.
    const bool impulse = fireMethodToggle && fireMethodToggle->isOn();
    const float minEnd = impulse ? kImpulseMinPower : kVelocityMinPower;
    const float maxEnd = impulse ? kImpulseMaxPower : kVelocityMaxPower;
    auto* minRow = GetDebugSlider("SMinPower");
    auto* maxRow = GetDebugSlider("SMaxPower");
    // The handle position is used as a fraction of the range, and the new power is that fraction
    // of the new upper end. A minimum handle at 0.5 gives 150000 with impulse fire and 400 with
    // velocity fire. The positions have to be read before the rows get their new ends below.
    const float minPosition = minRow && minRow->slider ? minRow->slider->value() : 0;
    const float maxPosition = maxRow && maxRow->slider ? maxRow->slider->value() : 0;
    const float newMin = 0 + minPosition * minEnd;
    const float newMax = 0 + maxPosition * maxEnd;
    const auto minFixed = ToFixed(newMin);
    const auto maxFixed = ToFixed(newMax);
    // Method and range change together, in one call per seat, and only when both ends fit the
    // solver's integers.
    if (minFixed && maxFixed) {
        const std::int32_t method = impulse ? 0 : 1;
        P::PluginCarrom_setFireMethod(kSelf, method, *minFixed, *maxFixed);
        P::PluginCarrom_setFireMethod(kTop, method, *minFixed, *maxFixed);
    }
    // Value and end change by the same proportion, so the handle keeps its fraction of the range.
    UpdatePropertyValue("SMinPower", newMin, {0, minEnd});
    UpdatePropertyValue("SMaxPower", newMax, {0, maxEnd});
}

void PopupDebug::OnStFrCoeffOnVelocityChangeExperimentToggle() {
    // A missing toggle counts as off and clears the flag. Only this one flag is passed, whereas a
    // loaded configuration hands over its whole flag word.
    if (StFrCoeffOnVelocityChangeExperimentToggle && StFrCoeffOnVelocityChangeExperimentToggle->isOn()) {
        P::PluginCarrom_setSolverFlag(kStFrCoeffOnVelocityChangeFlag);
    } else {
        P::PluginCarrom_unSetSolverFlag(kStFrCoeffOnVelocityChangeFlag);
    }
}

void PopupDebug::onBoardHoleObstacleConfigChange() {
    const int index = boardHoleObstacleConfig ? boardHoleObstacleConfig->value() : 0;
    const std::size_t count = boardHoleObstacleConfig ? boardHoleObstacleConfig->options.size() : 0;
    clog::error("Config : " + std::to_string(index) + " :: " + std::to_string(count));
}

// ---- Print, share, clipboard ------------------------------------------------------------------------------

std::string PopupDebug::ConstructDebugSolverConfigValue(const std::string& prefixStr) const {
    clog::debug("-----------------------------------");
    std::string text = "------------SOLVER CONFIG------------\n";
    text += prefixStr + "Solver versionn :\t" + std::to_string(P::PluginCarrom_getSolverVersion()) + ", AppVer :\t" +
            AppVersion() + "\n";
    if (scrollView && scrollView->content) {
        for (auto* child : scrollView->content->gameObject().children()) {
            const auto* row = child->GetComponent<DebugSlider>();
            if (!row) continue;
            // The row's own value is printed, not a fresh reading of the solver. FXval is that
            // value in fixed point, or "NaN" when it does not fit 32 bits.
            const float value = row->getCalculatedValue();
            const auto fixed = ToFixed(value);
            text += prefixStr + row->label() + " :\t" + Decimal(value) +
                    "\t FXval = " + (fixed ? std::to_string(*fixed) : std::string("NaN")) + "\n";
        }
    }
    // Asked from the solver, unlike the rows above; method 0 is impulse fire.
    text += prefixStr + "Impulse method :\t" + (P::PluginCarrom_getFireMethod(kSelf) == 0 ? "True" : "False") + "\n";
    text += prefixStr + "Current config :\t" + SelectedConfigName() + "\n";
    return text;
}

// The whole text goes out as one log message. The prefix starts each line after the heading, which
// makes the lines easy to find in a mixed log.
void PopupDebug::OnPrintValues() { clog::debug(ConstructDebugSolverConfigValue("bz-client : ")); }

std::string PopupDebug::ConstructDebugSolverConfigJSONString() const {
    // Counterpart of OnApplyClipboardConfig, which reads this same record. The numbers are the
    // solver's integers without a detour through decimals, so float rounding cannot change them on
    // the way.
    WatsappSolverConfigShareData data;
    data.configid = SelectedConfigName();
    data.solverVersion = P::PluginCarrom_getSolverVersion();
    data.appVersion = AppVersion();
    // Relies on a new record already carrying a `solverConfig`. A parsed one may lack it, which is
    // why the clipboard path tests for it.
    auto& s = *data.solverConfig;
    s.simaccelerationfactor = P::PluginCarrom_getAccelerationFactor();
    // The record has room for one striker, so the own seat is exported and a different striker on
    // the other seat is not carried along.
    s.smass = P::PluginCarrom_getStrickerMassx(kSelf);
    s.sfrictionthreshold = P::PluginCarrom_getStrickerFrictionThresholdx(kSelf);
    s.sbounce = P::PluginCarrom_getStrickerBounceFactorx(kSelf);
    s.sstaticfrictionvelocitythreshold = P::PluginCarrom_getStrickerSaticFrictionVelocityThreshold(kSelf);
    s.sstaticfrictioncoeff = P::PluginCarrom_getStrickerStaticFrictionCoefficient(kSelf);
    s.skineticfrictioncoeff = P::PluginCarrom_getStrickerKineticFrictionCoefficient(kSelf);
    s.sminpower = P::PluginCarrom_getStrickerMinStrikePowerx(kSelf);
    s.smaxpower = P::PluginCarrom_getStrickerMaxStrikePowerx(kSelf);
    s.cmass = P::PluginCarrom_getCoinMassx();
    s.cfrictionthreshold = P::PluginCarrom_getCoinFrictionThresholdx();
    s.cbounce = P::PluginCarrom_getCoinBounceFactorx();
    s.cstaticfrictionvelocitythreshold = P::PluginCarrom_getCoinSaticFrictionVelocityThreshold();
    s.cstaticfrictioncoeff = P::PluginCarrom_getCoinStaticFrictionCoefficient();
    s.ckineticfrictioncoeff = P::PluginCarrom_getCoinKineticFrictionCoefficient();
    s.cmaxvelocity = P::PluginCarrom_getCoinMaxVelocityLimit();
    // The flag word is put together from the fire method and one solver flag; other flags are not
    // carried. The sum equals a bitwise or only while the two constants are different bits.
    s.flag = (VelocityFireMethod() ? kVelocityFireFlag : 0) +
             (P::PluginCarrom_isSolverFlag(kStFrCoeffOnVelocityChangeFlag) ? kStFrCoeffOnVelocityChangeFlag : 0);
    return TW::Utils::JsonConvert::SerializeObject(data);
}

void PopupDebug::OnWatsappShareConfig(DebugWAInterface* shareTarget) {
    // Without options there is no chosen configuration to name, only the fallback word, so nothing
    // is shared.
    if (!configSelection || configSelection->options.empty()) {
        clog::warn("No configs found !!!");
        return;
    }
    const std::string json = ConstructDebugSolverConfigJSONString();
    clog::debug("config string --> " + json);
    const std::string name = SelectedConfigName();
    if (shareTarget) shareTarget->ShareWAMessage("Solver config -" + name + " appVer - " + AppVersion(), json);
}

void PopupDebug::OnApplyClipboardConfig() {
    const std::string text = engine::Application::clipboard();
    // The checks down to the test of `solverConfig` all come before the first setter, so a
    // clipboard that is refused leaves the solver untouched.
    auto parsed = platform::json::parse(text, TW::Utils::JsonConvert::kReadOptions);
    std::shared_ptr<WatsappSolverConfigShareData> data;
    // A JSON null parses without error. It skips both branches, leaves `data` empty and is caught
    // by the common test below.
    if (parsed && !parsed->is_null()) {
        auto record =
            platform::json::fromJson<WatsappSolverConfigShareData>(*parsed, TW::Utils::JsonConvert::kReadOptions);
        if (!record) {
            clog::debug("Clipboard config text : " + text);
            clog::warn("Coudn't deserialize config from clipboard !!! - " +
                       TW::Utils::JsonConvert::DescribeError(record));
            return;
        }
        data = std::make_shared<WatsappSolverConfigShareData>(std::move(record).value());
    } else if (!parsed) {
        clog::debug("Clipboard config text : " + text);
        clog::warn("Coudn't deserialize config from clipboard !!! - " + TW::Utils::JsonConvert::DescribeError(parsed));
        return;
    }
    if (!data || !data->solverConfig) {
        clog::warn("Coudn't deserialize config from clipboard !!!");
        return;
    }
    // Refers into the shared record, which `data` keeps alive to the end of the method.
    const DebugSolverConfigStruct& s = *data->solverConfig;
    // The record's one striker goes to both seats, so they are equal afterwards even if they
    // differed before.
    for (const std::int32_t seat : {kSelf, kTop}) {
        P::PluginCarrom_setStrickerMassx(seat, s.smass);
        P::PluginCarrom_setStrickerFrictionThresholdx(seat, s.sfrictionthreshold);
        P::PluginCarrom_setStrickerBounceFactorx(seat, s.sbounce);
        P::PluginCarrom_setStrickerStrikePowerx(seat, s.sminpower, s.smaxpower);
    }
    P::PluginCarrom_setCoinMassx(s.cmass);
    P::PluginCarrom_setCoinFrictionThresholdx(s.cfrictionthreshold);
    P::PluginCarrom_setCoinBounceFactorx(s.cbounce);
    // The angle is not taken from the record; setting 0 keeps a leftover angle from mixing with
    // the loaded values.
    P::PluginCarrom_setCoinSetStartAngle(0);
    Both(&P::PluginCarrom_setStrickerSaticFrictionVelocityThreshold, s.sstaticfrictionvelocitythreshold);
    Both(&P::PluginCarrom_setStrickerStaticFrictionCoefficient, s.sstaticfrictioncoeff);
    Both(&P::PluginCarrom_setStrickerKineticFrictionCoefficient, s.skineticfrictioncoeff);
    P::PluginCarrom_setCoinSaticFrictionVelocityThreshold(s.cstaticfrictionvelocitythreshold);
    P::PluginCarrom_setCoinStaticFrictionCoefficient(s.cstaticfrictioncoeff);
    P::PluginCarrom_setCoinKineticFrictionCoefficient(s.ckineticfrictioncoeff);
    P::PluginCarrom_setAccelerationFactor(s.simaccelerationfactor);
    // The same rule as in ApplyPhysicsSolverConfigs, with one flag word deciding the method for
    // both seats.
    const std::int32_t method = (s.flag & kVelocityFireFlag) != 0 ? 1 : 0;
    P::PluginCarrom_setFireMethod(kSelf, method, s.sminpower, s.smaxpower);
    P::PluginCarrom_setFireMethod(kTop, method, s.sminpower, s.smaxpower);
    P::PluginCarrom_setCoinMaxVelocityLimit(s.cmaxvelocity);
    P::PluginCarrom_setSolverFlag(s.flag);
    // UpdateView does not write this text, so the note is still there after the refresh below.
    if (debugInfoTxt) debugInfoTxt->text = "Loaded from clipboard config - " + data->configid;
    clog::debug("NOTE :- default config has been overriden by clipboard value. !!! - " + data->configid);
    // Comes last, so the rows and toggles show what the solver holds after all the writes above.
    UpdateView();
}
