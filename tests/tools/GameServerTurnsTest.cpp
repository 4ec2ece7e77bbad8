// The stand-in game server's turns, on connections without a socket (the server not running, so
// nothing waits on time): the first state's coins come from the room's formation, a repeated fire
// reaches the others once, the other players' checksums are compared with the turn player's and
// answered with failures, the grace time ends the wait, and the next state follows the shot the
// turn player reported; rooms end when a side is cleared or the board is empty. Also the voice
// eligibility answer and the end's chest types.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tools/devserver/BackendPlayerStore.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/GameServer.h"

namespace {

using json = nlohmann::json;
using Dir = devserver::GameFrame::Direction;

// Rooms "1" play the formation "short" (the queen and coins 1 to 8), rooms "2" "tiny" (the queen,
// one white and one black coin), in classic ("2") and freestyle ("1").
json PlayerLoad() {
    // Both modes share these two room cards, so a test picks the coins with the card and the rules
    // with the mode. The formation values are bit sets in which bit n stands for coin "cn": 511 is
    // bits 0 to 8, which gives c0 to c8, and 7 is bits 0 to 2, which gives c0 to c2.
    json rooms = json::array({{{"roomid", "1"}, {"formation", "short"}}, {{"roomid", "2"}, {"formation", "tiny"}}});
    return {{"gameModes", json::array({{{"modeId", "2"}, {"rooms", rooms}}, {{"modeId", "1"}, {"rooms", rooms}}})},
            {"formations", {{"short", {{"value", 511}}}, {"tiny", {{"value", 7}}}}}};
}

devserver::GameServerOptions Options(std::chrono::milliseconds grace, std::chrono::milliseconds turnTime) {
    devserver::GameServerOptions options;
    options.playerLoad = PlayerLoad();
    options.checksumGrace = grace;
    options.turnTime = turnTime;
    return options;
}

// The same attribute goes out with every fire in these tests, so the different outcomes of the
// turns come from what the checksum message reports, not from this shot.
json Fire() { return {{"args", {4096, 0, 100, 200}}, {"typeofinput", 6}}; }

// A coin layout as a client reports it: element 0, then a triple per coin.
json Layout(const std::set<int>& coins) {
    json layout = json::array({0});
    // The set hands out its coins in ascending order without repeats. Layout({0, 2, 3}) becomes
    // [0, 0, 0, 0, 2, 200, -200, 3, 300, -300], one leading element plus three per coin. The
    // positions are made up but differ per coin, so a layout passed on by the server can be
    // compared as a whole.
    for (int c : coins) layout.insert(layout.end(), {c, 100 * c, -100 * c});
    return layout;
}

// Seats two players and speaks for them through attach() and receive(), then reads the outcome
// from the frames the server recorded. The default grace of an hour keeps a missing checksum from
// being waved through, so a turn passes only for the reason a test sets up.
class GameServerTurnsTest : public ::testing::Test {
  protected:
    explicit GameServerTurnsTest(std::chrono::milliseconds grace = std::chrono::hours(1),
                                 std::chrono::milliseconds turnTime = std::chrono::seconds(20))
        : game(server, store, Options(grace, turnTime)) {}

