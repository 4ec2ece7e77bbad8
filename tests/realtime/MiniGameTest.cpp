// The realtime client against the stand-in game server over loopback: authentication, joining,
// room routing, leaving, rematch, switching servers, the token hygiene of logs and rows, and the
// one main-thread queue its records share with the peer channel's messages.
#include "RealtimeTestSupport.h"
#include "realtime/WormHole.h"
#include "tests/platform/WsTestServers.h"
#include "tools/devserver/Rendezvous.h"

using namespace rttest;
using namespace mg::common;

// The tests drive one or more clients through connecting, joining, playing and leaving, and
// compare what each side saw. A call on the client sends a frame, the server's answer is queued
// for the main thread, and pump runs frames until the handler has written the expected entry to
// the player's journal. Effects on the server are read from its recorded frames and connections
// instead. Something that must not happen is usually checked after a later event has been seen, or
// after a short real wait. A second fixture below adds a peer channel and steps the queue by hand,
// so there pump must not be used between sending and counting.
class MiniGameTest : public RealtimeTest {};

TEST_F(MiniGameTest, AuthenticatesAndJoinsWithAScriptedSecondPlayer) {
    Player& a = addPlayer("device-a");
    Player& b = addPlayer("device-b");
    connect(a);
    connect(b);
    EXPECT_TRUE(a.journal.has("OnSocketConnect"));
    EXPECT_TRUE(a.journal.has("OnConnect brinzel-1"));
    // The URL carries every value, percent-encoded; the stand-in decoded them.
    auto connection = gameServer->connections().at(0);
    EXPECT_EQ(connection.path, "/gs");
    EXPECT_EQ(connection.params.at("pid"), a.pid);
    // The session id holds a space and an ampersand on purpose. Left unencoded, the ampersand
    // would end the parameter early and the server would read only the part before it.
    EXPECT_EQ(connection.params.at("sesssionid"), "s 1&x");
    EXPECT_EQ(connection.params.at("installos"), "gplay");
    EXPECT_NE(connection.query.find("sesssionid=s%201%26x"), std::string::npos) << connection.query;

    const std::string room = joinAndStart(a, b);
    ASSERT_FALSE(room.empty());
    EXPECT_EQ(b.game->currentGameRoomContext->roomId, room);
    // a saw itself, then b; b saw both in the array's order on its own acknowledgement.
    auto joins = [](const Player& p) {
        std::vector<std::string> out;
        for (const auto& e : p.journal.entries())
            if (e.rfind("OnPlayerJoin", 0) == 0) out.push_back(e);
        return out;
    };
    EXPECT_EQ(joins(a), (std::vector<std::string>{"OnPlayerJoin " + a.pid, "OnPlayerJoin " + b.pid}));
    EXPECT_EQ(joins(b), (std::vector<std::string>{"OnPlayerJoin " + a.pid, "OnPlayerJoin " + b.pid}));
    EXPECT_EQ(a.journal.count("OnRoomStart " + room), 1u);
    EXPECT_TRUE(pump([&] { return a.journal.has("OnRoomMessage SGameStateMessage"); }));
    EXPECT_TRUE(a.journal.has("OnBetAccept 100"));
    EXPECT_EQ(a.game->getRoomIdIfAvailable(), room);
    EXPECT_EQ(a.game->currentGameRoomContext->currentPlayerAvlTalkKeys.at("token"), "av-" + a.pid);
    EXPECT_EQ(a.game->currentGameRoomContext->currentRoomAvTalkChannel, room);

    // Inputs are relayed to the other player only.
    CIssueInput input;
    input.roomId = room;
    input.turnCntr = 1;
    input.attribute = {{4096, 0}, STRICKER_INPUT_TYPE::MOVE};
    a.game->SendMessage(input);
    EXPECT_TRUE(pump([&] { return b.journal.has("OnRoomMessage SIssueInput"); }));
    // Looked at only after b has received the relayed input, so the server has already dealt with
    // it by now.
    EXPECT_FALSE(a.journal.has("OnRoomMessage SIssueInput"));
    // The sent record named this game and player, though the caller left them out.
    ASSERT_TRUE(gameServer->waitForFrame(devserver::GameServer::Is(Dir::In, "CIssueInput", a.pid), kBound));
    // The server's records of both directions are searched, but the type CIssueInput is what a
    // client sends; the relayed form that b received is named SIssueInput.
    for (const auto& f : gameServer->frames())
        if (f.json.is_object() && f.json.value("type", "") == "CIssueInput") {
            EXPECT_EQ(f.json.at("srcPid"), a.pid);
            EXPECT_EQ(f.json.at("gameId"), "brinzel");
        }
    expectNoTokenLeaked({a.token, b.token, a.game->mgSocket->reAuthToken().value_or("")});
}

