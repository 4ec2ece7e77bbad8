// The watchdog on the manual clock with real sockets: when it pings, what it reports and counts
// when the connection is lost, how it reconnects (delayed, against a stopped and restarted server,
// after a refused authentication), and the send statistics.
#include "RealtimeTestSupport.h"
#include "realtime/SendStats.h"

using namespace rttest;
using mg::sdk::ConnectionGaurd;

// Each test connects a client, waits for its watchdog to fall asleep, then breaks or silences the
// connection and moves the manual clock one check interval at a time. Two kinds of time run side
// by side: the watchdog sleeps on the manual clock, while frames cross real sockets, so tests wait
// with pump or WaitForSleeps before asserting. Results are read from the player's journal, the
// engine log, the stats rows and the server's list of connections. waitForGuard has to come before
// the first check, which refuses to run until a sleep has begun. The last test needs no socket and
// feeds SendStats directly.
class ConnectionGaurdTest : public RealtimeTest {
  protected:
    // One check: moves the manual clock by the check interval and waits until the check is done
    // (the watchdog has begun its next sleep).
    void check(Player& p, int times = 1) {
        for (int i = 0; i < times; ++i) {
            ConnectionGaurd& g = p.game->mgSocket->connectionGaurd();
            // The count is read before the clock moves. Read afterwards, it could already include
            // the new sleep, and the wait below would then ask for one sleep too many.
            const auto begun = g.SleepsBegun();
            ASSERT_GE(begun, 1u);
            t.AdvanceTime(ConnectionGaurd::DEFAULT_CHK_INTERVAL / 1000.0);
            ASSERT_TRUE(g.WaitForSleeps(begun + 1, kBound));
        }
    }
    void waitForGuard(Player& p) { ASSERT_TRUE(p.game->mgSocket->connectionGaurd().WaitForSleeps(1, kBound)); }
    std::size_t pings() const {
        std::size_t n = 0;
        for (const auto& line : const_cast<ConnectionGaurdTest*>(this)->t.log().lines())
            if (line.text.find("Before Ping: ") != std::string::npos) ++n;
        return n;
    }
    // Stays true once the entry is in the journal, so it tells a first reconnect only. A test that
    // expects a second one has to clear the journal in between.
    bool reconnected(Player& p) { return p.journal.has("OnReConnect brinzel-1"); }
};

TEST_F(ConnectionGaurdTest, PingsASilentConnectionAfterEightSecondsAndAFramePostponesIt) {
    Player& a = addPlayer("device-a");
    connect(a);
    waitForGuard(a);
    check(a, 3);  // 6 s of silence
    EXPECT_EQ(pings(), 0u);
    check(a);  // 8 s
    EXPECT_EQ(pings(), 1u);
    EXPECT_TRUE(t.log().Contains("After Ping: "));
    check(a, 2);  // 4 s after the answered ping
    gameServer->sendRaw(a.pid, {{"type", "SPongMg"}});
    // The frame must have been handled before the clock moves on, so that the silence is counted
    // from this moment and not from a later check.
    ASSERT_TRUE(pump([&] { return t.log().Contains("UnHandled : mg.common.SPongMg"); }));
    // These checks end 10 s after the answered ping. Had the frame not restarted the count, the
    // second of them, at 8 s, would have pinged.
    check(a, 3);  // 6 s after the frame
    EXPECT_EQ(pings(), 1u);
    check(a);
    EXPECT_EQ(pings(), 2u);
    EXPECT_TRUE(rows("MGSocket.OnGaurdIssue").empty());
}

TEST_F(ConnectionGaurdTest, TheNetworkComingUpTriggersAPing) {
    Player& a = addPlayer("device-a");
    connect(a);
    waitForGuard(a);
    TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    check(a);
    // Only 2 s have passed, far short of the eight seconds of silence, so the change of network
    // state alone explains this ping.
    EXPECT_EQ(pings(), 1u);
    check(a);  // unchanged
    EXPECT_EQ(pings(), 1u);
    TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::NotReachable;
    check(a);
    EXPECT_EQ(pings(), 1u);
    TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::ReachableViaCarrierDataNetwork;
    // This check falls 6 s after the first ping, so silence does not explain the second one
    // either. Going from one reachable kind to another is not covered here: the state passes
    // through NotReachable first.
    check(a);
    EXPECT_EQ(pings(), 2u);
}

