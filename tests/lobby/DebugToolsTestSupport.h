// Shared set-up of the debug tools' tests: the game scene laid out by its builder for an offline
// match on the real solver (so the debug popup and panel stand where the scene puts them), every
// solver call of the client recorded, and a reply carrying the server's solver test data.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/SceneManager.h"
#include "frame/ConfigManager.h"
#include "lobby/PopupController.h"
#include "lobby/PopupDebug.h"
#include "match/gameScene.h"
#include "match/solver/CarromPlugin.h"
#include "tests/frame/GlobalsTestSupport.h"

namespace debugtest {

constexpr std::int32_t kUnit = 4096;
constexpr std::int32_t kSelf = CarromPlugin::PLAYER_SELF;
constexpr std::int32_t kTop = CarromPlugin::PLAYER_TOP;

// Two test configurations ("standard" the default) and two test videos, as the stand-in sends them.
inline const char* kSolverReply = R"({"solverConfigs": {"debugData": {
    "testConfigs": {
        "soft": {"simaccelerationfactor": 8192, "smass": 4096, "sfrictionthreshold": 80, "sbounce": 2048,
                 "sstaticfrictionvelocitythreshold": 100, "sstaticfrictioncoeff": 800, "skineticfrictioncoeff": 600,
                 "sminpower": 8192, "smaxpower": 204800, "cmass": 2048, "cfrictionthreshold": 80, "cbounce": 2048,
                 "cstaticfrictionvelocitythreshold": 100, "cstaticfrictioncoeff": 800, "ckineticfrictioncoeff": 600,
                 "cmaxvelocity": 81920, "flag": 0},
        "standard": {"simaccelerationfactor": 4096, "smass": 8192, "sfrictionthreshold": 40, "sbounce": 2867,
                 "sstaticfrictionvelocitythreshold": 200, "sstaticfrictioncoeff": 1600, "skineticfrictioncoeff": 1200,
                 "sminpower": 4096, "smaxpower": 409600, "cmass": 4096, "cfrictionthreshold": 40, "cbounce": 2867,
                 "cstaticfrictionvelocitythreshold": 200, "cstaticfrictioncoeff": 1600, "ckineticfrictioncoeff": 1200,
                 "cmaxvelocity": 163840, "flag": 134217728}},
    "defaultTestSolverConfig": "standard",
    "testVideos": {
        "break": {"startframetime": 0.5, "posX": 0.0, "posY": -0.25, "scaleX": 1.0, "scaleY": 1.0,
                  "commands": [{"cmd": "touchBegin", "args": [0.0, -0.5]}, {"cmd": "touchEnd", "args": [0.0, 0.25]}]},
        "setup": {"startframetime": 1.0, "posX": 10.0, "posY": 20.0, "scaleX": 0.9, "scaleY": 1.1,
                  "commands": [{"cmd": "clear", "args": []}, {"cmd": "formation", "args": [127]},
                               {"cmd": "placement", "args": [0.0, 0.0, 1.0, 0.0]}]}}}}})";

class DebugSceneTest : public frametest::GlobalsFixture<sdktest::SdkTest> {
  protected:
    DebugSceneTest() {
        ConfigManager::Init();
        Stats();
        engine::SceneManager::RegisterScene("lobbyScene", [] {});
    }
    ~DebugSceneTest() override { CarromPlugin::SetCallRecorder({}); }

    // Lays out the game scene for an offline match and runs its first frames (the match's set-up
    // builds the debug popup's sliders).
    gameScene& Load() {
        gameScene::SetGamePlayType(Gameplay::GAMEPLAY_TYPE::OFFLINE, "default");
        gameScene::BuildLayout();
        engine().Step(3);
        scene = engine().FindComponent<gameScene>("gameScene");
        EXPECT_NE(scene, nullptr);
        return *scene;
    }
    PopupDebug& Popup() const { return *PopupController::instance->popupDebug; }

    void Record() {
        calls.clear();
        CarromPlugin::SetCallRecorder([this](const CarromPlugin::SolverCall& call) { calls.push_back(call); });
    }
    std::vector<const CarromPlugin::SolverCall*> CallsOf(std::string_view entryPoint) const {
        std::vector<const CarromPlugin::SolverCall*> out;
        for (const auto& call : calls)
            if (call.entryPoint == entryPoint) out.push_back(&call);
        return out;
    }
    // Solver writes (entry points "PluginCarrom_set..." and the like) recorded since Record().
    std::size_t Writes() const {
        std::size_t n = 0;
        for (const auto& call : calls) {
            const std::string_view name = call.entryPoint;
            if (name.rfind("PluginCarrom_set", 0) == 0 || name.rfind("PluginCarrom_unSet", 0) == 0) ++n;
        }
        return n;
    }
    // Every seat argument of the recorded per-seat writes.
    std::vector<std::int64_t> SeatsWritten() const {
        std::vector<std::int64_t> seats;
        for (const auto& call : calls) {
            const std::string_view name = call.entryPoint;
            if ((name.rfind("PluginCarrom_setStricker", 0) == 0 || name == "PluginCarrom_setFireMethod") &&
                name.find("PenitrationDepth") == std::string_view::npos && !call.args.empty())
                seats.push_back(call.args[0]);
        }
        return seats;
    }

    gameScene* scene = nullptr;
    std::vector<CarromPlugin::SolverCall> calls;
};

}  // namespace debugtest