TEST_F(MiniGameTest, RecordsOfAnotherRoomAreIgnoredEvenAGameEnd) {
    Player& a = addPlayer("device-a");
    Player& b = addPlayer("device-b");
    connect(a);
    connect(b);
    const std::string room = joinAndStart(a, b);
    gameServer->sendRaw(a.pid, {{"type", "SGameEndMg"}, {"roomId", "room-elsewhere"}, {"result", {{"playerPositions", nlohmann::json::array()}}}});
    // A marker: frames on one connection are handled in order, so once this unhandled type shows
    // up in the log, the foreign game end before it has been dealt with and the checks for its
    // absence mean something.
    gameServer->sendRaw(a.pid, {{"type", "SPongMg"}});
    ASSERT_TRUE(pump([&] { return t.log().Contains("UnHandled : mg.common.SPongMg"); }));
    EXPECT_TRUE(t.log().Contains("Ignoring message Got a message for room-elsewhere; but currentRoom : " + room +
                                 ", message: mg.common.SGameEndMg"));
    EXPECT_FALSE(a.journal.has("OnRoomEnd room-elsewhere"));
    EXPECT_FALSE(a.game->currentGameRoomContext->IsFinished());

    // A frame the decoder refuses is logged and dropped.
    gameServer->sendRaw(a.pid, {{"type", "SBetAccept"}, {"betAmt", "lots"}});
    ASSERT_TRUE(pump([&] { return t.log().Contains("Will not be processing message, deserialize failed"); }));
    EXPECT_TRUE(t.log().Contains("ERROR !!! Error occurred while deserializing a message"));

    gameServer->endGame(room, b.pid);
    ASSERT_TRUE(pump([&] { return a.journal.has("OnRoomEnd " + room); }));
    EXPECT_TRUE(a.game->currentGameRoomContext->IsFinished());
    EXPECT_FALSE(a.game->currentGameRoomContext->IsGameRunning());
}

TEST_F(MiniGameTest, LeavingAnUnfinishedRoomTellsTheGameFirstThenTheServer) {
    Player& a = addPlayer("device-a");
    Player& b = addPlayer("device-b");
    connect(a);
    connect(b);
    const std::string room = joinAndStart(a, b);
    a.journal.clear();
    a.game->LeaveCurrentGame("test");
    // Read without pumping: the handler is told and the room is cleared inside the call itself,
    // before the server can have answered.
    EXPECT_EQ(a.journal.entries().front(), "OnPlayerLeave " + a.pid);
    EXPECT_EQ(a.game->currentGameRoomContext, nullptr);
    EXPECT_EQ(a.game->getRoomIdIfAvailable(), "RoomNA");
    // Waits for the later of the two frames, so that both are in the record when their order is
    // compared.
    ASSERT_TRUE(gameServer->waitForFrame(devserver::GameServer::Is(Dir::In, "CRejectRematch", a.pid), kBound));
    std::vector<std::string> sent;
    for (const auto& f : gameServer->frames())
        if (f.direction == Dir::In && f.pid == a.pid) sent.push_back(f.json.value("type", ""));
    // Guards the end() - 2 below, which needs at least two elements; the third stands for what a
    // sent earlier, such as its join.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(sent.end() - 2, sent.end()),
              (std::vector<std::string>{"CLeaveRoomMg", "CRejectRematch"}));
    // The other player hears of it as a leave of a known player.
    EXPECT_TRUE(pump([&] { return b.journal.has("OnPlayerLeave " + a.pid); }));

    // On a finished room nothing is sent.
    auto rowsBefore = gameServer->frames().size();
    b.journal.clear();
    // No endGame is called here: a's leaving is what finishes the room for b. The wait matters,
    // because leaving while the room still ran would send frames, as it did for a.
    ASSERT_TRUE(pump([&] { return b.game->currentGameRoomContext && b.game->currentGameRoomContext->IsFinished(); }));
    b.game->LeaveCurrentGame("after end");
    // Real time for an unwanted frame to reach the server. The loop then looks only at frames
    // recorded since the count was taken and fails on any that came from b.
    std::this_thread::sleep_for(100ms);
    auto frames = gameServer->frames();
    for (std::size_t i = rowsBefore; i < frames.size(); ++i)
        if (frames[i].direction == Dir::In) EXPECT_NE(frames[i].pid, b.pid) << frames[i].text;
    EXPECT_FALSE(b.journal.has("OnPlayerLeave " + b.pid));
}

