// A headless game scene for the match tests: the board with its roots and templates, the top bar
// with its six seat panels (each with colour and queen icons) and a test match that records its
// hooks. The real solver answers; every solver call of the client is recorded.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/GameObject.h"
#include "engine/SpriteRenderer.h"
#include "engine/ui/Text.h"
#include "frame/ConfigManager.h"
#include "match/Board.h"
#include "match/CarromPlayer.h"
#include "match/Coin.h"
#include "match/GameplayHooks.h"
#include "match/IngameTopHUD.h"
#include "match/Stricker.h"
#include "match/solver/CarromPlugin.h"
#include "sdk/BremSerializationUtil.h"
#include "sdk/UserManager.h"
#include "tests/frame/GlobalsTestSupport.h"

namespace matchtest {

constexpr std::int32_t kUnit = 4096;

// Logs in a player with these preferences, the reply taken in as a login's would be; false when
// it was not taken.
inline bool LogInWithPreference(const platform::json::Json& preference) {
    platform::json::Json text = {
        {"pid", "42"},
        {"accessToken", "t"},
        {"expiryTime", 1},
        {"playerData", {{"pid", "42"}, {"accessToken", "t"}, {"expiryTime", 5}, {"preference", preference}}},
        {"data", platform::json::Json::object()}};
    auto manager = TW::UserManager::SharedController();
    manager->initializeLoginFlow(TW::LoginModes::LOGIN_ANONYMOUS, nullptr);
    return manager->handleBremServerResponse(TW::BremSerializationUtil::CreateBremResponseFromJSONValue(text)) !=
           nullptr;
}

// Records what the board hands to the match.
class RecordingMatch : public GameplayHooks {
  public:
    using GameplayHooks::GameplayHooks;

    // When set, each frame's turn time in milliseconds (instead of the frame time).
    std::optional<float> frameMs;
    float CalculateElapsedTurnTimerValue() override {
        if (!frameMs) return Gameplay::CalculateElapsedTurnTimerValue();
        elapsedTurnTimer += *frameMs;
        return elapsedTurnTimer;
    }

    int inits = 0;
    int resets = 0;
    int expiries = 0;
    int resultExpiries = 0;
    // For each pocketing: the body and the pocketed list the hook saw.
    std::vector<std::pair<std::string, std::vector<std::string>>> pocketHooks;
    // The pocketed list at each turn end.
    std::vector<std::vector<std::string>> turnEnds;

