// The turns of an online match on one client in the laid-out game scene with the real solver:
// the own striker's inputs and where they go, the other player's inputs and their replay, the
// server's turn states applied to the board, the checksum exchange, refusals, reconnect replies
// and the connection ribbons. The stand-in game server seats the two players and sends the first
// state; later records are fed to the match decoded from frames shaped as the server sends them.
#include <algorithm>

#include "OnlineMatchTestSupport.h"
#include "lobby/Tooltip.h"
#include "match/Board.h"
#include "match/CarromPlayer.h"
#include "match/Stricker.h"
#include "match/solver/CarromPlugin.h"
#include "online/TurnContext.h"
#include "realtime/WormHole.h"
#include "realtime/WormHoleMember.h"
#include "sdk/TWRecorder.h"

namespace {

using namespace onlinetest;
using Seat = CarromPlugin::PLAYER_POSITION_ID;
using Input = mg::common::STRICKER_INPUT_TYPE;
using Json = nlohmann::json;

// A peer channel whose pairings the test decides; it keeps what was sent.
class FakePeers : public TW::WormHole {
  public:
    // A pid with an entry counts as having a working pairing. The map starts empty, so a test that
    // doesn't call Pair leaves the match with the game server as its one route for inputs.
    std::map<std::string, std::shared_ptr<TW::WormHoleMember>> working;
    std::vector<std::pair<std::string, std::string>> sent;  // (pid, JSON text)

    // The pid is the second field of the '|'-separated member text. value() requires the parse to
    // succeed, so a pid must not contain the separator.
    void Pair(const std::string& pid) {
        working[pid] = TW::WormHoleMember::Parse("x|" + pid + "|loc:127.0.0.1:9|0").value();
    }
    // Requests change nothing here: a pairing exists from the moment a test calls Pair, which lets
    // the test choose the exact point in the turn at which the peer route opens.
    void RequestPair(const std::string&, const std::string&, bool) override {}
    // Keeps the serialized text rather than the message, so a test parses and checks the same JSON
    // keys that the other side would have to read.
    void Send(const TW::WormHoleMessage& message, const std::string& remoteId) override {
        sent.emplace_back(remoteId, message.Serialize());
    }
    void TuneInChannel(const std::string&, const std::vector<std::string>&, TW::WormHoleChannelListener) override {}
    void CloseChannel(const std::string&, bool) override {}
    void RequestUnPair(const std::string&, const std::string&, bool) override {}
    bool IsPairingWorking(const std::string& id) override { return working.count(id) > 0; }
    // Both lookups and IsPairingWorking read the same map, so the states "paired" and "paired and
    // working" can't differ in these tests.
    std::shared_ptr<TW::WormHoleMember> GetPaired(const std::string& id) override { return GetWorkingPaired(id); }
    std::shared_ptr<TW::WormHoleMember> GetWorkingPaired(const std::string& id) override {
        auto it = working.find(id);
        return it == working.end() ? nullptr : it->second;
    }
};

// Builds a record from JSON by whichever reader its type has, chosen at compile time: a ReadJson
// member if there is one, the platform's fromJson otherwise. A failed read is recorded as a test
// failure but doesn't stop the test, which goes on with a partly filled or default record, so the
// first failure reported is the one to look at.
template <class Record>
Record Decode(const Json& json) {
    if constexpr (requires(Record r) { r.ReadJson(json); }) {
        Record record;
        EXPECT_TRUE(record.ReadJson(json).ok()) << json.dump();
        return record;
    } else {
        auto record = platform::json::fromJson<Record>(json);
        EXPECT_TRUE(record.ok()) << json.dump();
        return record.ok() ? record.value() : Record{};
    }
}

// Fixture for the turn tests. StartRoom brings a real match to its first turn. After that the
// tests call the match's handlers directly with records from State, Relayed and Peer, and read the
// outcome from the match, the recorded solver calls, the statistics rows, the log lines and the
// frames that reached the server.
class OnlineTurnsTest : public onlinetest::OnlineMatchTest {
  protected:
    // Both hooks are static and must be set before StartRoom creates the match. The channel source
    // holds its own shared pointer to the fake, while the recorder captures this fixture by plain
    // pointer and so has to be removed before the fixture goes away.
    OnlineTurnsTest() {
        peers = std::make_shared<FakePeers>();
        OnlineGamePlay::peerChannelSource = [p = peers] { return p; };
        CarromPlugin::SetCallRecorder([this](const CarromPlugin::SolverCall& call) {
            // Keeps the replay entry points and the two that rebuild the board. Calls() gives 0
            // for any other entry point, so a test that wants to count a new one must widen this
            // filter first.
            if (call.entryPoint.starts_with("PluginCarrom_remote") ||
                call.entryPoint == "PluginCarrom_addCoinToBoard" || call.entryPoint == "PluginCarrom_clearAllCoins")
                calls.emplace_back(std::string(call.entryPoint), call.args);
        });
    }
    // Undoes the process-wide hooks while the members still exist: the body of a destructor runs
    // before the members are destroyed, so a late solver call can't reach a dead call list. The
    // screen recorder is cleared here too, although one test alone sets it.
    ~OnlineTurnsTest() override {
        CarromPlugin::SetCallRecorder(nullptr);
        OnlineGamePlay::peerChannelSource = nullptr;
        TW::TWRecorder::GetInstance().SetScreenRecorder(nullptr);
    }

    // Two players seated; the stand-in's first state (own turn, counter 1) applied.
    void StartRoom() {
        // Start returns once the own join has reached the server, and the opponent joins after
        // that. This fixes the play order as own player, then opponent, which pids repeats. The
        // ASSERTs leave just this helper, not the calling test, so after a failure here the later
        // pointers may still be null.
        Start();
        opponent = &AddScripted("device-b", "Opponent");
        Join(*opponent);
        ASSERT_TRUE(Started());
        roomId = Context()->roomId;
        pids = {ownPid, opponent->pid};
        // Waits with the clock standing still, so that none of the first turn's time runs off
        // while the server's thread delivers the state.
        ASSERT_TRUE(PumpStill([&] { return Match()->currentTurnContext != nullptr; }));
        self = Match()->GetCarromPlayer(Seat::PLAYER_SELF);
        top = Match()->GetCarromPlayer(Seat::PLAYER_TOP);
        ASSERT_TRUE(self->IsMyTurn());
    }