TEST_F(MiniGameTest, RematchJoinUsesTheFinishedRoomsIdAndFormsTheNextRoom) {
    Player& a = addPlayer("device-a");
    Player& b = addPlayer("device-b");
    connect(a);
    connect(b);
    const std::string room = joinAndStart(a, b);
    gameServer->endGame(room, a.pid);
    ASSERT_TRUE(pump([&] { return a.journal.has("OnRoomEnd " + room) && b.journal.has("OnRoomEnd " + room); }));

    a.game->RemetchCurrentroom(100, "2", {{"roomCardId", "card1"}});
    // The first join of a is also a CJoinRoomMg, so the type alone would match too early. The room
    // code tells the two apart: only the rematch names the finished room.
    auto isRematchJoin = [&](const devserver::GameFrame& f) {
        return devserver::GameServer::Is(Dir::In, "CJoinRoomMg", a.pid)(f) && f.json.value("roomCode", "") == room;
    };
    ASSERT_TRUE(gameServer->waitForFrame(isRematchJoin, kBound));
    nlohmann::json join;
    for (const auto& f : gameServer->frames())
        if (isRematchJoin(f)) join = f.json;
    EXPECT_EQ(join.at("rematchRoomId"), room);
    EXPECT_EQ(join.at("roomJoinSpec"), "");
    ASSERT_TRUE(pump([&] { return b.journal.has("OnRematchRequest " + a.pid); }));

    b.game->RemetchCurrentroom(100, "2", {{"roomCardId", "card1"}});
    // The id must differ from the finished room's, because the old context stays in place after
    // the end and had been started too.
    ASSERT_TRUE(pump([&] {
        return a.game->currentGameRoomContext && a.game->currentGameRoomContext->roomId != room &&
               a.game->currentGameRoomContext->IsGameStarted();
    }));
}

TEST_F(MiniGameTest, RematchAfterARejectionIsRefused) {
    Player& a = addPlayer("device-a");
    Player& b = addPlayer("device-b");
    connect(a);
    connect(b);
    const std::string room = joinAndStart(a, b);
    gameServer->endGame(room, a.pid);
    ASSERT_TRUE(pump([&] { return a.journal.has("OnRoomEnd " + room) && b.journal.has("OnRoomEnd " + room); }));
    // From here a waits for an answer with its bet placed, which is what the rejection by b has to
    // undo.
    a.game->RemetchCurrentroom(100, "2", {});
    ASSERT_TRUE(pump([&] { return b.journal.has("OnRematchRequest " + a.pid); }));
    b.game->RejectRematchForCurrentRoom();
    // The one waiting gets its bet back; a later rematch join is refused outright.
    ASSERT_TRUE(pump([&] { return a.journal.has("OnBetReject -3") && a.journal.has("OnRematchReject " + b.pid); }));
    // The finished room's id is passed as the room code, so this is the same rematch join by
    // another route. Three codes are told apart in this test: -3 for the waiting player, -2 for
    // joining a rejected room, and -1 for too few coins.
    b.game->StartGame(100, "2", {}, room, "");
    EXPECT_TRUE(pump([&] { return b.journal.has("OnBetReject -2"); }));
    // A bet above the player's coins.
    b.game->StartGame(100000000, "2", {}, "default", "");
    EXPECT_TRUE(pump([&] { return b.journal.has("OnBetReject -1"); }));
}

