// Reads arbitrary bytes as a JSON array of game-server room records and applies each to one online
// match of a laid-out game scene with the real solver, a few frames apart: states
// ("SGameStateMessage"), checksum failures, turn refusals, relayed inputs and reconnect replies
// ("SBrinzelReconnectMg"). Nothing may crash, and every applied state leaves the turn record on
// that state's counter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/SceneManager.h"
#include "engine/testing/TestEngine.h"
#include "frame/ConfigManager.h"
#include "match/Board.h"
#include "match/CarromPlayer.h"
#include "match/gameScene.h"
#include "match/solver/CarromPlugin.h"
#include "online/OnlineGamePlay.h"
#include "platform/json/JsonRecord.h"
#include "realtime/Message.h"

namespace {

using Json = nlohmann::json;

struct Setup {
    engine::testing::TestEngine engine{[] {
        engine::testing::TestEngineOptions options;
        options.logToStderr = false;
        return options;
    }()};
    Setup() {
        ConfigManager::Init();
        engine::SceneManager::RegisterScene("lobbyScene", [] {});
    }
};

// Made once and never torn down: tearing the match and its engine down from a static destructor
// at exit kept the process from ending after its last input.
Setup& Shared() {
    static Setup* setup = new Setup;
    return *setup;
}

// A fresh match on a fresh scene, its two seats bound to the pids the records name.
OnlineGamePlay* NewMatch(Setup& setup) {
    gameScene::SetGamePlayType(Gameplay::GAMEPLAY_TYPE::ONLINE_PLAY, "default");
    gameScene::SetModeId("2");
    gameScene::BuildLayout();
    setup.engine.Step();
    auto* match = dynamic_cast<OnlineGamePlay*>(Gameplay::GetInstance());
    if (!match) std::abort();
    const char* pids[] = {"", "p2"};
    for (int seat = 0; seat < 2; ++seat) {
        if (auto* panel = match->GetCarromPlayer(seat)) {
            panel->SetSDKPlayer(mg::common::PlayerDisplayInfo{pids[seat], pids[seat], 0, {}});
            panel->playerPlayOrder = seat + 1;
        }
    }
    match->otherPlayersIdsOnBoard = {"p2"};
    return match;
}

template <class Record>
bool Read(const Json& json, Record& record) {
    return record.ReadJson(json).ok();
}

std::string TextOf(const Json& item, const char* key) {
    auto it = item.find(key);
    return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Frame length of the frames after a record: 0 to 2 s.
double SecondsOf(const Json& item) {
    auto it = item.find("seconds");
    if (it == item.end() || !it->is_number()) return 0.1;
    const double value = it->get<double>();
    return value >= 0 && value <= 2 ? value : 0.1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = Json::parse(data, data + size, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array() || parsed.size() > 24) return 0;
    Setup& setup = Shared();
    OnlineGamePlay* match = NewMatch(setup);
    for (const auto& item : parsed) {
        if (!item.is_object()) continue;
        const std::string type = TextOf(item, "type");
        if (type == "SBrinzelReconnectMg") {
            mg::common::SBrinzelReconnectMg reply;
            if (Read(item, reply)) match->HandleReconnect(reply);
        } else if (type == "SGameStateMessage") {
            mg::common::SGameStateMessage state;
            if (!Read(item, state)) continue;
            match->OnServerMessage(state);
            if (!match->currentTurnContext ||
                match->currentTurnContext->currentGameState.turnCntr != state.state.turnCntr)
                std::abort();
        } else if (type == "SCoinChecksumFailure") {
            mg::common::SCoinChecksumFailure failure;
            if (Read(item, failure)) match->OnServerMessage(failure);
        } else if (type == "STurnReject") {
            mg::common::STurnReject reject;
            if (Read(item, reject)) match->OnServerMessage(reject);
        } else if (type == "SIssueInput") {
            mg::common::SIssueInput input;
            if (Read(item, input)) match->OnServerMessage(input);
        } else if (type == "finish") {
            match->OnFinishTurn(match->GetCurrentTurnPlayer(), TextOf(item, "expired") == "true");
        }
        setup.engine.StepWith(SecondsOf(item), 3);
        match = dynamic_cast<OnlineGamePlay*>(Gameplay::GetInstance());
        if (!match) break;  // the match left to the lobby
    }
    engine::SceneManager::LoadScene("lobbyScene");
    setup.engine.Step();
    // The capture keeps every line; a long run would otherwise only grow.
    setup.engine.log().Clear();
    return 0;
}