    // Two players seated in one room of the mode and room card; its id.
    std::string Start(const std::string& mode = "2", const std::string& card = "1") {
        // The order matters: a joins first and so holds the first turn. The room's id is read only
        // after both have joined, and the later calls of Say() depend on it.
        for (const auto& pid : {a, b}) {
            connection[pid] = game.attach(pid);
            Say(pid, "CJoinRoomMg",
                {{"betAmt", 100}, {"modeId", mode}, {"roomCode", "default"}, {"labels", {{"roomCardId", card}}}});
        }
        room = game.roomOf(a);
        return room;
    }
    // Hands the server one client frame as text, on the test's own thread, so the answers are
    // already recorded when the call returns. The player has to be attached first, because
    // connection[pid] would insert a 0 for an unknown one.
    void Say(const std::string& pid, const std::string& type, json fields = json::object()) {
        json frame = {{"type", type}, {"src", "C"}, {"gameId", "brinzel"}, {"srcPid", pid}};
        // While Start() is still seating the players the room is unknown, so their join frames
        // carry no roomId. The fields are merged after this, so a test can override any of the
        // defaults above.
        if (!room.empty()) frame["roomId"] = room;
        for (auto& [key, value] : fields.items()) frame[key] = value;
        game.receive(connection[pid], frame.dump());
    }
    // Reports the end of a replay. From the turn player this is the authority that the others are
    // measured against, and its potted coins decide the next state; from the other player the sum
    // is what gets compared.
    void Checksum(const std::string& pid, int turn, const std::string& sum, const json& potted = json::array(),
                  const json& layout = json::array()) {
        Say(pid, "CCoinChecksum",
            {{"turnCntr", turn}, {"checksum", sum}, {"pottedCoins", potted}, {"coininfo", layout}});
    }
    // The frames sent to the player of that type, oldest first.
    std::vector<json> Sent(const std::string& pid, const std::string& type) const {
        std::vector<json> found;
        for (const auto& f : game.frames())
            if (GameServer::Is(Dir::Out, type, pid)(f)) found.push_back(f.json);
        return found;
    }
    // Gives a null json when no state was sent. Indexing that unnamed, non-const result yields
    // another null, so a comparison on it fails as an ordinary expectation.
    json LastState(const std::string& pid) const {
        auto states = Sent(pid, "SGameStateMessage");
        return states.empty() ? json() : states.back()["state"];
    }
    static json PlayerState(const json& state, const std::string& pid) {
        for (const auto& p : state["carromPlayers"])
            if (p["pid"] == pid) return p;
        return json();
    }
    static std::string TurnPid(const json& state) {
        for (const auto& p : state["carromPlayers"])
            if (p["myturn"] == true) return p["pid"];
        return "";
    }

    using GameServer = devserver::GameServer;
    // The game is built from references to the server and the store, so both must stay declared
    // before it: members are constructed in this order and destroyed in reverse.
    devserver::DevServer server;  // never started: every operation runs on the test's thread
    devserver::BackendPlayerStore store{nullptr, std::chrono::hours(1)};
    GameServer game;
    // In classic rooms the cases below treat c1, c3 and c5 as coins of a, and c2 as a coin of b.
    const std::string a = "1000001", b = "1000002";
    std::map<std::string, std::uint64_t> connection;
    std::string room;
};

// An unknown card ("9"), an unknown mode ("7") and a null load all fall back to 0x1FFF, which has
// bits 0 to 12 set.
TEST(GameServerFormation, IsReadFromThePlayerLoadAsTheClientReadsIt) {
    struct Case {
        const char* mode;
        const char* card;
        std::int64_t formation;
    } cases[] = {{"2", "1", 511}, {"1", "2", 7}, {"2", "9", 0x1FFF}, {"7", "1", 0x1FFF}};
    for (const auto& c : cases)
        EXPECT_EQ(devserver::GameServer::FormationOf(PlayerLoad(), c.mode, c.card), c.formation)
            << c.mode << "/" << c.card;
    EXPECT_EQ(devserver::GameServer::FormationOf(json(), "2", "1"), 0x1FFF);
}

TEST_F(GameServerTurnsTest, TheFirstStateListsTheCoinsOfTheRoomsFormation) {
    Start("2", "1");
    const json state = LastState(b);
    // Stops the test if no state arrived: the lookups below use the const operator[], which needs
    // an object that holds the key.
    ASSERT_TRUE(state.is_object());
    EXPECT_EQ(state["isFirst"], true);
    EXPECT_EQ(state["coins"], json({"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"}));
    EXPECT_EQ(TurnPid(state), a);
}

TEST_F(GameServerTurnsTest, ARepeatedFireOfTheTurnReachesTheOthersOnce) {
    Start();
    Say(a, "CIssueInput", {{"turnCntr", 1}, {"attribute", Fire()}});
    Say(a, "CIssueInput", {{"turnCntr", 1}, {"attribute", Fire()}});  // re-sent after a reconnect
    EXPECT_EQ(Sent(b, "SIssueInput").size(), 1u);
    EXPECT_EQ(game.logCount("repeated fire of turn 1"), 1u);
}

TEST_F(GameServerTurnsTest, TheTurnPassesOnceEveryPlayersChecksumMatchesTheTurnPlayers) {
    Start();
    Say(a, "CIssueInput", {{"turnCntr", 1}, {"attribute", Fire()}});
    // The other player may finish its replay first: its checksum waits for the authority.
    Checksum(b, 1, "77");
    // The one state is the first, sent when the room filled. The checksum of b is held and passes
    // nothing, as there is no sum from a to compare it with.
    EXPECT_EQ(Sent(a, "SGameStateMessage").size(), 1u);
    Checksum(a, 1, "77", json::array(), Layout({0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Sent(a, "SGameStateMessage").size(), 2u);
    EXPECT_TRUE(Sent(b, "SCoinChecksumFailure").empty());
    EXPECT_EQ(LastState(b)["lastValidChecksum"], "77");
    EXPECT_EQ(LastState(b)["turnCntr"], 2);

    // One record is kept for the finished turn, although turn 2 has already begun: a turn without
    // any checksum does not show up here.
    const auto turns = game.checksums(room);
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].turn, 1);
    EXPECT_EQ(turns[0].turnPid, a);
    EXPECT_EQ(turns[0].authority, "77");
    EXPECT_EQ(turns[0].byPid, (std::map<std::string, std::string>{{a, "77"}, {b, "77"}}));
    EXPECT_TRUE(turns[0].failures.empty());
}

// Follows both attempts: "12" against "77" brings a failure with the layout reported by a and
// keeps the turn waiting, then "13" brings the second failure and the turn passes regardless. The
// record names b once per failure and keeps only its latest sum.
TEST_F(GameServerTurnsTest, ADifferingChecksumGetsTheAuthoritysLayoutAtMostTwiceATurn) {
    Start();
    Say(a, "CIssueInput", {{"turnCntr", 1}, {"attribute", Fire()}});
    const json layout = Layout({0, 2, 3});
    Checksum(a, 1, "77", json::array(), layout);
    Checksum(b, 1, "12");
    auto failures = Sent(b, "SCoinChecksumFailure");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0]["attempt"], 1);
    EXPECT_EQ(failures[0]["turnCntr"], 1);
    EXPECT_EQ(failures[0]["coininfo"], layout);
    EXPECT_EQ(failures[0]["roomId"], room);
    EXPECT_EQ(Sent(a, "SGameStateMessage").size(), 1u) << "the re-sent checksum is awaited";

    Checksum(b, 1, "13");  // still not the board: the client gives up after this
    failures = Sent(b, "SCoinChecksumFailure");
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[1]["attempt"], 2);
    EXPECT_EQ(Sent(a, "SGameStateMessage").size(), 2u);
    EXPECT_TRUE(Sent(a, "SCoinChecksumFailure").empty());
    EXPECT_EQ(game.checksums(room).at(0).failures, (std::vector<std::string>{b, b}));
    EXPECT_EQ(game.checksums(room).at(0).byPid.at(b), "13");
}