TEST_F(MiniGameTest, ConnectingTwiceRedeliversTheAuthentication) {
    Player& a = addPlayer("device-a");
    connect(a);
    a.journal.clear();
    a.game->ConnectIfNotConnected(-1);
    // The whole journal is compared, without pumping: the kept authentication is delivered again
    // inside the call, and there is no second OnSocketConnect because no new socket was opened.
    EXPECT_EQ(a.journal.entries(), (std::vector<std::string>{"OnConnect brinzel-1"}));
    EXPECT_TRUE(t.log().Contains("Already started. Running ? : True"));
    EXPECT_EQ(gameServer->connections().size(), 1u);
}

TEST_F(MiniGameTest, AnotherServerHashReplacesTheConnectionAndLeavesTheRoom) {
    Player& a = addPlayer("device-a");
    Player& b = addPlayer("device-b");
    connect(a, 5);
    // The number given to connect becomes part of the path, as brinzel-5. Without one the path is
    // plain /gs, as in the first test.
    EXPECT_EQ(gameServer->connections().at(0).path, "/gs/brinzel-5");
    EXPECT_TRUE(a.journal.has("OnConnect brinzel-5"));
    connect(b, 5);
    joinAndStart(a, b);
    auto oldSocket = a.game->mgSocket;
    // Cleared so that the wait below can end only on the new connection's reply; the old reply
    // would satisfy it at once.
    a.game->lastAuthSuccessMsg.reset();
    a.game->ConnectIfNotConnected(3);
    ASSERT_TRUE(pump([&] { return a.game->lastAuthSuccessMsg != nullptr; }));
    EXPECT_NE(a.game->mgSocket, oldSocket);
    EXPECT_TRUE(a.journal.has("OnPlayerLeave " + a.pid));
    EXPECT_EQ(a.game->currentGameRoomContext, nullptr);
    auto connections = gameServer->connections();
    EXPECT_EQ(connections.back().path, "/gs/brinzel-3");
    EXPECT_TRUE(t.log().Contains("Disconnecting previous, Previous Socket 5 is different from requested server id 3"));
    // The leave still reaches the server although the connection that carried the room is being
    // replaced, and so b hears of it.
    ASSERT_TRUE(gameServer->waitForFrame(devserver::GameServer::Is(Dir::In, "CLeaveRoomMg", a.pid), kBound));
    EXPECT_TRUE(pump([&] { return b.journal.has("OnPlayerLeave " + a.pid); }));
}

TEST_F(MiniGameTest, ManagerKeepsOneClientPerGameId) {
    EXPECT_EQ(mg::MiniGameManager::GetMiniGame("brinzel"), nullptr);
    // Has to run before InitManager: creating a client without a bridge to take the player's id
    // and token from is a logic error, even before the missing handler matters.
    EXPECT_THROW(mg::MiniGameManager::CreateNewMiniGame("brinzel", nullptr), std::logic_error);
    auto bridge = std::make_shared<TestBridge>("p1", "t1");
    mg::MiniGameManager::InitManager(bridge);
    Journal journal;
    auto handler = std::make_shared<TestHandler>(journal, [] { return std::string("ws://127.0.0.1:1/gs"); });
    auto first = mg::MiniGameManager::CreateNewMiniGame("brinzel", handler);
    EXPECT_EQ(mg::MiniGameManager::GetMiniGame("brinzel"), first);
    EXPECT_EQ(first->GetPid(), "p1");
    auto second = mg::MiniGameManager::CreateNewMiniGame("brinzel", handler);
    // A second client under the same game id takes the first one's place in the lookup; the
    // caller's own pointer to the first is not affected.
    EXPECT_EQ(mg::MiniGameManager::GetMiniGame("brinzel"), second);
    EXPECT_EQ(mg::MiniGameManager::GetMiniGame("other"), nullptr);
    // Without a connection a send is dropped and a rematch has no room.
    second->SendMessage(CLeaveRoomMg());
    second->RemetchCurrentroom(1, "2", {});
    EXPECT_TRUE(t.log().Contains("twl-game-client - !!! -> n o current room for rematch"));
}