TEST_F(ConnectionGaurdTest, ADroppedSocketIsReportedAndReconnectedIntoTheKeptSeat) {
    Player& a = addPlayer("device-a");
    Player& b = addPlayer("device-b");
    connect(a);
    connect(b);
    const std::string room = joinAndStart(a, b);
    // Taken before the drop, because the reconnect URL must carry the token of the old session,
    // and the client may hold another one by the end of the test.
    const std::string authtoken = a.game->mgSocket->reAuthToken().value();
    waitForGuard(a);
    a.journal.clear();
    gameServer->dropSocket(a.pid);
    ASSERT_TRUE(pump([&] { return a.journal.has("OnUnExpectedSocketDisconnect"); }));
    check(a);
    EXPECT_TRUE(a.journal.has("HeartBeat 1"));
    auto issues = rows("MGSocket.OnGaurdIssue");
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].count, -1);
    EXPECT_EQ(issues[0].phylum, a.game->mgSocket->socketId());
    // The row repeats the two values of the log line checked below: classs holds the isAlive text
    // and genus the isConnected text. UnChecked goes with a socket already known to be closed; the
    // unanswered ping further down gives Checked.
    EXPECT_EQ(issues[0].classs, "True[UnChecked]");
    EXPECT_EQ(issues[0].family, room);
    EXPECT_EQ(issues[0].genus, "False");
    EXPECT_TRUE(t.log().Contains("isAlive:[True[UnChecked]] :: isConnected :[False]"));

    // The same client, pointed at a URL with the server's id and the re-authentication token.
    auto last = gameServer->connections().back();
    EXPECT_EQ(last.path, "/gs/brinzel-1");
    EXPECT_EQ(last.params.at("authtoken"), authtoken);
    ASSERT_TRUE(pump([&] { return reconnected(a) && a.journal.has("OnReconnectStateReset expired=false"); }));
    auto ask = [&](const devserver::GameFrame& f) {
        return devserver::GameServer::Is(Dir::In, "CGetReconnectMg", a.pid)(f);
    };
    ASSERT_TRUE(gameServer->waitForFrame(ask, kBound));
    for (const auto& f : gameServer->frames())
        if (ask(f)) {
            EXPECT_EQ(f.json.at("roomStarted"), true);
            EXPECT_EQ(f.json.at("roomId"), room);
        }
    auto tries = rows("MGSocket.OnGaurdTryConnect");
    ASSERT_EQ(tries.size(), 1u);
    EXPECT_EQ(tries[0].classs, "True");
    EXPECT_TRUE(t.log().Contains("Reconn attempt : "));
    expectNoTokenLeaked({a.token, b.token, authtoken, a.game->mgSocket->reAuthToken().value_or("")});
}

TEST_F(ConnectionGaurdTest, ASimulatedBadDisconnectWaitsItsDelayOnceBeforeReconnecting) {
    Player& a = addPlayer("device-a");
    connect(a);
    waitForGuard(a);
    a.game->SimulateBadDisconnect(10000);
    ASSERT_TRUE(pump([&] { return a.journal.has("OnUnExpectedSocketDisconnect"); }));
    ConnectionGaurd& g = a.game->mgSocket->connectionGaurd();
    // Read after the disconnect was seen and before the clock moves. From here, begun + 1 is the
    // sleep for the simulated delay and begun + 2 the ordinary sleep after the reconnect.
    const auto begun = g.SleepsBegun();
    t.AdvanceTime(2.0);
    ASSERT_TRUE(g.WaitForSleeps(begun + 1, kBound));  // the simulated delay
    EXPECT_EQ(rows("MGSocket.OnGaurdIssue").size(), 1u);
    EXPECT_EQ(gameServer->connections().size(), 1u);
    t.AdvanceTime(9.9);
    // Real time, not manual: with 9.9 of the 10 seconds gone, it gives a watchdog that woke too
    // early the chance to connect and be caught by the next line.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(gameServer->connections().size(), 1u);
    t.AdvanceTime(0.1);
    ASSERT_TRUE(g.WaitForSleeps(begun + 2, kBound));
    EXPECT_EQ(gameServer->connections().size(), 2u);
    ASSERT_TRUE(pump([&] { return reconnected(a); }));
    // The delay is used up by one reconnect, so a later loss would not wait for it again.
    EXPECT_EQ(g.delayedReconnectionSimulationTime.load(), 0);
}

TEST_F(ConnectionGaurdTest, UnansweredPingsMakeItReconnect) {
    Player& a = addPlayer("device-a", 300ms);
    connect(a);
    waitForGuard(a);
    // The connection stays open while nothing answers, which is why the log below shows
    // isConnected True beside isAlive False. The fourth check reaches 8 s and sends the ping.
    gameServer->stopReading(a.pid);
    check(a, 4);
    EXPECT_TRUE(t.log().Contains("isAlive:[False[Checked]] :: isConnected :[True]"));
    auto issues = rows("MGSocket.OnGaurdIssue");
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].classs, "False[Checked]");
    EXPECT_GE(issues[0].count, 0);
    ASSERT_TRUE(pump([&] { return reconnected(a); }));
    EXPECT_EQ(gameServer->connections().size(), 2u);
}

