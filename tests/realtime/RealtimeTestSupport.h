// Shared set-up for the realtime client's tests: a test engine (manual clock), the stand-in backend
// and game server on loopback, statistics captured, and a test bridge, handler and room that keep a
// journal of what the transport called.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Application.h"
#include "engine/testing/TestEngine.h"
#include "platform/Singleton.h"
#include "realtime/MiniGame.h"
#include "realtime/MiniGameManager.h"
#include "sdk/TWLogger.h"
#include "sdk/TWSDK.h"
#include "services/StatsController.h"
#include "tools/devserver/BackendPlayerStore.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/GameServer.h"

namespace rttest {

using namespace std::chrono_literals;
using Dir = devserver::GameFrame::Direction;

inline constexpr auto kBound = 10s;

// What the transport called, in order, on whichever thread.
class Journal {
  public:
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    bool has(const std::string& entry) const {
        std::lock_guard lock(mutex_);
        return std::find(entries_.begin(), entries_.end(), entry) != entries_.end();
    }
    std::size_t count(const std::string& entry) const {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::count(entries_.begin(), entries_.end(), entry));
    }
    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

class TestBridge : public mg::IContainerBridge {
  public:
    TestBridge(std::string pid, std::string token) : pid_(std::move(pid)), token_(std::move(token)) {}
    std::string GetPid() override { return pid_; }
    std::string GetAccessToken() override {
        std::lock_guard lock(mutex_);
        return token_;
    }
    std::optional<std::string> GetClientVersion() override { return "1.2.3"; }
    std::optional<std::string> GetInstallOs() override { return "gplay"; }
    std::optional<std::string> GetSessionId() override { return "s 1&x"; }
    // Held until the test answers it, so a re-login can be seen running.
    void ReloadAccessToken(std::function<void(std::optional<std::string>)> done) override {
        std::lock_guard lock(mutex_);
        ++reloads_;
        pending_.push_back(std::move(done));
    }
    void answerReload(const std::string& newToken) {
        std::vector<std::function<void(std::optional<std::string>)>> pending;
        {
            std::lock_guard lock(mutex_);
            token_ = newToken;
            pending = std::move(pending_);
            pending_.clear();
        }
        for (auto& done : pending) done(newToken);
    }
    int reloads() const {
        std::lock_guard lock(mutex_);
        return reloads_;
    }
    void setToken(const std::string& token) {
        std::lock_guard lock(mutex_);
        token_ = token;
    }

  private:
    mutable std::mutex mutex_;
    std::string pid_;
    std::string token_;
    int reloads_ = 0;
    std::vector<std::function<void(std::optional<std::string>)>> pending_;
};

class TestRoom : public mg::IGameRoom {
  public:
    explicit TestRoom(Journal& journal) : journal_(journal) {}
    void OnRoomStart(mg::sdk::GameRoomContext&, const mg::common::SGameStartMg& m) override {
        journal_.add("OnRoomStart " + m.roomId);
    }
    void OnRoomEnd(const mg::common::SGameEndMg& m) override { journal_.add("OnRoomEnd " + m.roomId); }
    void OnPlayerJoin(const mg::common::PlayerDisplayInfo& p, const std::vector<mg::common::PlayerDisplayInfo>&) override {
        journal_.add("OnPlayerJoin " + p.pid);
    }
    void OnPlayerLeave(const mg::common::PlayerDisplayInfo& p, const mg::common::SRoomLeaveMg* m) override {
        journal_.add("OnPlayerLeave " + p.pid + (m ? " with record" : ""));
    }
    void OnRoomMessage(const mg::common::ServerRoomMessage& m) override { journal_.add("OnRoomMessage " + m.type); }
    void OnReconnectStateReset(const mg::common::SReconnectMg& m) override {
        journal_.add(std::string("OnReconnectStateReset expired=") + (m.roomExpired ? "true" : "false"));
    }

  private:
    Journal& journal_;
};

class TestHandler : public mg::IGameHandler {
  public:
    TestHandler(Journal& journal, std::function<std::string()> wsUrl) : journal_(journal), wsUrl_(std::move(wsUrl)) {}
    void OnConnect(const mg::common::SAuthSuccess& m) override { journal_.add("OnConnect " + m.server_id); }
    void OnReConnect(const mg::common::SAuthSuccess& m) override { journal_.add("OnReConnect " + m.server_id); }
    void OnBetReject(const mg::common::SBetReject& m) override {
        journal_.add("OnBetReject " + std::to_string(m.errorCode));
    }
    void OnRematchRequest(const mg::common::SRematchRequestMg& m) override { journal_.add("OnRematchRequest " + m.pid); }
    void OnRematchReject(const mg::common::SRejectRematch& m) override { journal_.add("OnRematchReject " + m.pid); }
    void OnKickPlayer(const mg::common::SKickPlayerMg& m) override { journal_.add("OnKickPlayer " + m.pid); }
    void OnBetAccept(const mg::common::SBetAccept& m) override { journal_.add("OnBetAccept " + std::to_string(m.betAmt)); }
    mg::MiniGameConfig GetMiniGameConfig() override { return {"", wsUrl_(), std::nullopt}; }
    std::shared_ptr<mg::IGameRoom> CreateGameRoom() override { return std::make_shared<TestRoom>(journal_); }
    void OnUnExpectedSocketDisconnect() override { journal_.add("OnUnExpectedSocketDisconnect"); }
    void OnSocketConnect() override { journal_.add("OnSocketConnect"); }
    void OnHeartBeatStatusUpdate(mg::sdk::HeartBeatStatus status) override {
        journal_.add("HeartBeat " + std::to_string(static_cast<int>(status)));
    }