TEST_F(MiniGameTest, WorksOverWssWithTheTestCa) {
    wstest::TlsProxy proxy(server->port());
    {
        // The address is changed under its mutex and before any player connects. The inner scope
        // releases the lock again, so that code reading the address during connect is not blocked.
        std::lock_guard lock(rootMutex);
        root = "wss://127.0.0.1:" + std::to_string(proxy.port()) + "/gs";
    }
    Player& a = addPlayer("device-a");
    Player& b = addPlayer("device-b");
    // Has to be set before connecting. The test CA is in no system store, so without it the
    // certificate would be refused.
    for (Player* p : {&a, &b}) p->game->webSocketSettings.extraCaPem = wstest::certFile("ca.pem");
    connect(a);
    connect(b);
    const std::string room = joinAndStart(a, b);
    EXPECT_FALSE(room.empty());
    EXPECT_TRUE(a.journal.has("OnPlayerJoin " + b.pid));
    // Counts failed handshakes too, so a connection that came up only at a second try would not
    // pass unnoticed.
    EXPECT_EQ(proxy.handshakesFailed.load(), 0);
}

TEST_F(MiniGameTest, FourPlayerRoomsStartFullAndAKickReachesTheHandler) {
    std::vector<Player*> four;
    for (const char* duid : {"d1", "d2", "d3", "d4"}) four.push_back(&addPlayer(duid));
    for (Player* p : four) connect(*p);
    for (std::size_t i = 0; i < four.size(); ++i) {
        four[i]->game->StartGame(10, "4", {{"roomCardId", "c4"}}, "default", "");
        ASSERT_TRUE(pump([&] { return four[i]->game->currentGameRoomContext != nullptr; }));
        if (i < 3) {
            std::this_thread::sleep_for(20ms);
            // The condition is false on purpose: this just runs frames for 20 ms, so that a start
            // sent too early would be processed and seen by the next check. The result of pump is
            // ignored.
            pump([] { return false; }, 20ms);
            EXPECT_FALSE(four[0]->game->currentGameRoomContext->IsGameStarted()) << i;
        }
    }
    // The start reaches each client on its own connection, so one player having started says
    // nothing about the other three.
    ASSERT_TRUE(pump([&] {
        return std::all_of(four.begin(), four.end(),
                           [](Player* p) { return p->game->currentGameRoomContext->IsGameStarted(); });
    }));
    EXPECT_EQ(four[0]->game->currentGameRoomContext->currentPlayers.size(), 4u);
    EXPECT_EQ(four[0]->journal.count("OnPlayerJoin " + four[3]->pid), 1u);
    gameServer->kick(four[1]->pid);
    EXPECT_TRUE(pump([&] { return four[1]->journal.has("OnKickPlayer " + four[1]->pid); }));
}

TEST_F(MiniGameTest, APlayerListedTwiceKeepsTheLaterEntry) {
    Player& a = addPlayer("device-a");
    connect(a);
    auto info = [](const std::string& pid, const std::string& name) {
        return nlohmann::json{{"pid", pid}, {"name", name}, {"mgChips", 1}, {"gameData", nlohmann::json::object()}};
    };
    // Sent raw, without any join having been asked for: an acknowledgement marked isSelf is enough
    // to make the client open the room.
    gameServer->sendRaw(a.pid, {{"type", "SJoinRoomAckMg"},
                                {"roomId", "r9"},
                                {"pid", a.pid},
                                {"isSelf", true},
                                {"playerDisplayInfo", {info(a.pid, "Me"), info("p2", "Old"), info("p2", "New")}}});
    ASSERT_TRUE(pump([&] { return a.game->currentGameRoomContext != nullptr; }));
    ASSERT_TRUE(pump([&] { return a.journal.has("OnPlayerJoin p2"); }));
    // The two entries for p2 are merged before the handler hears of them, so there is one join and
    // the name kept is New.
    EXPECT_EQ(a.journal.count("OnPlayerJoin p2"), 1u);
    EXPECT_EQ(a.game->currentGameRoomContext->currentPlayers.at("p2").name, "New");
    EXPECT_TRUE(t.log().Contains("names p2 twice; keeping the later entry"));
    // Another player's acknowledgement before one's own makes no room.
    Player& b = addPlayer("device-b");
    connect(b);
    gameServer->sendRaw(b.pid, {{"type", "SJoinRoomAckMg"}, {"roomId", "r9"}, {"pid", a.pid}, {"isSelf", false}});
    // With no room to add the player to, the client leaves its state alone and reports a row
    // carrying the room id from the message.
    ASSERT_TRUE(pump([&] { return !rows("MiniGame.UnEx.RoomMissing.1").empty(); }));
    EXPECT_EQ(b.game->currentGameRoomContext, nullptr);
    EXPECT_EQ(rows("MiniGame.UnEx.RoomMissing.1").at(0).phylum, "r9");
}