    // Frames until the solver lets the turn player place the striker (board state 3).
    void ToPlacing() {
        // Bounded at 600 frames, ten seconds of game time, so a solver that doesn't reach the
        // state fails the assertion below instead of hanging the test.
        for (int frame = 0; frame < 600 && CarromPlugin::PluginCarrom_getBoardState() != 3; ++frame)
            engine().StepWith(1.0 / 60);
        ASSERT_EQ(CarromPlugin::PluginCarrom_getBoardState(), 3);
    }

    // A state as the server words it; turnPid has the turn.
    Json State(std::int32_t turn, const std::string& turnPid, const std::string& checksum, bool first = false) {
        // Players are listed in the order of pids, so index 0 is the own player; tests rely on
        // this when they change carromPlayers[0]. A turnPid that isn't in pids would give a state
        // in which nobody has the turn.
        Json players = Json::array();
        for (const auto& pid : pids)
            players.push_back({{"pid", pid},
                               {"myturn", pid == turnPid},
                               {"mycoins", Json::array()},
                               {"score", 0},
                               {"redPotted", 0},
                               {"returnCoinsToBoard", Json::array()},
                               {"flags", 0}});
        // The coin list mirrors the board as it stands, so a state built with the current checksum
        // agrees with the board in both respects. A layout with just its leading value means an
        // empty board and gives an empty list.
        Json coins = Json::array();
        for (const auto& coin : Match()->getBoardCoinInfox().size() > 1 ? BoardIds() : std::vector<std::string>{})
            coins.push_back(coin);
        return {
            {"carromPlayers", players}, {"isFirst", first},        {"coins", coins},   {"coininfo", Json::array()},
            {"turnCntr", turn},         {"turnTimeRemain", 20000}, {"maxTime", 20000}, {"lastValidChecksum", checksum},
            {"startangle", 0}};
    }
    // The layout is one leading value followed by groups of three that begin with the coin number.
    // Seven values such as {0, 1, x, y, 2, x, y} are read at i = 1 and i = 4 and give "c1" and
    // "c2". The i + 2 bound leaves out a group cut short at the end.
    std::vector<std::string> BoardIds() {
        std::vector<std::string> ids;
        const auto layout = Match()->getBoardCoinInfox();
        for (std::size_t i = 1; i + 2 < layout.size(); i += 3) ids.push_back("c" + std::to_string(layout[i]));
        return ids;
    }
    // Calls the handler directly instead of sending through the server, so the state has been
    // handed to the match when this returns and a test can check the result without running
    // frames.
    void Apply(const Json& state) { Match()->HandleGameStateMsg(Decode<mg::common::CarromGameState>(state)); }
    // Hands the turn to the opponent with the board as it is.
    void OpponentsTurn(std::int32_t turn = 2) { Apply(State(turn, opponent->pid, Gameplay::GetBoardChecksum())); }

    // An input of the opponent as the game server passes it on. The default counter 2 matches the
    // default of OpponentsTurn; with another counter the match would take it for an input of a
    // different turn.
    mg::common::SIssueInput Relayed(Input type, std::vector<std::int32_t> args, std::int32_t turn = 2) {
        return Decode<mg::common::SIssueInput>({{"type", "SIssueInput"},
                                                {"roomId", roomId},
                                                {"pid", opponent->pid},
                                                {"turnCntr", turn},
                                                {"attribute", {{"args", args}, {"typeofinput", int(type)}}}});
    }
    // Decoded as the peer channel decodes a datagram's message.
    std::shared_ptr<TW::WormHoleMessage> Peer(Input type, std::vector<std::int32_t> args, std::int32_t turn = 2) {
        // Goes through text and Deserialize rather than filling the message by hand, so the key
        // names and the type tag are exercised as well.
        const Json text = {{"ch", roomId},
                           {"ty", mg::common::StrkAttrWHMsg::kType},
                           {"attr", {{"args", args}, {"typeofinput", int(type)}}},
                           {"turnCntr", turn}};
        return std::shared_ptr<TW::WormHoleMessage>(TW::WormHoleMessage::Deserialize(text.dump()));
    }
    // Makes a sender without entering it in the fake's map: a message can come from a member that
    // isn't paired, or from a pid that isn't seated at all.
    std::shared_ptr<TW::WormHoleMember> Member(const std::string& pid) {
        return TW::WormHoleMember::Parse("x|" + pid + "|loc:127.0.0.1:9|0").value();
    }

    // Counts since the last calls.clear(), so a test clears the list just before the step it wants
    // to measure.
    std::size_t Calls(const std::string& entry) const {
        return static_cast<std::size_t>(
            std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.first == entry; }));
    }
    // Counts rows from the whole test. Unlike the solver calls they aren't cleared between rounds,
    // so looped tests expect totals that grow or look at the newest row.
    std::size_t RowsOf(const std::string& kingdom) {
        std::size_t n = 0;
        for (const auto& row : Rows())
            if (row.kingdom == kingdom) ++n;
        return n;
    }
    std::vector<TW::StatsRow> RowsNamed(const std::string& kingdom) {
        std::vector<TW::StatsRow> out;
        for (const auto& row : Rows())
            if (row.kingdom == kingdom) out.push_back(row);
        return out;
    }
    std::size_t Sent(const std::string& type) { return FramesIn(type, ownPid); }
    // Sent frames wait on the transport's thread: until n of type reached the stand-in.
    bool SentReaches(const std::string& type, std::size_t n) {
        // A lower bound on purpose, since more frames may follow. A test that wants an exact
        // number compares it afterwards. The clock stands still meanwhile, so waiting can't itself
        // open another send window.
        return PumpStill([&] { return Sent(type) >= n; });
    }

    std::shared_ptr<FakePeers> peers;
    std::vector<std::pair<std::string, std::vector<std::int64_t>>> calls;
    // Points into the base fixture's scripted list, which owns the player through a unique_ptr;
    // adding more players doesn't move it.
    rttest::Player* opponent = nullptr;
    // Borrowed from the match and set by StartRoom. The four-player test doesn't go through
    // StartRoom, so there self and top stay null and seats have to be looked up.
    CarromPlayer* self = nullptr;
    CarromPlayer* top = nullptr;
    std::string roomId;
    std::vector<std::string> pids;  // in play order
};

