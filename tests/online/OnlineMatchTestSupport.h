// Shared set-up for the online match's tests: a guest logged in at the stand-in backend on
// loopback, the stand-in game server beside it, the game scene laid out by its builder on the
// manual clock, and scripted players (realtime clients of their own, with the transport's test
// handler) that join the same tables.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/Application.h"
#include "engine/SceneManager.h"
#include "frame/ConfigManager.h"
#include "frame/GameModeConfig.h"
#include "frame/Globals.h"
#include "lobby/PopupController.h"
#include "lobby/PopupGeneric.h"
#include "lobby/RibbonText.h"
#include "match/gameScene.h"
#include "online/CarromGameRoom.h"
#include "online/OnlineGamePlay.h"
#include "online/PopupResult.h"
#include "online/PopupRoomJoin.h"
#include "realtime/GameRoomContext.h"
#include "realtime/MiniGame.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"
#include "story/PlayerProgressionManager.h"
#include "tests/frame/GlobalsTestSupport.h"
#include "tests/realtime/RealtimeTestSupport.h"
#include "tools/devserver/BackendRoutes.h"
#include "tools/devserver/GameServer.h"

namespace onlinetest {

using namespace std::chrono_literals;
using Dir = devserver::GameFrame::Direction;
using T = Gameplay::GAMEPLAY_TYPE;

class OnlineMatchTest : public frametest::GlobalsFixture<sdktest::BackendTest> {
  protected:
    OnlineMatchTest() : backend(server), gameServer(server, backend.players(), devserver::GameServerOptions{}) {
        // Received game-server records reach the game through the SDK root's queue, drained once a
        // frame.
        UseSettings(R"({"TWSDK": {"game_id": "brinzel", "AppVersion": "1.0"}, "TWLogger": {"level": "0"},
                        "TW_Brem": {"CurrentServerDetails": ")" +
                    server.baseUrl() + R"(", "RequestTimeoutMs": "3000"}})");
        sdktest::ResetBackendClient();
        engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        TW::TWSDK::Init(std::make_shared<rttest::NoGameBridge>());
        TWLogger::Init(0);
        ConfigManager::Init();
        Stats();
        engine::SceneManager::RegisterScene("lobbyScene", [] {});
        PopupRoomJoin::ResetCachedCoin();
        OnlineGamePlay::debugGameServerURL = gameServer.rootUrl();
    }
    ~OnlineMatchTest() override {
        if (getenv("ONLINE_TEST_LOG"))
            for (const auto& line : log().lines()) fprintf(stderr, "LOG %s\n", line.text.c_str());
        scripted.clear();
        PlayerProgressionManager::ResetState();
        OnlineGamePlay::debugGameServerURL.clear();
        PopupRoomJoin::ResetCachedCoin();
        TW::TWSDK::ResetState();
    }

    void LogIn() {
        auto login = TW::TWSDK::GetUserMgr()->Login(TW::LoginModes::LOGIN_ANONYMOUS, true, nullptr);
        ASSERT_TRUE(Pump([&] { return login.IsCompleted(); }));
        ASSERT_NE(login.Result(), nullptr);
        auto reply = TW::TWSDK::GetUserMgr()->GetPlayerLoadReponseObject<CarromPlayerLoadResponse>();
        ASSERT_NE(reply, nullptr);
        Globals::setCarromPlayerLoadResponse(reply);
        GameModeConfig::init(reply->gameModes);
        ownPid = Globals::getPlayerPID();
    }

    // Logs in, lays out the game scene for the online type and mode and runs until the own join
    // reached the server.
    gameScene& Start(T type = T::ONLINE_PLAY, const std::string& mode = "2", const std::string& room = "1") {
        LogIn();
        gameScene::SetGamePlayType(type, "default");
        gameScene::SetModeId(mode);
        gameScene::SetRoomId(room);
        gameScene::BuildLayout();
        engine().Step();
        scene = engine().FindComponent<gameScene>("gameScene");
        EXPECT_NE(scene, nullptr);
        engine().StepSeconds(0.4);
        EXPECT_TRUE(Pump([&] { return FramesIn("CJoinRoomMg", ownPid) >= 1 && Room() != nullptr; }));
        return *scene;
    }

    // The story's bot game: its chapter reached with the progression experiment on.
    void EnterStoryBotGame() {
        auto& experiments = Globals::carromPlayerLoadResponse->bz_experiment;
        if (!experiments) experiments.emplace();
        (*experiments)["bz_progression_v2_profile"] = 2;
        PlayerProgressionManager::SetAllScenes(std::map<std::string, PlayerProgressionData>{}, "3", true);
        ASSERT_TRUE(PlayerProgressionManager::IsProgressionBotGame());
    }