    void OnInit(CarromPlayer*, CarromPlayer*, CarromPlayer*, CarromPlayer*) override { ++inits; }
    void OnBoardCoinReseted() override { ++resets; }
    void OnClientTurnTimerExpiry() override { ++expiries; }
    void OnResultGeneratedTimerExpire(CarromPlayer*, std::shared_ptr<const LevelUpInfo>, WINTYPE) override {
        ++resultExpiries;
    }
    void CoinPocketedImmidiate(const std::string& rbName, std::int32_t holeIndex, std::int32_t vel) override {
        pocketHooks.emplace_back(rbName, board->GetPocketedCoinAsStringArray());
        Gameplay::CoinPocketedImmidiate(rbName, holeIndex, vel);
    }
    void FinishTurn(CarromPlayer* turnPlayer, bool expiredOnlineTimer) override {
        turnEnds.push_back(board->GetPocketedCoinAsStringArray());
        Gameplay::FinishTurn(turnPlayer, expiredOnlineTimer);
    }
};

class MatchScene : public frametest::GlobalsFixture<sdktest::SdkTest> {
  protected:
    MatchScene() {
        ConfigManager::Init();
        Board::enableBoardLog = true;
        CarromPlugin::SetCallRecorder([this](const CarromPlugin::SolverCall& call) { calls.push_back(call); });

        auto& templates = engine::GameObject::Create("Templates");
        templates.SetActive(false);
        auto& coinTemplate = engine::GameObject::Create("CoinTemplate", &templates);
        auto& coinArt = engine::GameObject::Create("Art", &coinTemplate);
        coinArt.AddComponent<engine::SpriteRenderer>();
        coinTemplate.AddComponent<Coin>().coinSprite = coinArt.GetComponent<engine::SpriteRenderer>();
        auto& strikerTemplate = engine::GameObject::Create("StrikerTemplate", &templates);
        auto& strikerArt = engine::GameObject::Create("Art", &strikerTemplate);
        auto& strikerShadow = engine::GameObject::Create("Shadow", &strikerTemplate);
        auto& stricker = strikerTemplate.AddComponent<Stricker>();
        stricker.strickerSprite = &strikerArt.AddComponent<engine::SpriteRenderer>();
        stricker.strickerShadow = &strikerShadow.AddComponent<engine::SpriteRenderer>();

        auto& hudObject = engine::GameObject::CreateUI("TopHUD");
        hud = &hudObject.AddComponent<IngameTopHUD>();
        hud->vsType1x1Panel = &engine::GameObject::CreateUI("vs1x1", &hudObject);
        hud->vsType2x2Panel = &engine::GameObject::CreateUI("vs2x2", &hudObject);
        const auto panel = [&](const char* name, engine::GameObject* layout) {
            auto& object = engine::GameObject::CreateUI(name, layout);
            auto& seat = object.AddComponent<CarromPlayer>();
            seat.myCoinType = &engine::GameObject::Create("CoinType", &object).AddComponent<Coin>();
            seat.redCoin = &engine::GameObject::Create("Queen", &object).AddComponent<Coin>();
            seat.scoreText = &engine::GameObject::CreateUI("Score", &object).AddComponent<engine::ui::Text>();
            seat.timer = &engine::GameObject::CreateUI("Timer", &object).AddComponent<engine::ui::Image>();
            seat.playerNameNormal = &engine::GameObject::CreateUI("Name", &object).AddComponent<engine::ui::Text>();
            return &seat;
        };
        hud->vsType1x1_Player1 = panel("vsType1x1_Player1", hud->vsType1x1Panel);
        hud->vsType1x1_Player2 = panel("vsType1x1_Player2", hud->vsType1x1Panel);
        hud->vsType2x2_Player1 = panel("vsType2x2_Player1", hud->vsType2x2Panel);
        hud->vsType2x2_Player2 = panel("vsType2x2_Player2", hud->vsType2x2Panel);
        hud->vsType2x2_Player3 = panel("vsType2x2_Player3", hud->vsType2x2Panel);
        hud->vsType2x2_Player4 = panel("vsType2x2_Player4", hud->vsType2x2Panel);
        hud->teamAScore = &engine::GameObject::CreateUI("TeamA", &hudObject).AddComponent<engine::ui::Text>();
        hud->teamBScore = &engine::GameObject::CreateUI("TeamB", &hudObject).AddComponent<engine::ui::Text>();
        for (auto** team : {&hud->teamAredCoin, &hud->teamBredCoin, &hud->teamAMyCoinType, &hud->teamBMyCoinType}) {
            *team = &engine::GameObject::Create("TeamIcon", &hudObject).AddComponent<Coin>();
        }

        auto& boardObject = engine::GameObject::CreateUI("Board");
        board = &boardObject.AddComponent<Board>();
        board->coinsRoot = &engine::GameObject::Create("Coins", &boardObject);
        board->strickersRoot = &engine::GameObject::Create("Strikers", &boardObject);
        board->coinPrefab = &coinTemplate;
        board->strickerPrefab = &strikerTemplate;
        board->ingameTopHUD = hud;
        board->dupePlayerStricker = &engine::GameObject::Create("DupeP", &boardObject).AddComponent<engine::SpriteRenderer>();
        board->dupeOpponentStricker =
            &engine::GameObject::Create("DupeO", &boardObject).AddComponent<engine::SpriteRenderer>();
        hud->board = board;
        engine().Step();
    }
    ~MatchScene() override {
        match.reset();
        CarromPlugin::SetCallRecorder({});
        Board::enableBoardLog = false;
    }

    // Builds the match and lays out the board for it (the solver initialises inside).
    RecordingMatch& Start(Gameplay::GAMEPLAY_TYPE type, int seats = 2, std::int64_t formation = 0x7FFFF,
                          Gameplay::CallbackDelegateToScene_OnExitToLobby onExit = nullptr) {
        match.reset();
        match = std::make_unique<RecordingMatch>(board, type, std::move(onExit));
        if (seats == 4) {
            board->InitBoard(match.get(), false, 4, formation, 0);
        } else {
            match->PreInitGamePlay(formation, 0);
        }
        return *match;
    }

    // Names of the recorded solver calls, without the "PluginCarrom_" prefix, from index from.
    std::vector<std::string> CallNames(std::size_t from = 0) const {
        std::vector<std::string> names;
        for (std::size_t i = from; i < calls.size(); ++i) {
            std::string name(calls[i].entryPoint);
            if (name.rfind("PluginCarrom_", 0) == 0) name = name.substr(13);
            names.push_back(name);
        }
        return names;
    }

    // The newest recorded call of a solver entry point, or null: the board's own calls (its bar
    // margins, for instance) may follow the one a rule makes.
    const CarromPlugin::SolverCall* LastCall(std::string_view entryPoint) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->entryPoint == entryPoint) return &*it;
        return nullptr;
    }

    // Logs in a player with sound effects on, so the scene's sounds play; false when the reply
    // was not taken.
    static bool LogInWithSound() { return LogInWithPreference({{"isSFX", true}}); }

    // Gives the seat the turn and steps the solver until the turn is being set up.
    void GiveTurn(std::int32_t seat) {
        if (auto* panel = board->GetCarromPlayer(seat)) panel->SetMyTurn(true);
        CarromPlugin::PluginCarrom_tryTurnForPlayer(seat, true);
        for (int k = 0; k < 300 && CarromPlugin::PluginCarrom_getBoardState() != 3; ++k) {
            CarromPlugin::PluginCarrom_update();
        }
        ASSERT_EQ(CarromPlugin::PluginCarrom_getBoardState(), 3);
    }

    std::vector<CarromPlugin::SolverCall> calls;
    IngameTopHUD* hud = nullptr;
    Board* board = nullptr;
    std::unique_ptr<RecordingMatch> match;
};

}  // namespace matchtest