// ---- Encoding and seat rotation --------------------------------------------------------------

TEST(OnlineTurnMath, AimingIsSentAsWholeDegreesTurnedHalfWayAndFixedPointPower) {
    struct Case {
        float angle, scale, length;
        std::vector<std::int32_t> args;
    };
    // The angle gets 180 added, is wrapped into one turn and cut to whole degrees before the shift
    // by 12 bits: 10.7 becomes 190.7, then 190; 200 becomes 380, then 20. Scale and length are
    // multiplied by 4096 and keep their fraction, so 1.5 gives 6144 and 0.25 gives 1024.
    for (const Case& c : {Case{-180.0f, 1.0f, 0.5f, {0, 4096, 2048}}, Case{10.7f, 1.5f, 2.0f, {190 << 12, 6144, 8192}},
                          Case{200.0f, 0.25f, 0.0f, {20 << 12, 1024, 0}}}) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(OnlineGamePlay::EncodeAiming(c.angle, c.scale, c.length), c.args);
    }
}

TEST(OnlineTurnMath, ARemoteAngleTurnsByTheSendersSeat) {
    struct Case {
        std::int32_t seat;
        float expected;
    };
    // LEFT adds 90 and RIGHT adds 270 to the received 10 degrees. TOP adds nothing because the
    // sender's half turn in EncodeAiming already accounts for sitting opposite; adding 180 here as
    // well would point the arrow backwards.
    for (const Case& c : {Case{Seat::PLAYER_LEFT, 100}, Case{Seat::PLAYER_TOP, 10}, Case{Seat::PLAYER_RIGHT, 280},
                          Case{Seat::PLAYER_SELF, 10}}) {
        SCOPED_TRACE(c.seat);
        EXPECT_FLOAT_EQ(OnlineGamePlay::RotateRemoteAngle(10, c.seat), c.expected);
    }
}

TEST(OnlineTurnMath, TheTurnRecordMeasuresReplayStepsAndWholeSeconds) {
    TurnContext context;
    EXPECT_FALSE(context.HasReceivedRemoteFire());
    // The limit is strict: of 1, 3, 2 and 5 the values 3 and 5 count, and the 2 doesn't.
    for (int seconds : {1, 3, 2, 5}) context.RecordInterpolationLatency(seconds);
    EXPECT_EQ(context.noOfInterpolationsAbove2Secs, 2);
    EXPECT_EQ(context.maxInterpolationSeconds, 5);
    // Negative results mark a missing time and tell which one is missing: -1 for the first
    // argument, -2 for the second. With both set, milliseconds are cut to whole seconds, so 7999 -
    // 5000 = 2999 gives 2.
    EXPECT_EQ(TurnContext::WholeSecondsBetween(TurnContext::kUnset, 5), -1);
    EXPECT_EQ(TurnContext::WholeSecondsBetween(5000, TurnContext::kUnset), -2);
    EXPECT_EQ(TurnContext::WholeSecondsBetween(7999, 5000), 2);
    // A fire time from the peer channel is enough on its own; the server's copy need not have
    // arrived.
    context.time_ReceiveFireWH = 1;
    EXPECT_TRUE(context.HasReceivedRemoteFire());
}

// ---- Own inputs ----------------------------------------------------------------------------------

TEST_F(OnlineTurnsTest, WithoutAPairingAContinuousAimReachesTheServerAtMostOncePerFlushAndTheFireOnce) {
    StartRoom();
    ToPlacing();
    // Three seconds of aiming at 60 frames a second, a slightly different aim each frame.
    for (int frame = 0; frame < 180; ++frame) {
        // 180 frames of 1/60 s end at 3.0 s, between the window at 2.4 s and the one that would
        // follow at 3.6 s. A longer loop would change the expected count.
        engine().StepWith(1.0 / 60);
        Match()->OnStrickerAiming(self, 10.0f + static_cast<float>(frame), 1.5f, 1.0f);
    }
    ASSERT_TRUE(SentReaches("CIssueInput", 2));
    const auto aims = FramesOf("CIssueInput", ownPid);
    // Windows open after 1.2 s and 2.4 s: two sends in three seconds.
    EXPECT_EQ(aims.size(), 2u);
    for (const auto& aim : aims) EXPECT_EQ(aim["attribute"]["typeofinput"], int(Input::AIMING));
    EXPECT_TRUE(peers->sent.empty());

    // The fire must not wait for the next aim window. SentReaches doesn't move the clock, so a
    // fire held back until 3.6 s would not arrive and the assertion would fail.
    Match()->OnStrickerShoot(self);
    ASSERT_TRUE(SentReaches("CIssueInput", 3));
    const auto all = FramesOf("CIssueInput", ownPid);
    EXPECT_EQ(all.back()["attribute"]["typeofinput"], int(Input::FIRE));
    EXPECT_EQ(all.back()["turnCntr"], 1);
    EXPECT_EQ(all.back()["roomId"], roomId);
    // The sent fire is kept because HandleReconnect may have to send it again if the link drops
    // before the turn is over.
    EXPECT_TRUE(Match()->lastShootMessageSent.has_value());
    EXPECT_NE(Match()->currentTurnContext->time_SendFire, TurnContext::kUnset);
    EXPECT_EQ(RowsOf("gameplay.c.shootfire"), 1u);
    EXPECT_EQ(RowsNamed("roomPipe").size(), 1u);
}

