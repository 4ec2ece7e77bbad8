// `PopupDebug`: the hidden solver-tuning popup of the game scene. Each striker and coin parameter
// of the solver is a labelled slider (`DebugSlider`) whose moves go straight into the solver, for
// both seats of a two-seat board (SELF and TOP) and for the coins; values read for display come
// from SELF. It loads the server's test configurations ("solverConfigs" of the player-load reply),
// scales masses and powers, sets the striker radius, switches the fire method and one solver
// experiment flag, prints the live set to the game log, shares it as JSON
// (`WatsappSolverConfigShareData`) and applies one pasted on the clipboard. Nothing is saved: the
// board writes the seats' equipment physics again at its next reset.
// `PopupDebug::Build` lays out one under a parent, hidden.
// Depends on lobby/PopupBase.h, lobby/DebugSlider.h, lobby/DebugWAInterface.h and the engine's
// widgets; in the .cpp the solver bridge, the cached reply and the equipment facade.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "lobby/DebugSlider.h"
#include "lobby/DebugWAInterface.h"
#include "lobby/PopupBase.h"
#include "match/PuckPhysics.h"
#include "match/StrickerPhysics.h"

class PopupDebug : public PopupBase {
  public:
    // The laid-out controls.
    engine::ui::ScrollView* scrollView = nullptr;
    engine::ui::Dropdown* configSelection = nullptr;
    // On: fire method 0 (impulse); off: fire method 1 (velocity).
    engine::ui::Toggle* fireMethodToggle = nullptr;
    engine::ui::Text* debugInfoTxt = nullptr;
    engine::ui::Button* loadDefaultBtn = nullptr;
    engine::ui::Button* applyClipboardConfigBtn = nullptr;
    engine::ui::InputField* configMultiplier = nullptr;
    engine::ui::InputField* strikerSize = nullptr;
    engine::ui::Dropdown* boardHoleObstacleConfig = nullptr;
    engine::ui::Toggle* StFrCoeffOnVelocityChangeExperimentToggle = nullptr;
    // The inactive slider row copied once per parameter, and the share target of the share button.
    engine::GameObject* debugSliderTemplate = nullptr;
    DebugWAInterface* shareInterface = nullptr;

    // Index of the default test configuration in configSelection; -1 when none.
    int defaultConfigKeyId = -1;

    // The fixed-point scale of the solver's values.
    static constexpr float kFixed = 4096.0f;
    // Solver flag bits the popup reads and writes.
    static constexpr std::int32_t kVelocityFireFlag = 0x8000000;
    static constexpr std::int32_t kStFrCoeffOnVelocityChangeFlag = 0x10000;

    // Lays out a hidden debug popup named "PopupDebug" under parent (a scene root when null).
    static PopupDebug& Build(engine::GameObject* parent);

    // Builds the sliders once per popup from the solver's values; later calls change nothing.
    void CreateDebugView();
    bool IsCreated() const { return created; }
    // Refreshes the configuration list and every slider from the solver.
    void UpdateView();

    void loadConfig(const std::string& serverSolverConfigID);
    void ApplyPhysicsSolverConfigs(const StrickerPhysics& player_sdata, const StrickerPhysics& oppo_sdata,
                                   const PuckPhysics& pdata, std::int32_t spenitrationdepth,
                                   std::int32_t cpenitrationdepth, std::int32_t simaccelerationfactor);

    // The rows of the scroll content, in creation order.
    void AddProperty(const std::string& name, float initialValue, float min, float max,
                     DebugSlider::CallbackDelegate_slider callback);
    DebugSlider* GetDebugSlider(const std::string& name) const;
    void UpdatePropertyValue(const std::string& name, float value, const std::vector<float>& minMax = {});
    std::string ConstructDebugSolverConfigValue(const std::string& prefixStr = "bz-client : ") const;
    std::string ConstructDebugSolverConfigJSONString() const;

    // Handlers of the controls.
    void onConfigChange();
    void OnLoadDefaultValues();
    void OnConfigMultiplierChange();
    void OnStrikerSizeChange();
    void OnImpulseMethodToggle();
    void OnStFrCoeffOnVelocityChangeExperimentToggle();
    void onBoardHoleObstacleConfigChange();
    void OnPrintValues();
    void OnWatsappShareConfig(DebugWAInterface* shareInterface);
    void OnApplyClipboardConfig();

  protected:
    void onShowView() override { UpdateView(); }

  private:
    // The selected configuration's name, or "default" with an empty list.
    std::string SelectedConfigName() const;
    void SetButtonLabel(engine::ui::Button* button, const std::string& text);

    bool created = false;
};