// Game-server records and peer messages on their way to the game: the SDK root's one queue.
class MainThreadQueueTest : public RealtimeTest {
  protected:
    MainThreadQueueTest() {
        // Through the relay only, so each peer message arrives exactly once.
        rendezvous.setDeadAddressesOnly(true);
        rendezvous.start();
    }
    ~MainThreadQueueTest() override {
        // Either pointer is empty when pairing was not reached. Both pipes are shut down before
        // the rendezvous they talk to is stopped.
        for (const auto& side : {mine, theirs})
            if (side) side->udpPipe()->ShutdownAndDiscard();
        rendezvous.stop();
    }

    // The player's client connected, and a peer channel between the player and "peer" on "room-1".
    void ConnectAndPair(Player& a) {
        connect(a);
        const auto config = [&](const std::string& pid) {
            return TW::WormHoleConfig{"127.0.0.1", rendezvous.port(), "brinzel", pid};
        };
        mine = std::make_shared<TW::OperationalWormHole>(config(a.pid));
        theirs = std::make_shared<TW::OperationalWormHole>(config("peer"));
        mine->udpPipe()->Start();
        theirs->udpPipe()->Start();
        // The journal entry carries msgType, where Send puts the record's number, so peer messages
        // can be compared with the server's by one list. The player is captured by reference and
        // must outlive the channel.
        mine->TuneInChannel("room-1", {"peer"}, [&a](const auto& message, const auto&) {
            auto* typing = dynamic_cast<mg::common::TextChatTypeIndicationMsg*>(message.get());
            a.journal.add("peer " + (typing ? typing->msgType : message->ty));
        });
        theirs->TuneInChannel("room-1", {a.pid}, [](const auto&, const auto&) {});
        // Both directions are needed: the test sends from theirs, and a message sent before
        // pairing is complete might not arrive exactly once.
        ASSERT_TRUE(pump([&] { return mine->GetPaired("peer") && theirs->GetPaired(a.pid); }));
        // Runs one frame without moving the clock, to clear what pairing left behind. Send counts
        // from the current queue length, so the tests start from an empty queue.
        t.StepWith(0.0);
        ASSERT_EQ(TW::TWSDK::PendingMainThreadActions(), 0u);
    }