TEST_F(OnlineTurnsTest, WithAPairingTheFireGoesToThePeerAndOnceToTheServer) {
    StartRoom();
    // Pairing after the room has started is enough for the fire that follows to go to the peer.
    // The server still gets its copy, since it relays inputs and keeps the turn.
    peers->Pair(opponent->pid);
    Match()->OnStrickerShoot(self);
    ASSERT_EQ(peers->sent.size(), 1u);
    EXPECT_EQ(peers->sent[0].first, opponent->pid);
    const auto sent = Json::parse(peers->sent[0].second);
    EXPECT_EQ(sent["ch"], roomId);
    EXPECT_EQ(sent["attr"]["typeofinput"], int(Input::FIRE));
    EXPECT_EQ(sent["turnCntr"], 1);
    ASSERT_TRUE(SentReaches("CIssueInput", 1));
    // Gives a second copy time to show up. Without these frames the count of one could be read
    // before a duplicate had been sent.
    engine().StepSeconds(0.2);
    EXPECT_EQ(Sent("CIssueInput"), 1u);
    EXPECT_EQ(Match()->currentTurnContext->countOfOtherInputsGeneratedWH, 1);
}

TEST_F(OnlineTurnsTest, IdenticalFiresInTwoOwnTurnsBothReachTheServer) {
    StartRoom();
    peers->Pair(opponent->pid);
    Match()->OnStrickerShoot(self);
    ASSERT_TRUE(SentReaches("CIssueInput", 1));
    // The next own turn, with the striker where it was: the same fire, word for word.
    Apply(State(3, ownPid, Gameplay::GetBoardChecksum()));
    const auto before = Match()->getStrickerPosAndForceOrVelx(Seat::PLAYER_SELF);
    // Here the same player fires with the same arguments on turn 3 as on turn 1. A duplicate check
    // that compared the input alone would drop this one, and the opponent would wait for a shot
    // that was taken.
    Match()->OnStrickerShoot(self);
    ASSERT_EQ(Match()->getStrickerPosAndForceOrVelx(Seat::PLAYER_SELF), before);
    EXPECT_TRUE(SentReaches("CIssueInput", 2));
    EXPECT_EQ(peers->sent.size(), 2u);
}

TEST_F(OnlineTurnsTest, InputsOnAnotherPlayersTurnAreNotSent) {
    StartRoom();
    OpponentsTurn();
    // The own player's object is passed although the opponent has the turn, so it is the turn that
    // has to stop the input. The fire must not be remembered either, or a later reconnect could
    // send it.
    Match()->OnStrickerShoot(self);
    Match()->OnStateChangeToStrickerMove(self);
    engine().StepSeconds(0.2);
    EXPECT_EQ(Sent("CIssueInput"), 0u);
    EXPECT_FALSE(Match()->lastShootMessageSent.has_value());
}

// ---- Received inputs -----------------------------------------------------------------------------

TEST_F(OnlineTurnsTest, AFireFromPeerAndServerIsReplayedOnceWhicheverComesFirst) {
    for (bool peerFirst : {true, false}) {
        SCOPED_TRACE(peerFirst);
        // The room is set up in the first round and reused in the second. The rounds use turns 2
        // and 4, with an own turn 3 applied between them, so that the second fire belongs to a
        // fresh turn and isn't taken for a repeat of the first.
        if (!Match()) StartRoom();
        calls.clear();
        OpponentsTurn(peerFirst ? 2 : 4);
        const std::int32_t turn = peerFirst ? 2 : 4;
        const std::vector<std::int32_t> fire{1000, -2000, 300, 400};
        const auto viaPeer = [&] { Match()->OnWormHoleMessage(Peer(Input::FIRE, fire, turn), Member(opponent->pid)); };
        const auto viaServer = [&] { Match()->HandleIssueInputMsg(Relayed(Input::FIRE, fire, turn)); };
        if (peerFirst) {
            viaPeer();
            viaServer();
        } else {
            viaServer();
            viaPeer();
        }
        // No frame has run yet, so the queue still holds what was accepted: the second copy was
        // refused on arrival rather than skipped at replay.
        EXPECT_EQ(Match()->remoteCommandsToExecute.size(), 1u);
        // The row count carries over from the first round, hence at least 1 and then at least 2.
        EXPECT_GE(RowsOf("gameplay.c.duplicateRemoteFire"), peerFirst ? 1u : 2u);
        engine().StepSeconds(1.0);
        EXPECT_EQ(Calls("PluginCarrom_remoteFirex"), 1u);
        // The next round plays the other order on the same match (a later turn).
        Apply(State(turn + 1, ownPid, Gameplay::GetBoardChecksum()));
    }
}