TEST_F(GameServerTurnsTest, ARearrangedBoardThatMatchesPassesTheTurn) {
    Start();
    Say(a, "CIssueInput", {{"turnCntr", 1}, {"attribute", Fire()}});
    Checksum(a, 1, "77");
    Checksum(b, 1, "12");
    Checksum(b, 1, "77");
    EXPECT_EQ(Sent(b, "SCoinChecksumFailure").size(), 1u);
    EXPECT_EQ(LastState(a)["turnCntr"], 2);
}

// The forced failure is spent when the comparison is made, not when the checksum arrives. The
// first "77" of b is held, fails once a reports the same sum, and the second "77" is compared
// normally and passes the turn.
TEST_F(GameServerTurnsTest, TheKnobFailsAMatchingChecksum) {
    Start();
    game.forceChecksumFailure(b);
    Say(a, "CIssueInput", {{"turnCntr", 1}, {"attribute", Fire()}});
    Checksum(b, 1, "77");  // before the authority: failed once it is known
    EXPECT_TRUE(Sent(b, "SCoinChecksumFailure").empty());
    Checksum(a, 1, "77");
    EXPECT_EQ(Sent(b, "SCoinChecksumFailure").size(), 1u);
    Checksum(b, 1, "77");
    EXPECT_EQ(Sent(b, "SCoinChecksumFailure").size(), 1u) << "forced once";
    EXPECT_EQ(LastState(a)["turnCntr"], 2);
}