TEST_F(ConnectionGaurdTest, AStoppedServerCostsOneFailedAttemptPerCheckUntilItIsBack) {
    Player& a = addPlayer("device-a");
    Player& b = addPlayer("device-b");
    connect(a);
    connect(b);
    joinAndStart(a, b);
    waitForGuard(a);
    // The restarted server must listen on the same port, since the client goes on trying the
    // address it already has.
    const std::uint16_t port = server->port();
    stopServers();
    // Without this wait the first check could still find the socket open and make no attempt,
    // leaving one row instead of two.
    ASSERT_TRUE(pump([&] { return !a.game->mgSocket->IsOpen(); }));
    check(a);
    check(a);
    // b's watchdog wakes on the same clock: only a's rows count here.
    std::vector<TW::StatsRow> tries;
    for (const auto& row : rows("MGSocket.OnGaurdTryConnect"))
        if (row.phylum == a.game->mgSocket->socketId()) tries.push_back(row);
    ASSERT_EQ(tries.size(), 2u);
    EXPECT_EQ(tries[0].classs, "False");
    EXPECT_EQ(tries[1].classs, "False");

    startServers(port);
    check(a);
    ASSERT_TRUE(pump([&] { return reconnected(a); }));
    // The restarted server knows neither the token nor the room: the room is expired.
    ASSERT_TRUE(pump([&] { return a.journal.has("OnReconnectStateReset expired=true"); }));
}

TEST_F(ConnectionGaurdTest, ARefusedAuthenticationReloadsTheTokenOnceAndReconnectsWithTheNewOne) {
    Player& a = addPlayer("device-a");
    connect(a);
    waitForGuard(a);
    store.expireToken(a.pid);
    gameServer->dropSocket(a.pid);
    ASSERT_TRUE(pump([&] { return a.journal.has("OnUnExpectedSocketDisconnect"); }));
    check(a);
    ASSERT_TRUE(pump([&] { return a.bridge->reloads() == 1; }));
    EXPECT_EQ(rows("MiniGame.SAuthFail").size(), 1u);
    ASSERT_TRUE(pump([&] { return !a.game->mgSocket->IsOpen(); }));
    // This second refusal arrives while the first reload is unanswered. It adds an SAuthFail row
    // but must not start another reload, so the count stays at 1.
    check(a);  // refused again while the re-login runs
    ASSERT_TRUE(pump([&] { return rows("MiniGame.SAuthFail").size() == 2u; }));
    EXPECT_EQ(a.bridge->reloads(), 1);
    EXPECT_TRUE(t.log().Contains("Access token reload already running"));

    auto [fresh, made] = store.loadOrCreate("device-a", "", "0", nlohmann::json::object());
    a.bridge->answerReload(fresh.accessToken);
    EXPECT_FALSE(a.game->IsReloadingAccessToken());
    // The refused socket has to be closed before the next check, or the watchdog would find
    // nothing to reconnect.
    ASSERT_TRUE(pump([&] { return !a.game->mgSocket->IsOpen(); }));
    check(a);
    ASSERT_TRUE(pump([&] { return reconnected(a); }));
    EXPECT_EQ(gameServer->connections().back().params.at("accessToken"), fresh.accessToken);
    EXPECT_FALSE(a.journal.has("OnBetReject -1"));
    expectNoTokenLeaked({a.token, fresh.accessToken});
}

TEST(SendStats, CountsByDurationAndReportsSendsOfFourSecondsOrMore) {
    engine::testing::TestEngine t;
    // The controller is shared by the whole process, so rows from earlier tests are dropped first
    // and this test's own are dropped at the end.
    TW::StatsController::Reset();
    TW::StatsController::GetSharedController("p", "d", "brinzel", 60, 60);
    mg::sdk::SendStats stats;
    // Four attempts make four pending sends, and each RecordLatency below takes one off, ending at
    // 0.
    for (int i = 0; i < 4; ++i) stats.RecordSendAttempt();
    stats.RecordLatency(2, true, "CIssueInput", "room-1");
    stats.RecordLatency(3, true, "CIssueInput", "room-1");
    EXPECT_TRUE(TW::StatsController::GetInstance()->PendingRows().empty());
    stats.RecordLatency(4, false, "CCoinChecksum", "room-1");
    stats.RecordLatency(7, true, "CEmoji", "RoomNA");
    EXPECT_EQ(stats.pendingSends.load(), 0);
    // The bounds belong to the upper bucket: 2 s counts as below three, 3 s and 4 s fall in the
    // middle, and 7 s is above six.
    EXPECT_EQ(stats.countBelow3Sec.load(), 1);
    EXPECT_EQ(stats.countBet3To6Sec.load(), 2);
    EXPECT_EQ(stats.countAbove6Sec.load(), 1);
    EXPECT_EQ(stats.errorCount.load(), 1);
    auto rows = TW::StatsController::GetInstance()->PendingRows();
    ASSERT_EQ(rows.size(), 2u);
    // The colon-separated totals start with the pending sends and end with the 3 to 6 and above 6
    // counts. At the third latency one send is still pending, two are in the middle bucket and
    // none above; the fourth turns 1:1:1:2:0 into 0:1:1:2:1.
    EXPECT_EQ(rows[0], (TW::StatsRow{"debug", 4, "MGSocket.SendMsg.Delayed", "room-1", "CCoinChecksum", "1:1:1:2:0", "", false,
                                     TW::StatsController::GetInstance()->country()}));
    EXPECT_EQ(rows[1].count, 7);
    EXPECT_EQ(rows[1].family, "0:1:1:2:1");
    TW::StatsController::Reset();
}