TEST_F(OnlineTurnsTest, PeerInputsAreTakenOnlyFromTheTurnPlayerForTheCurrentTurn) {
    StartRoom();
    OpponentsTurn();
    struct Case {
        const char* name;
        std::string from;
        std::int32_t turn;
        std::string channel;
        bool queued;
    };
    // The last two cases are the accepted ones: counter 0 passes as well as the current turn's 2.
    // Each refused case breaks one condition and keeps the other two valid, so a failure names the
    // check that went missing.
    const std::vector<Case> cases = {
        {"not the turn player", ownPid, 2, roomId, false}, {"an unknown member", "someone-else", 2, roomId, false},
        {"another turn", opponent->pid, 5, roomId, false}, {"another room", opponent->pid, 2, "other-room", false},
        {"counter 0", opponent->pid, 0, roomId, true},     {"this turn", opponent->pid, 2, roomId, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Match()->remoteCommandsToExecute.clear();
        auto message = Peer(Input::MOVE, {100, 200, 0, 0}, c.turn);
        message->ch = c.channel;
        Match()->OnWormHoleMessage(message, Member(c.from));
        EXPECT_EQ(Match()->remoteCommandsToExecute.size(), c.queued ? 1u : 0u);
    }
    // The server's relay: only the counter is checked.
    Match()->remoteCommandsToExecute.clear();
    // Counter 1 arrives while turn 2 is running: the input is dropped and leaves a row, so late
    // relays can be seen in the statistics.
    Match()->HandleIssueInputMsg(Relayed(Input::MOVE, {1, 2, 0, 0}, 1));
    EXPECT_TRUE(Match()->remoteCommandsToExecute.empty());
    EXPECT_EQ(RowsOf("gameplay.c.unex.wrongturninput.1"), 1u);
}

TEST_F(OnlineTurnsTest, AReplayStepWaitsByItsType) {
    StartRoom();
    OpponentsTurn();
    ToPlacing();
    struct Case {
        Input type;
        const char* entry;
        bool nextFrame;
    };
    // MOVE and AIM run on the frame after they are taken. RELEASE_GRAB and MOVING are held longer,
    // but run within the half second that follows.
    for (const Case& c :
         {Case{Input::MOVE, "PluginCarrom_remoteMovex", true}, Case{Input::AIM, "PluginCarrom_remoteAimx", true},
          Case{Input::RELEASE_GRAB, "PluginCarrom_remoteReleaseGrabx", false},
          Case{Input::MOVING, "PluginCarrom_remoteMovex", false}}) {
        SCOPED_TRACE(c.entry);
        // Both flags are set back so that a replay step from the previous case can't influence the
        // next one.
        Match()->isStrickerInMove = false;
        Match()->isStrickerInAim = false;
        // Uses the place where the opponent's striker already is, which keeps the board the same
        // from case to case while the input still passes through the whole replay path.
        const auto pos = Match()->getStrickerPosAndForceOrVelx(Seat::PLAYER_TOP);
        calls.clear();
        Match()->HandleIssueInputMsg(Relayed(c.type, {pos[0], pos[1], 0, 0}));
        // The first frame moves the command out of the received queue, and the second is the
        // earliest on which it can reach the solver. Checking after one frame would miss this
        // difference between the types.
        engine().StepWith(1.0 / 60);  // taken
        engine().StepWith(1.0 / 60);  // the next frame
        EXPECT_EQ(Calls(c.entry), c.nextFrame ? 1u : 0u);
        engine().StepSeconds(0.5);
        EXPECT_EQ(Calls(c.entry), 1u);
        EXPECT_TRUE(Match()->remoteExecutionQueue.empty());
    }
}

TEST_F(OnlineTurnsTest, ARemoteAimShowsTheArrowTurnedIntoTheLocalView) {
    StartRoom();
    OpponentsTurn();
    ToPlacing();
    // The arguments are fixed point with 4096 as one, so they stand for 10 degrees, a power scale
    // of 2 and a length of 1.
    Match()->HandleIssueInputMsg(Relayed(Input::AIMING, {10 * 4096, 2 * 4096, 4096}));
    engine().StepSeconds(0.6);
    // The opponent sits on TOP: no turn of the angle.
    EXPECT_FLOAT_EQ(Match()->strickerLastReceivedAimAngle, 10.0f);
    EXPECT_FLOAT_EQ(Match()->strickerLastReceivedAimPowerScale, 2.0f);
    EXPECT_EQ(Match()->currentTurnContext->countOfOtherInputReceivedMG, 1);
}

// ---- Turn states ---------------------------------------------------------------------------------

TEST_F(OnlineTurnsTest, TheFirstStateIsNeverRepairedAndStartsTheBoardFacingTheFirstTurn) {
    StartRoom();
    EXPECT_EQ(RowsOf("gameplay.c.forcearrange"), 0u);
    // The first layout is kept because a later state that needs arranging but brings no coins
    // falls back on it.
    EXPECT_FALSE(Match()->carromOkeyCoinPositions.empty());
    EXPECT_FLOAT_EQ(Match()->board->gameObject().transform().localEulerAngles().z, 0.0f);
    EXPECT_EQ(Lines("FIRST TURN ---> PLAYER"), 1u);
    EXPECT_EQ(Lines("Show Ribbon - Your Turn"), 1u);
    // A first state with a wrong checksum and the turn on TOP: applied as it is, board turned.
    calls.clear();
    // The checksum can't match this board, so a later state worded like this would rebuild it.
    // Being marked as first is what prevents that, and the missing clear call below is the
    // evidence.
    auto first = State(1, opponent->pid, "123456", true);
    Apply(first);
    EXPECT_EQ(Calls("PluginCarrom_clearAllCoins"), 0u);
    EXPECT_FLOAT_EQ(Match()->board->gameObject().transform().localEulerAngles().z, 180.0f);
    EXPECT_EQ(Lines("FIRST TURN ---> TOP PLAYER"), 1u);
}

TEST_F(OnlineTurnsTest, AMatchingChecksumWithACoinFewerOnlyLooksForMissingCoins) {
    StartRoom();
    auto state = State(2, opponent->pid, Gameplay::GetBoardChecksum());
    // The list is one coin short while the checksum still matches. The checksum decides: a shorter
    // list alone must not clear and rebuild a board that agrees with the server.
    state["coins"].erase(state["coins"].size() - 1);
    calls.clear();
    Apply(state);
    EXPECT_EQ(Calls("PluginCarrom_clearAllCoins"), 0u);
    EXPECT_EQ(Calls("PluginCarrom_addCoinToBoard"), 0u);
    EXPECT_EQ(RowsOf("gameplay.c.forcearrange"), 0u);
}

TEST_F(OnlineTurnsTest, AStateThatNeedsArrangingTakesItsLayoutTheFirstLayoutOrTheRecordedOne) {
    StartRoom();
    const auto okey = Match()->carromOkeyCoinPositions;
    ASSERT_GE(okey.size(), 7u);
    // A layout of two coins, with an incomplete last entry and a coin number out of range.
    const std::vector<std::int32_t> two{0, 1, 4096, 4096, 2, -4096, 4096, 99, 0, 0, 3, 5};
    struct Case {
        const char* name;
        std::vector<std::int32_t> coininfo;
        bool recorded;
        std::size_t coins;
        const char* tag;
    };
    // The recorded layout wins over the one in the state: coin 5 alone is placed although the
    // state brings two. An empty coininfo takes the first layout, whose coin count is (size - 1) /
    // 3.
    for (const Case& c : {Case{"its own", two, false, 2, ":N"}, Case{"empty", {}, false, (okey.size() - 1) / 3, ":N"},
                          Case{"recorded", two, true, 1, ":Y:2"}}) {
        SCOPED_TRACE(c.name);
        // The entry stays in the map under the checksum "777" that all three states carry, so this
        // case has to come last; placed earlier, it would take over the cases after it.
        if (c.recorded) Match()->checksumOverrideCoinPositions["777"] = {0, 5, 0, 0};
        auto state = State(2, opponent->pid, "777");
        state["coininfo"] = c.coininfo;
        Apply(state);
        EXPECT_EQ((Match()->getBoardCoinInfox().size() - 1) / 3, c.coins);
        const auto rows = RowsNamed("gameplay.c.forcearrange");
        ASSERT_FALSE(rows.empty());
        EXPECT_TRUE(rows.back().phylum.ends_with(std::string("777") + c.tag)) << rows.back().phylum;
    }
    EXPECT_GE(Lines("coin number 99 skipped"), 1u);
    EXPECT_GE(Lines("incomplete coin entry"), 1u);
}

TEST_F(OnlineTurnsTest, FoulsAndTheQueenShowTheirTexts) {
    StartRoom();
    struct Case {
        const char* name;
        std::int32_t flags;
        std::int32_t redPotted;
        const char* text;
        const char* second;
    };
    // The order matters, because the queen's texts follow the change from the previous redPotted
    // value: 0 to 1 asks for a cover, 1 to 0 reports a failed cover, and 1 to 2 reports the queen
    // covered. The second "pocketed" row is there to bring the value back to 1 before the last
    // case. The fouls depend on flags alone.
    for (const Case& c : {Case{"striker foul", 2, 0, "Show Ribbon - FOUL", "Do not pot the striker"},
                          Case{"queen foul", 1, 0, "Show Ribbon - FOUL", "Pot the queen before the last puck"},
                          Case{"queen pocketed", 0, 1, "Pocket a coin to cover the queen.", ""},
                          Case{"cover failed", 0, 0, "Queen cover failed.", ""},
                          Case{"queen pocketed again", 0, 1, "", ""}, Case{"covered", 0, 2, "Queen covered.", ""}}) {
        SCOPED_TRACE(c.name);
        static std::int32_t turn = 1;
        // Each case needs a turn of its own: the counter runs from 2 to 7, so no state repeats the
        // turn before it.
        turn += 1;
        auto state = State(turn, ownPid, Gameplay::GetBoardChecksum());
        state["carromPlayers"][0]["flags"] = c.flags;
        state["carromPlayers"][0]["redPotted"] = c.redPotted;
        // Log lines add up over the test and both fouls write the same one, so the check is for
        // one more line than before. An empty text means that nothing is checked for that case.
        const std::size_t before = *c.text ? Lines(c.text) : 0;
        Apply(state);
        if (*c.text) EXPECT_EQ(Lines(c.text), before + 1);
        if (*c.second) EXPECT_EQ(RibbonText::instance->secondryTooltipTxt->text, c.second);
        EXPECT_EQ(self->redCoveredStatus, c.redPotted);
    }
}

TEST_F(OnlineTurnsTest, ANewTurnCountsTheOldTurnsSummaryOnce) {
    StartRoom();
    // The step from turn 1 to turn 2 writes the summary. The second state repeats turn 2 and
    // closes nothing, so the count stays at one.
    Apply(State(2, opponent->pid, Gameplay::GetBoardChecksum()));
    Apply(State(2, opponent->pid, Gameplay::GetBoardChecksum()));
    const auto rows = RowsNamed("gameplay.c.turncontext.t");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].classs, "1");
    EXPECT_TRUE(rows[0].family.starts_with("T:CN:BN:FN:RN:SY:0:0:0:0:I:")) << rows[0].family;
}

