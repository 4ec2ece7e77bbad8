// Feeds arbitrary bytes to the debug tools as every outside text they read: the clipboard of the
// configuration apply and of the board and striker simulations, the reply's "solverConfigs" (its
// test configurations loaded, its test videos chosen with their scripted board set-ups) and the
// stored overlay placements. None may throw or crash; a clipboard text that is not a share record
// leaves the solver's parameters as they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/testing/TestEngine.h"
#include "frame/ConfigManager.h"
#include "frame/Globals.h"
#include "lobby/DebugIngame.h"
#include "lobby/PopupDebug.h"
#include "lobby/WatsappSolverConfigShareData.h"
#include "match/solver/CarromPlugin.h"
#include "sdk/JsonConvert.h"

namespace {

using P = CarromPlugin;

std::vector<std::int32_t> Parameters() {
    std::vector<std::int32_t> values;
    for (std::int32_t seat : {0, 1})
        values.insert(values.end(),
                      {P::PluginCarrom_getStrickerMassx(seat), P::PluginCarrom_getStrickerMaxStrikePowerx(seat),
                       P::PluginCarrom_getFireMethod(seat)});
    values.insert(values.end(), {P::PluginCarrom_getCoinMassx(), P::PluginCarrom_getCoinSetStartAngle(),
                                 P::PluginCarrom_getSolverFlag(), P::PluginCarrom_getAccelerationFactor()});
    return values;
}

engine::testing::TestEngine& Engine() {
    static auto* engine = [] {
        engine::testing::TestEngineOptions options;
        options.logToStderr = false;
        auto* made = new engine::testing::TestEngine(options);
        // As at start-up: the packaged configurations (the physics the equipment reads) are there.
        ConfigManager::Init();
        P::PluginCarrom_init(false, 2, 540, 540, 0x7FFFF);
        return made;
    }();
    return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& engine = Engine();
    const std::string text(reinterpret_cast<const char*>(data), size);
    Globals::carromPlayerLoadResponse.reset();

    auto& popup = PopupDebug::Build(nullptr);
    popup.CreateDebugView();
    auto& root = engine::GameObject::CreateUI("Root");
    DebugIngame& panel = DebugIngame::Build(root, nullptr);
    engine.Step();

    // The clipboard.
    engine::Application::SetClipboard(text);
    const auto before = Parameters();
    popup.OnApplyClipboardConfig();
    const bool isRecord = [&] {
        auto parsed = platform::json::parse(text, TW::Utils::JsonConvert::kReadOptions);
        if (!parsed || parsed->is_null()) return false;
        auto record =
            platform::json::fromJson<WatsappSolverConfigShareData>(*parsed, TW::Utils::JsonConvert::kReadOptions);
        return record && record.value().solverConfig != nullptr;
    }();
    if (!isRecord && Parameters() != before) std::abort();
    panel.OnBoardSimulate();
    panel.OnStrickerSimulate();

    // The reply's solver test data, then the stored placements, with every video chosen.
    Globals::carromPlayerLoadResponse = std::make_shared<CarromPlayerLoadResponse>();
    if (auto configs = TW::Utils::JsonConvert::ReadObjectOrNull<SolverConfigs>(text))
        Globals::carromPlayerLoadResponse->solverConfigs = std::move(configs);
    engine::PlayerPrefs::SetString(DebugIngame::kOverlayPreferencesKey, text);
    auto& replyPopup = PopupDebug::Build(nullptr);
    replyPopup.CreateDebugView();
    replyPopup.UpdateView();
    for (const auto& option : replyPopup.configSelection->options) replyPopup.loadConfig(option.text);
    auto& replyPanel = DebugIngame::Build(root, nullptr);
    engine.Step();
    auto* list = replyPanel.testCaseVideos;
    for (std::size_t i = 0; i < list->options.size() && i < 8; ++i) {
        list->SetValue(static_cast<int>(i));
        replyPanel.OnVideoObjectScaleMinus();
        replyPanel.OnSaveOverlaySizes();
    }

    engine::GameObject::Destroy(&popup.gameObject());
    engine::GameObject::Destroy(&replyPopup.gameObject());
    engine::GameObject::Destroy(&root);
    engine.Step();
    (void)panel;
    return 0;
}