TEST_F(GameServerTurnsTest, TheGraceTimeEndsTheWaitAndALateChecksumIsOnlyRecorded) {
    Start();
    Say(a, "CIssueInput", {{"turnCntr", 1}, {"attribute", Fire()}});
    Checksum(a, 1, "77");
    EXPECT_EQ(Sent(a, "SGameStateMessage").size(), 1u);
    // Ends the grace by hand, since without a running server its timer never fires. The sum "12"
    // that follows differs from the authority but belongs to a finished turn, so it is stored and
    // logged without a failure.
    game.endChecksumWaits();
    EXPECT_EQ(LastState(a)["turnCntr"], 2);
    Checksum(b, 1, "12");  // its remote turn timed out locally and it sent late
    EXPECT_TRUE(Sent(b, "SCoinChecksumFailure").empty());
    EXPECT_EQ(game.checksums(room).at(0).byPid.at(b), "12");
    EXPECT_EQ(game.logCount("came after the turn passed"), 1u);
}

class GameServerNoGraceTest : public GameServerTurnsTest {
  protected:
    GameServerNoGraceTest() : GameServerTurnsTest(std::chrono::milliseconds(0)) {}
};

TEST_F(GameServerNoGraceTest, WithoutAGraceTheTurnPlayersChecksumPassesTheTurnAlone) {
    Start();
    Say(a, "CIssueInput", {{"turnCntr", 1}, {"attribute", Fire()}});
    Checksum(a, 1, "77");
    EXPECT_EQ(LastState(b)["turnCntr"], 2);
    // A failure is still sent, but its re-sent checksum is not waited for.
    game.forceChecksumFailure(a);
    // Turn 2 belongs to b because a pocketed nothing in turn 1. The sum from a is therefore the
    // one that is held, and the "78" from b is the authority that both triggers the forced failure
    // and passes the turn.
    Say(b, "CIssueInput", {{"turnCntr", 2}, {"attribute", Fire()}});
    Checksum(a, 2, "78");  // its replay ended first
    Checksum(b, 2, "78");
    EXPECT_EQ(Sent(a, "SCoinChecksumFailure").size(), 1u);
    EXPECT_EQ(LastState(b)["turnCntr"], 3);
}

// Every turn's clock has run out as soon as its state is sent; the grace is an hour.
class GameServerClockOutTest : public GameServerTurnsTest {
  protected:
    // The hour of grace is deliberate: if the server waited for the checksum of b after an unfired
    // turn, the turn would visibly stay at 1.
    GameServerClockOutTest() : GameServerTurnsTest(std::chrono::hours(1), std::chrono::milliseconds(0)) {}
};

TEST_F(GameServerClockOutTest, ATurnThatRanOutWithoutAFirePassesOnTheTurnPlayersChecksumAlone) {
    Start();
    // The clock has run out, yet only the turn player's report may close the turn. This one leaves
    // a log entry, and turn 1 goes on until a reports.
    Checksum(b, 1, "77");  // the other player has no turn to end
    EXPECT_EQ(game.logCount("no fire in turn 1"), 1u);
    const json layout = Layout({0, 1, 2, 3, 4, 5, 6, 7, 8});
    Checksum(a, 1, "77", json::array(), layout);
    // Nobody replayed a shot, so no other checksum is awaited.
    EXPECT_EQ(LastState(b)["turnCntr"], 2);
    EXPECT_EQ(TurnPid(LastState(b)), b);
    EXPECT_EQ(LastState(b)["lastValidChecksum"], "77");
    EXPECT_EQ(LastState(b)["coininfo"], layout);
    EXPECT_TRUE(Sent(b, "SCoinChecksumFailure").empty());
    EXPECT_EQ(game.checksums(room).at(0).authority, "77");
}

// ---- the rules of the next state ----

struct Expect {
    std::string pid;  // "a" or "b"
    // Lists the coins credited by the latest shot only, while the score accumulates: in the
    // freestyle row that empties the board, a ends with no coins here but 50 points from its first
    // shot. The comparison respects order, so {"c5", "c0"} differs from {"c0", "c5"}. The default
    // must be an empty array, because a null json would not equal one.
    json mycoins = json::array();
    std::int32_t score = 0;
    // In classic it is 1 while the queen waits for its cover, 2 once covered, and 0 again when she
    // is sent back. The freestyle rows expect 0 even after c0 was pocketed.
    std::int32_t redPotted = 0;
    json returned = json::array();
    // The rows expect 2 after a shot that reports "P" or "O", and 0 otherwise. A queen sent back
    // merely for want of a cover sets no flag.
    std::int32_t flags = 0;
};