TEST_F(OnlineTurnsTest, AtTheFourPlayerTableTheBoardFacesTheFirstTurnAndReturnedCoinsSetTheTeamsScores) {
    Start(T::ONLINE_PLAY, "4");
    std::vector<rttest::Player*> others;
    // The players join one after another, each waiting for its room, which makes the seat order
    // predictable. The room doesn't start until the fourth has joined, so Started() comes after
    // the loop.
    for (const char* device : {"device-b", "device-c", "device-d"}) {
        others.push_back(&AddScripted(device));
        Join(*others.back());
    }
    ASSERT_TRUE(Started());
    roomId = Context()->roomId;
    opponent = others[0];
    pids = {ownPid, others[0]->pid, others[1]->pid, others[2]->pid};
    ASSERT_TRUE(PumpStill([&] { return Match()->currentTurnContext != nullptr; }));
    // The player after the own one sits on the left.
    ASSERT_EQ(Match()->GetCarromPlayerByPid(others[0]->pid)->whichPlayer, Seat::PLAYER_LEFT);
    // With LEFT to begin, the board stands at 270 degrees, compared with 0 for the own seat and
    // 180 for TOP.
    Apply(State(1, others[0]->pid, "CARROM_OKEY", true));
    EXPECT_FLOAT_EQ(Match()->board->gameObject().transform().localEulerAngles().z, 270.0f);
    EXPECT_EQ(Lines("FIRST TURN ---> LEFT PLAYER"), 1u);

    // A coin goes back to the board from the partner across (no turn); both of that team take
    // their states' scores.
    auto state = State(2, others[0]->pid, Gameplay::GetBoardChecksum());
    // The scores are 10, 20, 30 and 40 in play order. The returned coin belongs to the own
    // player's entry, so the own player takes 10 and the partner takes 30. The player on the other
    // team stays at 0 despite the 40 in the state, because nobody on that team returned a coin.
    for (std::size_t i = 0; i < pids.size(); ++i) state["carromPlayers"][i]["score"] = static_cast<int>(10 * (i + 1));
    state["carromPlayers"][0]["returnCoinsToBoard"] = {"c-1"};
    Apply(state);
    auto* own = Match()->GetCarromPlayer(Seat::PLAYER_SELF);
    auto* partner = Match()->GetCarromPlayerByPid(others[1]->pid);
    EXPECT_EQ(own->GetScore(), 10);
    EXPECT_EQ(partner->GetScore(), 30);
    EXPECT_EQ(Match()->GetCarromPlayerByPid(others[2]->pid)->GetScore(), 0);
    EXPECT_EQ(Lines("FORCE SCORE FOR TEAM"), 2u);
}