    // Sends record n from the game server (n % 3 != 0) or the peer (n % 3 == 0) and waits, without
    // running a frame, until it is queued: the queue's order is then the order of sending.
    std::string Send(Player& a, int n) {
        // Read before sending, for the same reason as the sleep count in the watchdog tests: the
        // record may be queued at any moment after it leaves.
        const auto queued = TW::TWSDK::PendingMainThreadActions() + 1;
        std::string expected;
        // For n from 0 to 3 this gives peer 0, OnBetReject 1, OnBetReject 2, peer 3. The number
        // travels as msgType or as errorCode, so each entry can be traced back to its record.
        if (n % 3 == 0) {
            mg::common::TextChatTypeIndicationMsg typing;
            typing.ch = "room-1";
            typing.msgType = std::to_string(n);
            typing.senderPid = "peer";
            theirs->Send(typing, a.pid);
            expected = "peer " + std::to_string(n);
        } else {
            gameServer->sendRaw(
                a.pid,
                {{"type", "SBetReject"}, {"pid", a.pid}, {"betAmt", 1}, {"errorCode", n}, {"errMsg", "refused"}});
            expected = "OnBetReject " + std::to_string(n);
        }
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        // Polls on the real clock instead of using pump, which would run frames and empty the
        // queue being counted.
        while (TW::TWSDK::PendingMainThreadActions() < queued && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        // Equality, not at least: a record delivered twice or a stray message would also shift the
        // order and should show here. The text is returned even after a failure, so the caller's
        // list stays complete.
        EXPECT_EQ(TW::TWSDK::PendingMainThreadActions(), queued) << "record " << n;
        return expected;
    }

    // What reached the game of the records sent, in order.
    static std::vector<std::string> Arrived(const Player& a) {
        std::vector<std::string> arrived;
        for (const auto& entry : a.journal.entries())
            if (entry.rfind("peer ", 0) == 0 || entry.rfind("OnBetReject ", 0) == 0) arrived.push_back(entry);
        return arrived;
    }

    // Declared before the two channels, so it is destroyed after them.
    devserver::Rendezvous rendezvous;
    std::shared_ptr<TW::OperationalWormHole> mine, theirs;
};

TEST_F(MainThreadQueueTest, RecordsOfBothSourcesQueuedInOneFrameReachTheGameInTheirArrivalOrder) {
    Player& a = addPlayer("device-a");
    ASSERT_NO_FATAL_FAILURE(ConnectAndPair(a));
    std::vector<std::string> expected;
    for (int n = 0; n < 7; ++n) expected.push_back(Send(a, n));
    // Nothing may reach the handler from the network threads directly; all seven records wait for
    // the single frame run next.
    EXPECT_TRUE(Arrived(a).empty());
    t.StepWith(0.0);
    EXPECT_EQ(Arrived(a), expected);
}

TEST_F(MainThreadQueueTest, MoreThanAFramesCapAreSpreadOverFramesInOrderAndNoneIsLost) {
    Player& a = addPlayer("device-a");
    ASSERT_NO_FATAL_FAILURE(ConnectAndPair(a));
    // Thirty more than one frame takes, so the first step delivers exactly the cap and leaves 30
    // for the second.
    constexpr int kSent = TW::TWSDK::kActionsPerFrame + 30;
    std::vector<std::string> expected;
    for (int n = 0; n < kSent; ++n) expected.push_back(Send(a, n));
    t.StepWith(0.0);
    EXPECT_EQ(Arrived(a), std::vector<std::string>(expected.begin(), expected.begin() + TW::TWSDK::kActionsPerFrame));
    EXPECT_EQ(TW::TWSDK::PendingMainThreadActions(), 30u);
    EXPECT_TRUE(t.log().Contains("the main-thread queue overflowed"));
    t.StepWith(0.0);
    // The full list is compared again, which shows both that nothing was lost and that the
    // remainder followed in order rather than being overtaken.
    EXPECT_EQ(Arrived(a), expected);
}

TEST_F(MiniGameTest, ARecordQueuedForAConnectionThatWasReplacedMeanwhileIsDropped) {
    Player& a = addPlayer("device-a");
    connect(a);
    const auto queued = TW::TWSDK::PendingMainThreadActions() + 1;
    gameServer->sendRaw(
        a.pid, {{"type", "SBetReject"}, {"pid", a.pid}, {"betAmt", 1}, {"errorCode", 7}, {"errMsg", "refused"}});
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    // Waits without running a frame. The record must still be in the queue when the connection is
    // replaced, otherwise it would be delivered normally and the test would show nothing.
    while (TW::TWSDK::PendingMainThreadActions() < queued && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(TW::TWSDK::PendingMainThreadActions(), queued);
    // Another server: the old connection goes before the queue runs.
    a.game->lastAuthSuccessMsg.reset();
    a.game->ConnectIfNotConnected(3);
    // The new connection's reply is queued behind the old record, so when it has been handled the
    // record has had its turn as well, and its absence from the journal means it was dropped.
    ASSERT_TRUE(pump([&] { return a.game->lastAuthSuccessMsg != nullptr; }));
    EXPECT_FALSE(a.journal.has("OnBetReject 7"));
}