struct RuleCase {
    const char* name;
    const char* mode;
    const char* card;
    // A shot is played by whoever holds the turn at that moment, so a shot that keeps the turn is
    // followed by another from the same player.
    std::vector<json> shots;  // each turn player's pocketed ids, in order
    std::string turnAfter;    // "a" or "b"
    std::vector<Expect> players;
    std::string winner;  // "" while the room plays on
};

// Builds on the fixture without grace, so the shooter's checksum alone moves the game on and the
// other player never has to report.
class TurnRules : public GameServerNoGraceTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(TurnRules, FollowTheReportedShot) {
    const auto& c = GetParam();
    const std::map<std::string, std::string> pids = {{"a", a}, {"b", b}};
    Start(c.mode, c.card);
    // Mirrors the coins on the table so that each report carries a matching layout. Ids turn into
    // numbers by dropping the leading letter: "c8" becomes 8.
    std::set<int> board;
    const json first = LastState(a);
    for (const auto& id : first["coins"]) board.insert(std::stoi(id.get<std::string>().substr(1)));
    for (const auto& potted : c.shots) {
        const json state = LastState(a);
        const std::string shooter = TurnPid(state);
        const int turn = state["turnCntr"];
        // Coins sent back by the previous shot are missing from the state's coins and must be put
        // back here before the next shot, or the reported layout would lack them.
        for (const auto& p : state["carromPlayers"])
            for (const auto& id : p["returnCoinsToBoard"]) board.insert(std::stoi(id.get<std::string>().substr(1)));
        // Entries such as "P" and "O" are no coins on the board, so only ids starting with "c" are
        // taken off.
        for (const auto& id : potted)
            if (id.get<std::string>()[0] == 'c') board.erase(std::stoi(id.get<std::string>().substr(1)));
        Say(shooter, "CIssueInput", {{"turnCntr", turn}, {"attribute", Fire()}});
        Checksum(shooter, turn, "sum" + std::to_string(turn), potted, Layout(board));
    }
    // A state also follows the shot that ends the room, so the turn and the players are checked in
    // the same way for finished and unfinished games.
    const json state = LastState(b);
    EXPECT_EQ(TurnPid(state), pids.at(c.turnAfter));
    // Only the players a row lists are checked; a row that leaves out b makes no claim about it.
    for (const auto& e : c.players) {
        const json p = PlayerState(state, pids.at(e.pid));
        EXPECT_EQ(p["mycoins"], e.mycoins) << e.pid;
        EXPECT_EQ(p["score"], e.score) << e.pid;
        EXPECT_EQ(p["redPotted"], e.redPotted) << e.pid;
        EXPECT_EQ(p["returnCoinsToBoard"], e.returned) << e.pid;
        EXPECT_EQ(p["flags"], e.flags) << e.pid;
    }
    // A returned coin is put back by the clients, so the state's coins leave it out.
    for (const auto& p : state["carromPlayers"])
        for (const auto& id : p["returnCoinsToBoard"])
            EXPECT_EQ(std::count(state["coins"].begin(), state["coins"].end(), id), 0) << id;
    const auto ends = Sent(a, "SGameEndMg");
    if (c.winner.empty()) {
        EXPECT_TRUE(ends.empty());
    } else {
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0]["result"]["playerPositions"][0]["player"]["pid"], pids.at(c.winner));
    }
}