// ---- Checksums -----------------------------------------------------------------------------------

TEST_F(OnlineTurnsTest, TurnEndSendsTheChecksumExceptForARemoteTurnExpiredLocally) {
    StartRoom();
    Match()->OnFinishTurn(self, false);
    ASSERT_TRUE(SentReaches("CCoinChecksum", 1));
    const auto sent = FramesOf("CCoinChecksum", ownPid).back();
    EXPECT_EQ(sent["checksum"], Gameplay::GetBoardChecksum());
    EXPECT_EQ(sent["turnCntr"], 1);
    EXPECT_TRUE(sent["coininfo"].is_array());
    OpponentsTurn();
    // The second argument marks a turn that ran out on the local clock. For the opponent's turn
    // that clock may be ahead of the shot still on its way, so the board isn't yet one to compare
    // and no checksum goes out. With false, the same player's turn end does send one.
    Match()->OnFinishTurn(top, true);
    engine().StepSeconds(0.2);
    EXPECT_EQ(Sent("CCoinChecksum"), 1u);
    Match()->OnFinishTurn(top, false);
    EXPECT_TRUE(SentReaches("CCoinChecksum", 2));
}

TEST_F(OnlineTurnsTest, TwoChecksumFailuresInATurnRepairOnceThenOfferOnlyTheLobby) {
    StartRoom();
    // The layout holds one leading value and two coins, (7 - 1) / 3 = 2, which is how the repaired
    // board is recognised below.
    const auto failure = Decode<mg::common::SCoinChecksumFailure>({{"type", "SCoinChecksumFailure"},
                                                                   {"roomId", roomId},
                                                                   {"turnCntr", 1},
                                                                   {"attempt", 1},
                                                                   {"coininfo", {0, 1, 4096, 0, 2, -4096, 0}}});
    Match()->HandleCheckSumFailure(failure);
    EXPECT_EQ((Match()->getBoardCoinInfox().size() - 1) / 3, 2u);
    ASSERT_TRUE(SentReaches("CCoinChecksum", 1));
    EXPECT_EQ(RowsOf("gameplay.c.checksumfailattempt"), 1u);
    const auto rows = RowsNamed("gameplay.c.send_checksum");
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(rows.back().phylum.starts_with("T:CheckFail:")) << rows.back().phylum;
    EXPECT_FALSE(Dialog()->IsViewVisible());

    // The same failure again in the same turn: the one repair is used up, so the attempt row stays
    // at 1, a failure row is added and the dialog appears. Repeating the repair could go round
    // without end if the two sides keep disagreeing.
    Match()->HandleCheckSumFailure(failure);
    EXPECT_TRUE(Dialog()->IsViewVisible());
    EXPECT_EQ(RowsOf("gameplay.c.checksumfailattempt"), 1u);
    EXPECT_EQ(RowsOf("gameplay.c.checksumfailure"), 1u);
    // A new turn allows one repair again.
    Apply(State(2, opponent->pid, Gameplay::GetBoardChecksum()));
    // The attempts are counted in the turn's context, and a new turn starts with a fresh one.
    EXPECT_EQ(Match()->currentTurnContext->noOfChecksumIssuesAttempt, 0);
}

TEST_F(OnlineTurnsTest, ATurnRejectIsCountedAndMarkedWithoutApplyingItsState) {
    StartRoom();
    // The rejected turn carries counter 9 and a foreign checksum, so it would show at once if the
    // match took it over; the context must still say turn 1.
    auto reject = Decode<mg::common::STurnReject>(
        {{"type", "STurnReject"}, {"roomId", roomId}, {"reason", 2}, {"gameState", State(9, opponent->pid, "1")}});
    Match()->HandleTurnReject(reject);
    EXPECT_TRUE(Match()->currentTurnContext->IsTurnRejected());
    EXPECT_EQ(Match()->currentTurnContext->currentGameState.turnCntr, 1);
    const auto rows = RowsNamed("gameplay.c.turnreject");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].phylum, "NOT_MY_TURN");
}

// ---- Reconnect -----------------------------------------------------------------------------------

TEST_F(OnlineTurnsTest, AReconnectOnTheOwnTurnResendsTheFireThenTheChecksum) {
    StartRoom();
    // The link drops after the fire and the checksum went out; the reply comes before anything
    // else from the server is read.
    Match()->OnStrickerShoot(self);
    Match()->OnFinishTurn(self, false);
    // The reply names the same turn with the own player to move, which means that the server
    // hasn't moved past this shot. Both messages are therefore sent again.
    const auto reply = Decode<mg::common::SBrinzelReconnectMg>(
        {{"type", "SBrinzelReconnectMg"}, {"roomId", roomId}, {"gameState", State(1, ownPid, "CARROM_OKEY")}});
    Match()->HandleReconnect(reply);
    ASSERT_TRUE(SentReaches("CCoinChecksum", 2));
    ASSERT_TRUE(SentReaches("CIssueInput", 2));
    // The order on the wire: fire, checksum, fire, checksum.
    std::vector<std::string> order;
    // The server's record holds both directions and all clients, so it is narrowed to what the own
    // player sent. The fire has to precede its checksum, because the checksum describes the board
    // after that shot.
    for (const auto& f : gameServer.frames())
        if (f.direction == Dir::In && f.pid == ownPid && f.json.is_object()) {
            const std::string type = f.json.value("type", "");
            if (type == "CIssueInput" || type == "CCoinChecksum") order.push_back(type);
        }
    EXPECT_EQ(order, (std::vector<std::string>{"CIssueInput", "CCoinChecksum", "CIssueInput", "CCoinChecksum"}));
}