  private:
    Journal& journal_;
    std::function<std::string()> wsUrl_;
};

class NoGameBridge : public TW::ITWSDKBridge {
  public:
    std::int32_t GetGamesPlayed() const override { return 0; }
    std::int32_t GetGamesWon() const override { return 0; }
};

// One client: its journal, bridge, handler and MiniGame.
struct Player {
    std::string pid;
    std::string token;
    Journal journal;
    std::shared_ptr<TestBridge> bridge;
    std::shared_ptr<TestHandler> handler;
    std::shared_ptr<mg::MiniGame> game;
};

class RealtimeTest : public ::testing::Test {
  protected:
    RealtimeTest() {
        platform::ResetAllSingletons();
        TWLogger::Reset();
        TWLogger::Init(0);
        TW::StatsController::Reset();
        TW::StatsController::GetSharedController("p", "d", "brinzel", 60, 60);
        // Received records reach the game through the SDK root's queue, drained once a frame. The
        // root's network watcher samples the engine: offline, so only the tests move the network.
        engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
        TW::TWSDK::ResetState();
        TW::TWSDK::Init(std::make_shared<NoGameBridge>());
        TWLogger::Init(0);  // the SDK's start-up took the packaged level; these tests read debug lines
        TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::NotReachable;
        mg::MiniGameManager::Reset();
        startServers(0);
    }
    ~RealtimeTest() override {
        players.clear();
        mg::MiniGameManager::Reset();
        stopServers();
        // What the SDK's start-up made goes before the statics it uses do at exit.
        TW::TWSDK::ResetState();
        platform::ResetAllSingletons();
        TW::StatsController::Reset();
        TWLogger::Reset();
    }

    void startServers(std::uint16_t port) {
        devserver::Options options;
        options.port = port;
        server = std::make_unique<devserver::DevServer>(options);
        // The player store outlives a restart: tokens live in the backend, not in the game server.
        gameServer = std::make_unique<devserver::GameServer>(*server, store);
        server->start();
        std::lock_guard lock(rootMutex);
        root = gameServer->rootUrl();
    }
    void stopServers() {
        gameServer.reset();
        if (server) server->stop();
        server.reset();
    }

    // Read by the watchdog's thread too, while a test may restart the servers.
    std::string wsRoot() const {
        std::lock_guard lock(rootMutex);
        return root;
    }

    // A logged-in player with a client of its own (not the manager's: a test may have several).
    Player& addPlayer(const std::string& duid, std::chrono::milliseconds pingTimeout = 3000ms) {
        auto [record, made] = store.loadOrCreate(duid, "", "0", nlohmann::json::object());
        auto p = std::make_unique<Player>();
        p->pid = record.pid;
        p->token = record.accessToken;
        p->bridge = std::make_shared<TestBridge>(record.pid, record.accessToken);
        p->handler = std::make_shared<TestHandler>(p->journal, [this] { return wsRoot(); });
        p->game = std::make_shared<mg::MiniGame>("brinzel", p->handler, p->bridge);
        p->game->webSocketSettings.connectTimeout = 2000ms;
        p->game->webSocketSettings.handshakeTimeout = 2000ms;
        p->game->webSocketSettings.pingTimeout = pingTimeout;
        players.push_back(std::move(p));
        return *players.back();
    }

    // Runs frames without moving the clock until pred holds; bounded in real time.
    bool pump(const std::function<bool()>& pred, std::chrono::milliseconds bound = kBound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            t.StepWith(0.0);
            if (pred()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    // Connects and waits for the authentication to reach the handler.
    void connect(Player& p, int hash = -1) {
        // Connections are named by their creation time: a millisecond apart keeps the names apart.
        t.AdvanceTime(0.001);
        p.game->ConnectIfNotConnected(hash);
        ASSERT_TRUE(pump([&] { return p.game->lastAuthSuccessMsg != nullptr; })) << p.pid;
    }

    // Both joined one default room and its game started.
    std::string joinAndStart(Player& a, Player& b) {
        a.game->StartGame(100, "2", {{"roomCardId", "card1"}}, "default", "");
        EXPECT_TRUE(pump([&] { return a.game->currentGameRoomContext != nullptr; }));
        b.game->StartGame(100, "2", {{"roomCardId", "card1"}}, "default", "");
        EXPECT_TRUE(pump([&] {
            return a.game->currentGameRoomContext && a.game->currentGameRoomContext->IsGameStarted() &&
                   b.game->currentGameRoomContext && b.game->currentGameRoomContext->IsGameStarted();
        }));
        return a.game->currentGameRoomContext ? a.game->currentGameRoomContext->roomId : "";
    }

    std::vector<TW::StatsRow> rows(const std::string& kingdomPrefix) const {
        std::vector<TW::StatsRow> out;
        for (const auto& row : TW::StatsController::GetInstance()->PendingRows())
            if (row.kingdom.rfind(kingdomPrefix, 0) == 0) out.push_back(row);
        return out;
    }

    // No log line and no statistics row holds any token the test saw.
    void expectNoTokenLeaked(const std::vector<std::string>& tokens) {
        std::vector<std::string> texts;
        for (const auto& line : t.log().lines()) texts.push_back(line.text);
        for (const auto& row : TW::StatsController::GetInstance()->PendingRows())
            texts.push_back(row.phylum + "|" + row.classs + "|" + row.family + "|" + row.genus);
        for (const auto& token : tokens) {
            if (token.empty()) continue;
            for (const auto& text : texts) EXPECT_EQ(text.find(token), std::string::npos) << "token in: " << text;
        }
    }

    engine::testing::TestEngine t;
    devserver::BackendPlayerStore store{nullptr, std::chrono::hours(24)};
    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<devserver::GameServer> gameServer;
    mutable std::mutex rootMutex;
    std::string root;
    std::vector<std::unique_ptr<Player>> players;
};

}  // namespace rttest