    OnlineGamePlay* Match() const { return dynamic_cast<OnlineGamePlay*>(Gameplay::GetInstance()); }
    std::shared_ptr<mg::MiniGame> Mg() const { return Globals::GetMg(); }
    mg::sdk::GameRoomContext* Context() const {
        auto game = Mg();
        return game ? game->currentGameRoomContext.get() : nullptr;
    }
    CarromGameRoom* Room() const {
        auto* context = Context();
        return context ? dynamic_cast<CarromGameRoom*>(context->gameRoom.get()) : nullptr;
    }
    PopupRoomJoin* RoomJoin() const {
        return PopupController::instance ? PopupController::instance->popupRoomJoin : nullptr;
    }
    PopupResult* Result() const { return PopupController::instance ? PopupController::instance->popupResult : nullptr; }
    PopupGeneric* Dialog() const { return PopupGeneric::popupInstance; }

    // A player of its own at the stand-in, connected and authenticated.
    rttest::Player& AddScripted(const std::string& duid, const std::string& name = "") {
        nlohmann::json profile = nlohmann::json::object();
        auto [record, made] = backend.players().loadOrCreate(duid, "", "0", profile);
        (void)made;
        if (!name.empty()) {
            backend.players().update(record.pid, [&](devserver::BackendPlayer& p) { p.profile["name"] = name; });
        }
        auto p = std::make_unique<rttest::Player>();
        p->pid = record.pid;
        p->token = record.accessToken;
        p->bridge = std::make_shared<rttest::TestBridge>(record.pid, record.accessToken);
        const std::string root = gameServer.rootUrl();
        p->handler = std::make_shared<rttest::TestHandler>(p->journal, [root] { return root; });
        p->game = std::make_shared<mg::MiniGame>("brinzel", p->handler, p->bridge);
        scripted.push_back(std::move(p));
        auto& player = *scripted.back();
        engine().AdvanceTime(0.001);
        player.game->ConnectIfNotConnected(-1);
        EXPECT_TRUE(Pump([&] { return player.game->lastAuthSuccessMsg != nullptr; }));
        return player;
    }
    // The scripted player joins the table of the scene's selection.
    void Join(rttest::Player& p, const std::string& code = "default") {
        p.game->StartGame(100, gameScene::modeId, {{"roomCardId", gameScene::roomTypeId}}, code, "");
        EXPECT_TRUE(Pump([&] { return p.game->currentGameRoomContext != nullptr; }));
    }
    // The table filled and the room started on the scene's client.
    bool Started() {
        return Pump([&] { return Context() && Context()->IsGameStarted(); });
    }

    // Frames of 1/60 s until pred holds; bounded in real time (the servers answer on threads).
    bool Pump(const std::function<bool()>& pred, std::chrono::milliseconds bound = rttest::kBound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            engine().Step();
            if (pred()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    // Frames without moving the clock, so a timer under test does not advance meanwhile.
    bool PumpStill(const std::function<bool()>& pred, std::chrono::milliseconds bound = rttest::kBound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            engine().StepWith(0.0);
            if (pred()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    std::size_t FramesIn(const std::string& type, const std::string& pid) const {
        std::size_t n = 0;
        for (const auto& f : gameServer.frames())
            if (f.direction == Dir::In && f.pid == pid && f.json.is_object() && f.json.value("type", "") == type) ++n;
        return n;
    }
    std::vector<nlohmann::json> FramesOf(const std::string& type, const std::string& pid) const {
        std::vector<nlohmann::json> out;
        for (const auto& f : gameServer.frames())
            if (f.direction == Dir::In && f.pid == pid && f.json.is_object() && f.json.value("type", "") == type)
                out.push_back(f.json);
        return out;
    }

    bool HasRow(const std::string& counter, const std::string& kingdom, const std::string& clazz = "*",
                std::int32_t count = 1) {
        for (const auto& row : Rows())
            if (row.counter == counter && row.kingdom == kingdom && row.count == count &&
                (clazz == "*" || row.classs == clazz))
                return true;
        return false;
    }

    std::string Scene() const { return engine::SceneManager::GetActiveSceneName(); }

    devserver::BackendRoutes backend;
    devserver::GameServer gameServer;
    std::vector<std::unique_ptr<rttest::Player>> scripted;
    gameScene* scene = nullptr;
    std::string ownPid;
};

}  // namespace onlinetest