TEST_F(OnlineTurnsTest, AReconnectOnTheOpponentsTurnReplaysTheServersLastInput) {
    StartRoom();
    OpponentsTurn();
    auto state = State(2, opponent->pid, Gameplay::GetBoardChecksum());
    const auto reply = Decode<mg::common::SBrinzelReconnectMg>(
        {{"type", "SBrinzelReconnectMg"},
         {"roomId", roomId},
         {"gameState", state},
         {"lastStrikeAttr", {{"args", {1, 2, 3, 4}}, {"typeofinput", int(Input::FIRE)}}}});
    // The last strike takes the same queue as a relayed input, with the turn player as its sender
    // and marked as not from the peer channel. No frame runs before the checks, so it is still
    // waiting there.
    Match()->HandleReconnect(reply);
    ASSERT_EQ(Match()->remoteCommandsToExecute.size(), 1u);
    EXPECT_EQ(Match()->remoteCommandsToExecute.front()->fromPid, opponent->pid);
    EXPECT_FALSE(Match()->remoteCommandsToExecute.front()->isFromWH);
}

TEST_F(OnlineTurnsTest, AReconnectReplyAheadOrBehindFollowsTheChecksum) {
    StartRoom();
    const std::string board = Gameplay::GetBoardChecksum();
    struct Case {
        const char* name;
        std::int32_t turn;
        std::string checksum;
        std::int32_t turnAfter;
        const char* family;
    };
    // The cases build on each other. The match starts at turn 1 and stays there when the board
    // differs, moves to 2 when the checksum matches, and then refuses to go back to 1. In another
    // order the expected counters would be different.
    for (const Case& c : {Case{"ahead, checksum differs", 2, "99", 1, "unexpectedflow1"},
                          Case{"ahead, checksum matches", 2, board, 2, "gameplay_screen"},
                          Case{"behind", 1, board, 2, "unexpectedflow2"}}) {
        SCOPED_TRACE(c.name);
        const auto reply = Decode<mg::common::SBrinzelReconnectMg>(
            {{"type", "SBrinzelReconnectMg"}, {"roomId", roomId}, {"gameState", State(c.turn, ownPid, c.checksum)}});
        Match()->HandleReconnect(reply);
        EXPECT_EQ(Match()->currentTurnContext->currentGameState.turnCntr, c.turnAfter);
        const auto rows = RowsNamed("gameplay.c.handle_reconnect");
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back().family, c.family);
    }
}

// ---- Connection ribbons and the highlight --------------------------------------------------------

TEST_F(OnlineTurnsTest, AFailedHeartbeatShowsOneRibbonUntilConnectedAgain) {
    StartRoom();
    Match()->OnHeartBeatStatusUpdate(mg::sdk::HeartBeatStatus::NOT_CONNECTED);
    // A second failing status of another kind belongs to the same outage, so it must not put up
    // another ribbon.
    Match()->OnHeartBeatStatusUpdate(mg::sdk::HeartBeatStatus::ERROR_ONSEND);
    EXPECT_EQ(Lines("Show Ribbon - Reconnecting"), 1u);
    EXPECT_TRUE(Match()->currentTurnContext->hasConnectionIssue);
    EXPECT_TRUE(RibbonText::instance->IsShowing());
    Match()->OnHeartBeatStatusUpdate(mg::sdk::HeartBeatStatus::CONNECTED);
    EXPECT_FALSE(RibbonText::instance->IsShowing());
    EXPECT_FALSE(Match()->selfConnectionIssue);
}

TEST_F(OnlineTurnsTest, AnOpponentsClockRunningOutBringsTheWaitingRibbonTwoSecondsLater) {
    StartRoom();
    OpponentsTurn();
    Match()->OnClientTurnTimerExpiry();
    EXPECT_TRUE(Match()->opponentConnectionIssue);
    // The two checks stand at 1.8 s and 2.1 s after the expiry, one on each side of the two-second
    // delay.
    engine().StepSeconds(1.8);
    EXPECT_EQ(Lines("Show Ribbon - Waiting for Opponent"), 0u);
    engine().StepSeconds(0.3);
    EXPECT_EQ(Lines("Show Ribbon - Waiting for Opponent"), 1u);
    EXPECT_TRUE(Match()->opponentDisconnectionMsgShown);
    // A new state shows that the match is moving again, so it clears both flags and the next
    // outage can announce itself afresh.
    Apply(State(3, ownPid, Gameplay::GetBoardChecksum()));
    EXPECT_FALSE(Match()->opponentDisconnectionMsgShown);
    EXPECT_FALSE(Match()->opponentConnectionIssue);
}

TEST_F(OnlineTurnsTest, AHighlightRecordingStartsAtTheOwnFireAndStopsAtTurnEnd) {
    auto recorder = std::make_shared<platform::LocalScreenRecorder>(platform::LocalScreenRecorderSettings{true});
    TW::TWRecorder::GetInstance().SetScreenRecorder(recorder);
    StartRoom();
    auto& reply = *Globals::carromPlayerLoadResponse;
    // Despite the field's name, the recording below does start with the value 1.
    reply.highlightShareKillSwitch = 1;
    ASSERT_EQ(Globals::GetHighlightShareKillSwitch(), 1);
    Match()->OnStrickerShoot(self);
    EXPECT_TRUE(recorder->isRecording());
    // The end of the turn closes the recording and leaves a clip, so the clip covers the stretch
    // from the fire to the turn's end.
    Match()->OnFinishTurn(self, false);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(recorder->hasClip());
}

}  // namespace