// In the small room one pocketed coin clears a colour, so c1 wins for a while c0 and c2 are still
// on the board. Freestyle counts 50 for c0, 20 for c1 and 10 for c2, hence 80 for all three. When
// c1, c2 and "P" fall together, the last coin goes back and 20 points remain.
const RuleCase kRules[] = {
    {"AnOwnCoinKeepsTheTurn", "2", "1", {json({"c1"})}, "a", {{"a", {"c1"}, 1}, {"b"}}, ""},
    {"AnOpponentsCoinGoesToItAndPassesTheTurn", "2", "1", {json({"c2"})}, "b", {{"a"}, {"b", {"c2"}, 1}}, ""},
    {"NothingPocketedPassesTheTurn", "2", "1", {json::array()}, "b", {{"a"}, {"b"}}, ""},
    {"APocketedStrikerIsAFoulThatCostsACoin",
     "2",
     "1",
     {json({"c1", "P"})},
     "b",
     {{"a", json::array(), 0, 0, {"c1"}, 2}, {"b"}},
     ""},
    {"AFoulCostsAnEarlierCoinToo",
     "2",
     "1",
     {json({"c1"}), json({"O"})},
     "b",
     {{"a", json::array(), 0, 0, {"c1"}, 2}},
     ""},
    {"TheQueenKeepsTheTurnAndWaitsForItsCover", "2", "1", {json({"c0"})}, "a", {{"a", {"c0"}, 0, 1}}, ""},
    {"AnOwnCoinNextCoversTheQueen", "2", "1", {json({"c0"}), json({"c3"})}, "a", {{"a", {"c3"}, 1, 2}}, ""},
    {"TheQueenAndAnOwnCoinTogetherAreCovered", "2", "1", {json({"c0", "c5"})}, "a", {{"a", {"c5", "c0"}, 1, 2}}, ""},
    {"NoCoverSendsTheQueenBack",
     "2",
     "1",
     {json({"c0"}), json::array()},
     "b",
     {{"a", json::array(), 0, 0, {"c0"}}},
     ""},
    {"AQueenPocketedWithTheStrikerGoesBack",
     "2",
     "1",
     {json({"c0", "P"})},
     "b",
     {{"a", json::array(), 0, 0, {"c0"}, 2}},
     ""},
    {"ClearingTheOwnColourWins", "2", "2", {json({"c1"})}, "a", {{"a", {"c1"}, 1}}, "a"},
    {"ClearingTheOpponentsColourMakesItWin", "2", "2", {json({"c2"})}, "b", {{"b", {"c2"}, 1}}, "b"},
    {"FreestyleScoresByCoinValueAndAnyCoinKeepsTheTurn",
     "1",
     "1",
     {json({"c0", "c1", "c2"})},
     "a",
     {{"a", {"c0", "c1", "c2"}, 80}, {"b"}},
     ""},
    {"FreestyleFoulTakesTheNewestCoinsPoints",
     "1",
     "1",
     {json({"c1", "c2", "P"})},
     "b",
     {{"a", {"c1"}, 20, 0, {"c2"}, 2}},
     ""},
    {"FreestyleEndsWhenTheBoardIsEmptyWonByTheBestScore",
     "1",
     "2",
     {json({"c0"}), json::array(), json({"c1", "c2"})},
     "b",
     {{"a", json::array(), 50}, {"b", {"c1", "c2"}, 30}},
     "a"},
};

// Names each case after its row, so a failure shows the rule instead of an index. Row names must
// be unique and made of letters, digits or underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(GameServer, TurnRules, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- voice and the end ----

TEST_F(GameServerTurnsTest, TheVoiceCheckIsAnsweredToTheOtherPlayers) {
    Start();
    for (bool eligible : {true, false}) {
        game.setVoiceEligible(eligible);
        Say(a, "CVoiceChat", {{"msgType", "checkForOtherPlayerEligibility"}, {"destinationPid", ""}});
        // The answers of both rounds pile up in the recorded frames, so the newest one belongs to
        // the current setting. The empty destination in the question comes back filled with the
        // player who receives the answer.
        const auto answers = Sent(b, "SVoiceChat");
        ASSERT_FALSE(answers.empty());
        const json& message = answers.back()["voiceChatMsg"];
        EXPECT_EQ(message["msgType"], eligible ? "eligible" : "notEligible");
        EXPECT_EQ(message["srcPid"], a);
        EXPECT_EQ(message["destinationPid"], b);
    }
    EXPECT_TRUE(Sent(a, "SVoiceChat").empty()) << "the asker hears nothing back";
}

TEST_F(GameServerTurnsTest, TheEndsChestTypesAreChosenByTheKnob) {
    Start();
    game.setChestTypes("GOLD", "WOOD");
    // Ends the room directly with b as the winner. Since a was seated first, finding b at position
    // 0 shows that the positions follow the result and not the seats; the first chest type goes to
    // the winner and the second to the loser.
    game.endGame(room, b);
    const auto ends = Sent(a, "SGameEndMg");
    ASSERT_EQ(ends.size(), 1u);
    const json& positions = ends[0]["result"]["playerPositions"];
    EXPECT_EQ(positions[0]["player"]["pid"], b);
    EXPECT_EQ(positions[0]["chestRewardType"], "GOLD");
    EXPECT_EQ(positions[1]["chestRewardType"], "WOOD");
}

}  // namespace
