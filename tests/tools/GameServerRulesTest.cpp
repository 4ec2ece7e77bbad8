// The stand-in game server against players over loopback: a forged record is refused or dropped,
// the honest players hear nothing of it and the log says why once, while the honest path still
// works; reconnect replies carry only the current turn's strike; room state survives a mid-game
// switch and a bad bet; a too-deep frame closes only its connection; the record stays bounded.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/GameServerTestClient.h"
#include "tools/devserver/BackendPlayerStore.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/GameServer.h"

namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using Dir = devserver::GameFrame::Direction;

using gstest::Client;
using gstest::kBound;

// One player as the test sees it: the identity the store gave out plus the current connection. A
// reconnect replaces client and authtoken, while pid and token stay.
struct Player {
    std::string pid;
    std::string token;
    std::string authtoken;  // from SAuthSuccess
    std::unique_ptr<Client> client;

    // A client record of this player with its envelope.
    json record(const std::string& type, json fields = json::object()) const {
        json frame = {{"type", type}, {"src", "C"}, {"gameId", "brinzel"}, {"srcPid", pid}, {"seq", 1}};
        // The fields are laid over the envelope, so a field of the same name wins. seq is 1 in
        // each record; the tests send several per connection and do not depend on it rising.
        for (auto& [key, value] : fields.items()) frame[key] = value;
        return frame;
    }
    void send(const std::string& type, json fields = json::object()) const {
        client->send(record(type, std::move(fields)));
    }
};

// The server counts typeofinput 6 as a fire, which a checksum needs before it can pass the turn.
// Type 2, used further down, is only a move.
json fire() { return {{"args", {4096, 0, 100, 200}}, {"typeofinput", 6}}; }

// The helpers and members are public because the lambdas in the RoomCase table work on the fixture
// through a plain reference.
class GameServerRulesTest : public ::testing::Test {
  public:
    // The game server is attached to the server before start(), so /gs is served from the first
    // connection on. The default argument lets TEST_F build the fixture without options, while a
    // derived fixture can pass its own.
    explicit GameServerRulesTest(devserver::GameServerOptions options = {}) : game(server, store, std::move(options)) {
        server.start();
    }
    ~GameServerRulesTest() override {
        // The connections go first, then the server stops. Members are destroyed only after this
        // body, game before server, so without the stop the server could still be calling into a
        // game that is gone.
        players.clear();
        server.stop();
    }

    Player& connect(const std::string& duid) {
        // The store hands out pid and access token for the duid. The tests give each player a duid
        // of its own so that they stay separate players.
        auto [record, made] = store.loadOrCreate(duid, "", "0", json::object());
        auto p = std::make_unique<Player>();
        p->pid = record.pid;
        p->token = record.accessToken;
        // Held by pointer so that the Player& returned here survives later connect() calls that
        // make the vector grow.
        players.push_back(std::move(p));
        reconnect(*players.back(), false);
        return *players.back();
    }
    // A new connection of the player, with its authtoken when reconnecting.
    void reconnect(Player& p, bool withAuthtoken) {
        std::string target = "/gs?pid=" + p.pid + "&accessToken=" + p.token;
        if (withAuthtoken) target += "&authtoken=" + p.authtoken;
        // The new client is built before the old one is destroyed by the assignment, so for a
        // moment the player has two connections, and the server must let the newer one take over.
        p.client = std::make_unique<Client>(server.port(), target);
        auto auth = p.client->await("SAuthSuccess");
        // ASSERT_TRUE leaves only this function, which returns void as the macro requires. The
        // caller goes on, and the failure is already on record.
        ASSERT_TRUE(auth) << p.pid;
        p.authtoken = auth->value("authtoken", "");
    }

    // The players joined one room of that mode and its game started; the room id.
    // They join in the order given, which is the order of play.
    std::string startRoom(const std::vector<Player*>& seats, const std::string& mode = "2") {
        // The seats have to fill the mode, two for "2" and four for "4"; otherwise no game starts
        // and the waits below run out.
        for (Player* p : seats) {
            p->send("CJoinRoomMg", {{"betAmt", 100},
                                    {"modeId", mode},
                                    {"roomCode", "default"},
                                    {"roomJoinSpec", ""},
                                    {"rematchRoomId", nullptr},
                                    {"labels", {{"roomCardId", "card1"}}}});
            // Each player waits for its own ack before the next one joins. The joins travel on
            // separate connections and could otherwise be handled in any order. isSelf sets this
            // ack apart from the ones that announce other players.
            EXPECT_TRUE(p->client->await("SJoinRoomAckMg", [&](const json& f) { return f.value("isSelf", false); }));
        }
        std::string room;
        for (Player* p : seats) {
            // The last join starts the game, and each player is told. If no start arrives, room
            // stays empty.
            auto start = p->client->await("SGameStartMg");
            EXPECT_TRUE(start) << p->pid;
            if (start) room = start->value("roomId", "");
        }
        return room;
    }
    std::string finishedRoom(Player& a, Player& b) {
        const std::string room = startRoom({&a, &b});
        // Ends the game from the server's side with a as the winner. Both ends are awaited, so the
        // room is open for a rematch when this returns.
        game.endGame(room, a.pid);
        EXPECT_TRUE(a.client->await("SGameEndMg"));
        EXPECT_TRUE(b.client->await("SGameEndMg"));
        return room;
    }
    // Asks for a rematch: the finished room's id is given both as roomCode and as rematchRoomId.
    void rematchJoin(const Player& p, const std::string& room) const {
        p.send("CJoinRoomMg", {{"betAmt", 100},
                               {"modeId", "2"},
                               {"roomCode", room},
                               {"roomJoinSpec", ""},
                               {"rematchRoomId", room},
                               {"labels", json::object()}});
    }

    // Everything the server's I/O thread was given so far is handled once this returns.
    void settle() { game.roomOf(""); }
    // Every frame the player sent before is handled once this returns: the server reads a
    // connection in order, and this one's reply comes last.
    void barrier(Player& p) {
        // The counter gives each probe a room name of its own, so an earlier probe's reply cannot
        // be taken for this one's.
        static int n = 0;
        const std::string probe = "probe-" + std::to_string(++n);
        // No such room exists; the server answers such a request all the same and repeats the
        // roomId, which makes it a usable echo.
        p.send("CGetReconnectMg", {{"roomId", probe}, {"roomStarted", false}});
        EXPECT_TRUE(
            p.client->await("SBrinzelReconnectMg", [&](const json& f) { return f.value("roomId", "") == probe; }));
        settle();
    }

    // The types of the frames sent to the player after the frame numbered mark.
    std::vector<std::string> sentTo(const Player& p, std::uint64_t mark) const {
        // Selects by pid, so frames on earlier connections of the player count as well. A frame
        // cut in the record has null json, on which value() throws, so this is for tests with
        // short frames.
        std::vector<std::string> types;
        for (const auto& f : game.frames())
            if (f.number > mark && f.direction == Dir::Out && f.pid == p.pid) types.push_back(f.json.value("type", ""));
        return types;
    }
    std::optional<json> lastSentTo(const Player& p, const std::string& type) const {
        // Goes through the whole record from oldest to newest and keeps the last match. There is
        // no mark here, and the result is empty if nothing matches.
        std::optional<json> last;
        for (const auto& f : game.frames())
            if (f.direction == Dir::Out && f.pid == p.pid && f.json.value("type", "") == type) last = f.json;
        return last;
    }

    // The order matters: game is built on server and store and must be destroyed before them, and
    // players hold connections to the server.
    devserver::DevServer server;
    devserver::BackendPlayerStore store{nullptr, std::chrono::hours(1)};
    devserver::GameServer game;
    std::vector<std::unique_ptr<Player>> players;
};

// ---- forged records ----

struct ForgedCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique in the table.
    const char* name;
    bool finished;  // the room's game ended first (a rematch is open: a waits for it)
    // Who sends it: 0 a member, 2 the outsider.
    int sender;
    // Builds the record at run time, because pids and room ids do not exist yet when the table is
    // set up.
    std::function<json(const Player& sender, const std::string& room, const Player& outsider)> frame;
    const char* why;         // in the log line
    const char* senderGets;  // the one record the sender gets back, "" none
    int errorCode;           // of an SBetReject sent back
};

// GoogleTest finds this by argument type and prints the name for a case; by default it would dump
// the struct's raw bytes.
void PrintTo(const ForgedCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface and not through TestWithParam.
class ForgedRecords : public GameServerRulesTest, public ::testing::WithParamInterface<ForgedCase> {};

TEST_P(ForgedRecords, AreRefusedReachNobodyAndAreLoggedOnce) {
    const ForgedCase& c = GetParam();
    Player& a = connect("device-a");
    Player& b = connect("device-b");
    Player& outsider = connect("device-c");
    std::string room;
    if (c.finished) {
        room = finishedRoom(a, b);
        rematchJoin(a, room);  // someone waits: a forged reject would refund a, a forged join would join a
        // b's request must be out before the mark is taken, or it would look like something the
        // forged record had caused.
        ASSERT_TRUE(b.client->await("SRematchRequestMg"));
    } else {
        room = startRoom({&a, &b});
    }
    // Everything the setup caused has to be numbered before the mark is read, since sentTo()
    // counts each later frame as a result of the forgery.
    settle();
    const std::uint64_t mark = game.frameCount();
    const Player& sender = c.sender == 2 ? outsider : a;
    sender.client->send(c.frame(sender, room, outsider));
    // For a record that is dropped without a reply the log line is the only sign that it was
    // handled. The settle() after it lets a reply or a stray relay get on record before the
    // checks.
    ASSERT_TRUE(game.waitForLog(c.why, kBound)) << c.name;
    settle();

    EXPECT_EQ(game.logCount(c.why), 1u);
    // Counting all refusals also catches a second one logged for a different reason.
    EXPECT_EQ(game.logCount("refused"), 1u);
    for (const Player* p : {&a, &b, &outsider})
        if (p != &sender) EXPECT_EQ(sentTo(*p, mark), std::vector<std::string>{}) << p->pid;
    // An empty senderGets means that not a single frame goes back; otherwise it is exactly that
    // one.
    const std::vector<std::string> expected =
        std::string(c.senderGets).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.senderGets};
    EXPECT_EQ(sentTo(sender, mark), expected);
    if (c.errorCode != 0) {
        auto reject = lastSentTo(sender, "SBetReject");
        ASSERT_TRUE(reject);
        EXPECT_EQ(reject->value("errorCode", 0), c.errorCode);
    }
    // A forged join must not have seated the outsider anywhere.
    EXPECT_EQ(game.roomOf(outsider.pid), "");
}

// A well-formed join with the given code in both roomCode and rematchRoomId. A refusal can
// therefore only be due to the code or to who sends it.
json joinOf(const std::string& code, json bet = 100) {
    return {{"betAmt", bet},      {"modeId", "2"},         {"roomCode", code},
            {"roomJoinSpec", ""}, {"rematchRoomId", code}, {"labels", json::object()}};
}

// Each record is well formed except for the one point its case is about. Only the two forged
// rematch records get an answer, an SBetReject with -2; all others are dropped and leave nothing
// but the log line.
const ForgedCase kForged[] = {
    {"OutsiderRejectsTheRematch", true, 2,
     [](const Player& s, const std::string& room, const Player&) {
         return s.record("CRejectRematch", {{"oldRoomId", room}});
     },
     "never seated in room", "SBetReject", -2},
    {"OutsiderJoinsTheRematch", true, 2,
     [](const Player& s, const std::string& room, const Player&) { return s.record("CJoinRoomMg", joinOf(room)); },
     "not a player of room", "SBetReject", -2},
    {"OutsiderSendsAnEmojiIntoTheRoom", false, 2,
     [](const Player& s, const std::string& room, const Player&) {
         return s.record("CEmoji", {{"roomId", room}, {"emojiid", "e1"}});
     },
     "not seated in room", "", 0},
    {"OutsiderSendsTheTurnsInput", false, 2,
     [](const Player& s, const std::string& room, const Player&) {
         // Turn number and fire are what the server would accept from the player to move, so only
         // the seat is wrong.
         return s.record("CIssueInput", {{"roomId", room}, {"turnCntr", 1}, {"attribute", fire()}});
     },
     "not seated in room", "", 0},
    {"OutsiderLeavesTheRoomForAMember", false, 2,
     [](const Player& s, const std::string& room, const Player&) {
         // The room must keep its member: neither a nor b may be told of anyone leaving.
         return s.record("CLeaveRoomMg", {{"roomId", room}});
     },
     "not seated in room", "", 0},
    {"VoiceToAPlayerOutsideTheRoom", false, 0,
     [](const Player& s, const std::string& room, const Player& outsider) {
         // Here the sender is seated and the destination is not. The outsider must get nothing,
         // although it is connected and could be reached.
         return s.record("CVoiceChat", {{"roomId", room}, {"msgType", "mute"}, {"destinationPid", outsider.pid}});
     },
     "is not another player of room", "", 0},
    {"TurnCounterAsText", false, 0,
     [](const Player& s, const std::string& room, const Player&) {
         // The value is the current turn and only its JSON type is wrong. It has to be refused,
         // not converted.
         return s.record("CIssueInput", {{"roomId", room}, {"turnCntr", "1"}, {"attribute", fire()}});
     },
     "field turnCntr is not a 32-bit integer", "", 0},
    {"StrikeArgsAsText", false, 0,
     [](const Player& s, const std::string& room, const Player&) {
         return s.record("CIssueInput",
                         {{"roomId", room}, {"turnCntr", 1}, {"attribute", {{"args", {"x"}}, {"typeofinput", 6}}}});
     },
     "field attribute has an arg that is not a 32-bit integer", "", 0},
    {"ChecksumBeforeTheFire", false, 0,
     [](const Player& s, const std::string& room, const Player&) {
         // Turn 1 belongs to a, who joined first, so sender and turn number are right and only the
         // fire before it is lacking.
         return s.record("CCoinChecksum", {{"roomId", room},
                                           {"turnCntr", 1},
                                           {"checksum", "123"},
                                           {"pottedCoins", json::array()},
                                           {"coininfo", {0, 1, 2, 3}}});
     },
     "no fire in turn 1", "", 0},
    {"RoomCodeLongerThanTheLimit", false, 2,
     [](const Player& s, const std::string&, const Player&) {
         // 1000 characters against a limit of 64. The length is checked first, so this join is
         // dropped without the SBetReject an outsider's rematch join gets.
         return s.record("CJoinRoomMg", joinOf(std::string(1000, '7')));
     },
     "field roomCode is longer than 64 characters", "", 0},
    {"UnknownRecordType", false, 0,
     [](const Player& s, const std::string& room, const Player&) {
         // This is a type the server sends. Coming from a client it is unknown and must not end
         // the game.
         return s.record("SGameEndMg", {{"roomId", room}});
     },
     "unknown record type", "", 0},
};

INSTANTIATE_TEST_SUITE_P(GameServer, ForgedRecords, ::testing::ValuesIn(kForged),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameServerRulesTest, RelayedRecordsNameTheSenderTheServerAuthenticated) {
    Player& a = connect("device-a");
    Player& b = connect("device-b");
    const std::string room = startRoom({&a, &b});
    // in is the client's record type and out the server's. The relayed content sits in an object
    // under the key nested, and fields are expected there unchanged.
    struct Relay {
        const char* in;
        const char* out;
        const char* nested;
        json fields;
    };
    const Relay relays[] = {
        {"CEmoji", "SEmoji", "emoji", {{"emojiid", "e7"}}},
        {"CTextChat", "STextChat", "textChat", {{"encodedText", "hi"}}},
        {"CVoiceChat", "SVoiceChat", "voiceChatMsg", {{"msgType", "mute"}, {"destinationPid", ""}}}};
    for (const auto& relay : relays) {
        json frame = a.record(relay.in, relay.fields);
        // Set here and not in fields, because the loop below expects each of the fields again
        // inside the nested object.
        frame["roomId"] = room;
        frame["srcPid"] = b.pid;  // posing as the other player
        a.client->send(frame);
        auto got = b.client->await(relay.out);
        ASSERT_TRUE(got) << relay.in;
        // The pid comes from the authenticated connection, not from the record.
        EXPECT_EQ(got->at(relay.nested).at("srcPid"), a.pid) << relay.in;
        for (auto& [key, value] : relay.fields.items()) EXPECT_EQ(got->at(relay.nested).at(key), value) << relay.in;
    }
    settle();
    // A wrong srcPid is replaced, not refused, so the log stays without a refusal.
    EXPECT_EQ(game.logCount("refused"), 0u);
}

TEST_F(GameServerRulesTest, HonestPathsStillWork) {
    // A member's reject reaches the other member, and the one waiting is refunded.
    {
        // Each block uses players of its own. Those of earlier blocks stay connected until the
        // fixture ends, and sharing them would mix up their rooms.
        Player& a = connect("device-a");
        Player& b = connect("device-b");
        const std::string room = finishedRoom(a, b);
        rematchJoin(a, room);
        ASSERT_TRUE(b.client->await("SRematchRequestMg"));
        b.send("CRejectRematch", {{"oldRoomId", room}});
        EXPECT_TRUE(a.client->await("SRejectRematch", [&](const json& f) { return f.value("pid", "") == b.pid; }));
        // The one who waited gets -3, which sets an honest refusal of the rematch apart from the
        // -2 for forged records.
        EXPECT_TRUE(a.client->await("SBetReject", [](const json& f) { return f.value("errorCode", 0) == -3; }));
    }
    // Members' rematch joins form the next room.
    {
        Player& c = connect("device-c");
        Player& d = connect("device-d");
        const std::string room = finishedRoom(c, d);
        rematchJoin(c, room);
        rematchJoin(d, room);
        // Keeps the first game's start from being taken for the next one's.
        auto next = [&](const json& f) { return f.value("roomId", "") != room; };
        EXPECT_TRUE(c.client->await("SGameStartMg", next));
        EXPECT_TRUE(d.client->await("SGameStartMg", next));
    }
    // A voice record with a destination reaches that member only.
    {
        Player& e = connect("device-e");
        Player& f = connect("device-f");
        Player& g = connect("device-g");
        Player& h = connect("device-h");
        const std::string room = startRoom({&e, &f, &g, &h}, "4");
        settle();
        const std::uint64_t mark = game.frameCount();
        e.send("CVoiceChat", {{"roomId", room}, {"msgType", "eligible"}, {"destinationPid", g.pid}});
        auto got = g.client->await("SVoiceChat");
        ASSERT_TRUE(got);
        EXPECT_EQ(got->at("voiceChatMsg").at("srcPid"), e.pid);
        // g has its record by now. Settling puts any copy sent to someone else on record too, so
        // the three empty lists mean something.
        settle();
        EXPECT_EQ(sentTo(f, mark), std::vector<std::string>{});
        EXPECT_EQ(sentTo(h, mark), std::vector<std::string>{});
        // The sender gets no echo either.
        EXPECT_EQ(sentTo(e, mark), std::vector<std::string>{});
    }
    EXPECT_EQ(game.logCount("refused"), 0u);
}

// ---- turns and reconnect ----

TEST_F(GameServerRulesTest, AReconnectReplyCarriesOnlyTheCurrentTurnsStrike) {
    Player& a = connect("device-a");
    Player& b = connect("device-b");
    const std::string room = startRoom({&a, &b});
    // a plays turn 1 in full: the fire, then the checksum that passes the turn to b.
    a.send("CIssueInput", {{"roomId", room}, {"turnCntr", 1}, {"attribute", fire()}});
    a.send("CCoinChecksum", {{"roomId", room},
                             {"turnCntr", 1},
                             {"checksum", "CARROM_OKEY"},
                             {"pottedCoins", json::array()},
                             {"coininfo", json::array()}});
    ASSERT_TRUE(b.client->await("SGameStateMessage", [](const json& f) { return f["state"]["turnCntr"] == 2; }));

    // The server drops the connection, the player returns with its authtoken and asks for the
    // room's state. A lambda that returns a value cannot use ASSERT, so a reply that does not come
    // turns into a null json.
    auto askAfterReconnect = [&](Player& p) {
        game.dropSocket(p.pid);
        reconnect(p, true);
        p.send("CGetReconnectMg", {{"roomId", room}, {"roomStarted", true}});
        auto reply = p.client->await("SBrinzelReconnectMg");
        EXPECT_TRUE(reply);
        return reply.value_or(json());
    };
    // Turn 2 (b's) has no input yet: turn 1's fire must not be replayed.
    json reply = askAfterReconnect(a);
    EXPECT_FALSE(reply.contains("lastStrikeAttr")) << reply.dump();
    EXPECT_EQ(reply["gameState"]["turnCntr"], 2);
    EXPECT_EQ(reply["roomExpired"], false);

    json strike = {{"args", {1, 2, 3, 4}}, {"typeofinput", 6}};
    b.send("CIssueInput", {{"roomId", room}, {"turnCntr", 2}, {"attribute", strike}});
    // b's input and a's reconnect travel on different connections. Waiting for the relay to a
    // makes sure that the server has the strike before a asks again.
    ASSERT_TRUE(game.waitForFrame(devserver::GameServer::Is(Dir::Out, "SIssueInput", a.pid), kBound));
    reply = askAfterReconnect(a);
    EXPECT_EQ(reply.value("lastStrikeAttr", json()), strike);
    // Counts over both replies: only the second, asked during turn 2 after b's fire, may carry a
    // strike.
    std::size_t replies = 0;
    for (const auto& f : game.frames())
        if (devserver::GameServer::Is(Dir::Out, "SBrinzelReconnectMg", a.pid)(f) && f.json.contains("lastStrikeAttr"))
            ++replies;
    EXPECT_EQ(replies, 1u);
}

TEST_F(GameServerRulesTest, OnlyTheTurnPlayersChecksumOfTheCurrentTurnAfterItsFirePassesTheTurn) {
    Player& a = connect("device-a");
    Player& b = connect("device-b");
    const std::string room = startRoom({&a, &b});
    // Well formed for any player and turn, so each call below differs only in who sends it and for
    // which turn.
    auto checksum = [&](const Player& p, int turn) {
        p.send("CCoinChecksum", {{"roomId", room},
                                 {"turnCntr", turn},
                                 {"checksum", "42"},
                                 {"pottedCoins", json::array()},
                                 {"coininfo", {0, 1, 4096, 4096}}});
    };
    a.send("CIssueInput", {{"roomId", room}, {"turnCntr", 1}, {"attribute", {{"args", {1, 2}}, {"typeofinput", 2}}}});
    checksum(a, 1);  // a move is no fire
    // Holds back until a's early checksum has been turned down, so that it cannot be judged after
    // the fire sent further down.
    ASSERT_TRUE(game.waitForLog("no fire in turn 1", kBound));
    // This runs on b's connection and may be handled before or after a's fire; in neither case may
    // it pass the turn.
    checksum(b, 1);  // not b's turn: the others' checksums are not the authority
    a.send("CIssueInput", {{"roomId", room}, {"turnCntr", 1}, {"attribute", fire()}});
    checksum(a, 2);  // not the current turn
    ASSERT_TRUE(game.waitForLog("turn 2 is not the current turn 1", kBound));
    checksum(a, 1);
    auto state = b.client->await("SGameStateMessage", [](const json& f) { return f["state"]["turnCntr"] == 2; });
    ASSERT_TRUE(state);
    // The new state carries the checksum and coins that a reported with the checksum that was
    // accepted.
    EXPECT_EQ((*state)["state"]["lastValidChecksum"], "42");
    EXPECT_EQ((*state)["state"]["coininfo"], json({0, 1, 4096, 4096}));
    settle();
    std::size_t passes = 0;
    // Counted after settling, so a pass set off by one of the refused checksums would show up as a
    // third state.
    for (const auto& f : game.frames())
        if (devserver::GameServer::Is(Dir::Out, "SGameStateMessage", b.pid)(f)) ++passes;
    EXPECT_EQ(passes, 2u);  // the first state and one pass
}

// ---- room state ----

struct RoomCase {
    const char* name;
    // Runs against a started room of a and b, c connected elsewhere.
    std::function<void(GameServerRulesTest& t, Player& a, Player& b, Player& c, const std::string& room)> run;
};

void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

class RoomState : public GameServerRulesTest, public ::testing::WithParamInterface<RoomCase> {};

TEST_P(RoomState, StaysSound) {
    Player& a = connect("device-a");
    Player& b = connect("device-b");
    Player& c = connect("device-c");
    const std::string room = startRoom({&a, &b});
    // An ASSERT inside run leaves only the lambda, so nothing that depends on it may follow here.
    GetParam().run(*this, a, b, c, room);
}

const RoomCase kRoomCases[] = {
    {"JoiningAnotherRoomMidGameLeavesTheFirst",
     [](GameServerRulesTest& t, Player& a, Player& b, Player& c, const std::string& room) {
         // card2 differs from the card1 of startRoom(), so this join leads to another room, while
         // a is still seated in a running one.
         a.send("CJoinRoomMg",
                {{"betAmt", 100}, {"modeId", "2"}, {"roomCode", "default"}, {"labels", {{"roomCardId", "card2"}}}});
         // b must hear of the departure with the old room's id, before the room ends for want of
         // players.
         auto left = b.client->await("SRoomLeaveMg");
         ASSERT_TRUE(left);
         EXPECT_EQ(left->value("pid", ""), a.pid);
         EXPECT_EQ(left->value("roomId", ""), room);
         // Left with one player, the room ends, the one who stayed first.
         auto end = b.client->await("SGameEndMg");
         ASSERT_TRUE(end);
         EXPECT_EQ((*end)["result"]["playerPositions"][0]["player"]["pid"], b.pid);
         EXPECT_EQ((*end)["result"]["playerPositions"].size(), 1u);
         // Skips the ack of the first room. roomOf() must then agree with the new one: a player
         // sits in one room at a time.
         auto ack = a.client->await("SJoinRoomAckMg", [&](const json& f) { return f.value("roomId", "") != room; });
         ASSERT_TRUE(ack);
         EXPECT_EQ(t.game.roomOf(a.pid), ack->value("roomId", ""));
         // The remaining player's input finds a finished room, not a turn index past its players.
         b.send("CIssueInput", {{"roomId", room}, {"turnCntr", 1}, {"attribute", fire()}});
         EXPECT_TRUE(t.game.waitForLog("room " + room + " is not in play", kBound));
         // And the new room plays on with the next player.
         c.send("CJoinRoomMg",
                {{"betAmt", 100}, {"modeId", "2"}, {"roomCode", "default"}, {"labels", {{"roomCardId", "card2"}}}});
         // a was waiting alone in the new room, and c fills the second seat, which starts its
         // game.
         EXPECT_TRUE(a.client->await("SGameStartMg"));
     }},
    {"ABetBelowZeroIsRefused",
     [](GameServerRulesTest& t, Player&, Player&, Player& c, const std::string&) {
         t.settle();
         const std::uint64_t mark = t.game.frameCount();
         // A bet is taken off the coins at the start, so a negative one would add to them.
         c.send("CJoinRoomMg",
                {{"betAmt", -1000000}, {"modeId", "2"}, {"roomCode", "default"}, {"labels", json::object()}});
         auto reject = c.client->await("SBetReject");
         ASSERT_TRUE(reject);
         EXPECT_EQ(reject->value("errMsg", ""), "Invalid bet");
         EXPECT_EQ(reject->value("errorCode", 0), -1);
         t.settle();
         // The refusal is the only frame: no ack came first, and so no seat was given.
         EXPECT_EQ(t.sentTo(c, mark), std::vector<std::string>{"SBetReject"});
         EXPECT_EQ(t.game.roomOf(c.pid), "");
         EXPECT_EQ(t.game.logCount("bet -1000000 below zero"), 1u);
     }},
    {"ASecondJoinOfTheWaitingRoomIsNoSecondSeat",
     [](GameServerRulesTest& t, Player&, Player&, Player& c, const std::string&) {
         // The room card is one no other player here uses, so c waits alone and only its own
         // second join could fill the room.
         json join = {{"betAmt", 1}, {"modeId", "2"}, {"roomCode", "default"}, {"labels", {{"roomCardId", "solo"}}}};
         c.send("CJoinRoomMg", join);
         c.send("CJoinRoomMg", join);
         // The checks below are about something that must not happen, so they need a definite end:
         // after the barrier both joins have been handled.
         t.barrier(c);
         std::size_t acks = 0;
         for (const auto& f : t.game.frames())
             if (devserver::GameServer::Is(Dir::Out, "SJoinRoomAckMg", c.pid)(f)) {
                 ++acks;
                 // Both acks must show one player. The repeated join is acknowledged again but
                 // adds no seat.
                 EXPECT_EQ(f.json["playerDisplayInfo"].size(), 1u);
             }
         EXPECT_EQ(acks, 2u);
         for (const auto& f : t.game.frames())
             EXPECT_FALSE(devserver::GameServer::Is(Dir::Out, "SGameStartMg", c.pid)(f));
     }},
};

INSTANTIATE_TEST_SUITE_P(GameServer, RoomState, ::testing::ValuesIn(kRoomCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- limits ----

TEST_F(GameServerRulesTest, AReplacedConnectionIsReadOnUntilItsClientClosesIt) {
    Player& a = connect("device-a");
    Player& b = connect("device-b");
    const std::string room = startRoom({&a, &b});
    // Moving the client out keeps the old connection open; otherwise the assignment in reconnect()
    // would close it.
    auto old = std::move(a.client);
    reconnect(a, false);
    // A client moving to another server sends its leave on the old connection, which may arrive
    // after the new one authenticated.
    old->send(a.record("CLeaveRoomMg", {{"roomId", room}}));
    EXPECT_TRUE(b.client->await("SRoomLeaveMg", [&](const json& f) { return f.value("pid", "") == a.pid; }));
    EXPECT_EQ(game.roomOf(a.pid), "");
    // A bound of 0 ms only looks at what has arrived so far: the leave is not reported to the
    // player's own new connection.
    EXPECT_FALSE(a.client->await("SRoomLeaveMg", nullptr, std::chrono::milliseconds(0)));
}

TEST_F(GameServerRulesTest, ATooDeepFrameClosesOnlyItsConnection) {
    Player& a = connect("device-a");
    Player& b = connect("device-b");
    const std::string room = startRoom({&a, &b});
    settle();
    const std::uint64_t mark = game.frameCount();
    // Sent as plain text. The brackets are balanced, so only the depth is at fault.
    a.client->sendText(std::string(100000, '[') + std::string(100000, ']'));
    // The refused client learns the reason from the close code.
    EXPECT_EQ(a.client->closeCode(), static_cast<int>(websocket::close_code::too_big));
    EXPECT_EQ(game.logCount("a frame nested deeper than 256"), 1u);
    // Losing the connection is not leaving the room, so b is told nothing and a's seat stays
    // reserved.
    EXPECT_EQ(sentTo(b, mark), std::vector<std::string>{});
    // The others are still served, and the player may come back to its seat.
    reconnect(a, true);
    b.send("CEmoji", {{"roomId", room}, {"emojiid", "e1"}});
    EXPECT_TRUE(a.client->await("SEmoji"));
    EXPECT_EQ(game.roomOf(a.pid), room);
}

TEST_F(GameServerRulesTest, TheRecordAndTheLogStayBoundedOverManyFrames) {
    const devserver::GameServerOptions defaults;
    Player& a = connect("device-a");
    Player& b = connect("device-b");
    const std::string room = startRoom({&a, &b});
    constexpr int kFrames = 100000;
    std::vector<std::string> texts;
    for (int i = 0; i < kFrames; ++i) {
        // Every other frame is refused and logged: the log must stay bounded too.
        texts.push_back(
            a.record("CEmoji", {{"roomId", i % 2 ? room : "room-elsewhere"}, {"emojiid", "e" + std::to_string(i)}})
                .dump());
    }
    a.client->sendTexts(texts);
    const std::uint64_t relayed = kFrames / 2;
    // Bounded generously: under the sanitizers on a loaded machine the frames take many seconds.
    ASSERT_TRUE(b.client->await(
        "SEmoji", [&](const json& f) { return f["emoji"]["emojiid"] == "e" + std::to_string(kFrames - 1); }, 120s));
    settle();
    // 100000 frames in and 50000 relayed out make at least 150000. The frames of sign-in and
    // joining come on top, hence no exact figure. The count is a total and goes on although the
    // record drops its oldest frames.
    EXPECT_GE(game.frameCount(), static_cast<std::uint64_t>(kFrames) + relayed);
    auto frames = game.frames();
    EXPECT_EQ(frames.size(), defaults.recordLimit);
    for (const auto& f : frames) EXPECT_LE(f.text.size(), defaults.recordTextLimit);
    // With 50000 refusals logged the log is full, and its size is exactly the limit.
    EXPECT_EQ(game.log().size(), defaults.logLimit);
    EXPECT_LE(game.connections().size(), defaults.recordLimit);
}

TEST_F(GameServerRulesTest, ALongFrameIsCutInTheRecordAndStillHandled) {
    Player& a = connect("device-a");
    Player& b = connect("device-b");
    const std::string room = startRoom({&a, &b});
    const std::string big = std::string(1024 * 1024, 'x');
    a.send("CTextChat", {{"roomId", room}, {"encodedText", big}});
    auto got = b.client->await("STextChat");
    ASSERT_TRUE(got);
    // The cut concerns the record alone: the other player gets the full 1 MiB.
    EXPECT_EQ(got->at("textChat").at("encodedText"), big);
    settle();
    std::size_t cut = 0;
    for (const auto& f : game.frames())
        if (f.textCut) {
            ++cut;
            EXPECT_EQ(f.text.size(), devserver::GameServerOptions{}.recordTextLimit);
            // Cut text is no longer valid JSON, so such an entry has no parsed form, and code that
            // reads the record has to expect null.
            EXPECT_TRUE(f.json.is_null());
        }
    EXPECT_EQ(cut, 2u);  // the frame in and its relay out
}

TEST_F(GameServerRulesTest, APidLongerThanTheLimitIsRefusedAtAuthentication) {
    // Connects directly and not through connect(), since that takes its pid from the store and
    // expects the sign-in to succeed.
    Client client(server.port(), "/gs?pid=" + std::string(5000, '1') + "&accessToken=t");
    auto fail = client.await("SAuthFail");
    ASSERT_TRUE(fail);
    EXPECT_EQ(fail->value("pid", ""), std::string(5000, '1'));
    // The refusal comes as a record first and then as the close, so the client can read why before
    // the connection ends.
    EXPECT_EQ(client.closeCode(), static_cast<int>(websocket::close_code::policy_error));
    EXPECT_EQ(game.logCount("pid longer than 64 characters"), 1u);
}

// ---- the turn limit ----

class GameServerTurnLimitTest : public GameServerRulesTest {
  protected:
    // The base class builds the game server in its constructor, so the options have to be ready by
    // then. WithTurnLimit() is static because no object exists yet at that point.
    GameServerTurnLimitTest() : GameServerRulesTest(WithTurnLimit()) {}
    static devserver::GameServerOptions WithTurnLimit() {
        devserver::GameServerOptions options;
        // With two players that is one turn each.
        options.turnLimit = 2;
        return options;
    }
};

TEST_F(GameServerTurnLimitTest, TheRoomEndsAfterTheLastTurnWonByItsPlayerAndItsRematchOpens) {
    Player& a = connect("device-a");
    Player& b = connect("device-b");
    const std::string room = startRoom({&a, &b});
    int turn = 1;
    for (Player* p : {&a, &b}) {
        // Each player waits until the state shows its own turn. Playing earlier would be refused
        // as not the current turn, because a's checksum and b's input come over different
        // connections.
        ASSERT_TRUE(
            p->client->await("SGameStateMessage", [&](const json& f) { return f["state"]["turnCntr"] == turn; }));
        p->send("CIssueInput", {{"roomId", room}, {"turnCntr", turn}, {"attribute", fire()}});
        // pottedCoins and coininfo are left out here, and the checksum still passes the turn.
        p->send("CCoinChecksum", {{"roomId", room}, {"turnCntr", turn}, {"checksum", "CARROM_OKEY"}});
        ++turn;
    }
    auto end = a.client->await("SGameEndMg");
    ASSERT_TRUE(end);
    const auto& positions = (*end)["result"]["playerPositions"];
    ASSERT_EQ(positions.size(), 2u);
    // The limit of 2 is reached with b's turn, so b as the last to play comes first and a second.
    EXPECT_EQ(positions[0]["player"]["pid"], b.pid);
    EXPECT_EQ(positions[1]["player"]["pid"], a.pid);
    rematchJoin(a, room);
    EXPECT_TRUE(b.client->await("SRematchRequestMg"));
}

// ---- Start context and coins ----------------------------------------------------------------------

TEST_F(GameServerRulesTest, TheStartCarriesEachPlayersEquipmentAndTheFeeAndWinningsReachTheRecords) {
    Player& a = connect("device-a");
    Player& b = connect("device-b");
    // a plays a striker of the catalogue at its owned level; b names nothing the catalogue has.
    store.update(a.pid, [](devserver::BackendPlayer& p) {
        p.profile = {{"preference", {{"strikerID", "default_striker"}, {"puckID", "no_such_puck"}}},
                     {"equipment", {{"default_striker", {{"level", 0}}}}},
                     {"economy", {{"coins", 1000}}}};
    });
    // b has no preference at all, a names a puck that does not exist. Both must end up with the
    // default equipment, so the loop below can hold them to the same values.
    store.update(b.pid, [](devserver::BackendPlayer& p) { p.profile = {{"economy", {{"coins", 500}}}}; });
    const std::string room = startRoom({&a, &b});
    ASSERT_FALSE(room.empty());
    json start;
    // startRoom() has already taken the start from the clients, so it is read from the server's
    // record instead.
    for (const auto& f : game.frames())
        if (devserver::GameServer::Is(Dir::Out, "SGameStartMg", a.pid)(f)) start = f.json;
    ASSERT_TRUE(start.is_object());
    // The physics context is JSON text inside the JSON record and has to be parsed a second time.
    const json context = json::parse(start["gameStartInfo"]["gameData"]["gameStartPhysicsContext"].get<std::string>());
    const json physics = devserver::GameServer::PackagedPhysics();
    EXPECT_EQ(context.at("spenitrationdepth"), physics.at("spenitrationdepth"));
    EXPECT_EQ(context.at("simaccelerationfactor"), physics.at("simaccelerationfactor"));
    for (const Player* p : {&a, &b}) {
        const json& entry = context.at("playerSpecificInfo").at(p->pid);
        EXPECT_EQ(entry.at("strikerID").at("strikerId"), "default_striker") << p->pid;
        EXPECT_EQ(entry.at("puckID").at("puckId"), "default_puck") << p->pid;
        // The key is spelled strickerPhysicsMap in the packaged data and must be used that way.
        EXPECT_EQ(entry.at("strikerPhysics"), physics.at("strickerPhysicsMap").at("default")) << p->pid;
        EXPECT_EQ(entry.at("puckPhysics"), physics.at("puckPhysicsMap").at("default")) << p->pid;
        EXPECT_EQ(entry.at("strikerSize"), 77824) << p->pid;
    }
    // Looks the player up anew on each call, so it shows the coins as they are at that moment. The
    // pid must exist in the store.
    auto coins = [&](const Player& p) { return store.find(p.pid)->profile["economy"]["coins"].get<std::int64_t>(); };
    // The bet of 100 is taken from both at the start: 1000 becomes 900 and 500 becomes 400.
    EXPECT_EQ(coins(a), 900);
    EXPECT_EQ(coins(b), 400);

    game.endGame(room, b.pid);
    // The winnings are booked when the game ends, so the coins are read again only after the end
    // has arrived.
    auto end = a.client->await("SGameEndMg");
    ASSERT_TRUE(end);
    const json& positions = (*end)["result"]["playerPositions"];
    EXPECT_EQ(positions.at(0).at("player").at("pid"), b.pid);
    // The winner takes both bets, 2 x 100 = 200, which brings b from 400 to 600. a lost its bet at
    // the start and stays at 900.
    EXPECT_EQ(positions.at(0).at("winnings"), 200);
    EXPECT_EQ(coins(a), 900);
    EXPECT_EQ(coins(b), 600);
}

// What a player unlocked at the backend and equipped is what its room starts with: the stand-in
// backend's catalogue, not the player load's, which holds only the defaults.
TEST_F(GameServerRulesTest, TheStartCarriesAnUnlockedStrikerAndASpecialPuckFromTheBackendsCatalogue) {
    Player& a = connect("device-a");
    Player& b = connect("device-b");
    // The profile has to be in the store before the room starts, because the start record is built
    // from it.
    store.update(a.pid, [](devserver::BackendPlayer& p) {
        p.profile = {{"preference", {{"strikerID", "Comet"}, {"puckID", "ember_puck"}}},
                     {"equipment", {{"Comet", {{"level", 1}}}, {"ember_puck", {{"level", 2}}}}},
                     {"economy", {{"coins", 1000}}}};
    });
    store.update(b.pid, [](devserver::BackendPlayer& p) { p.profile = {{"economy", {{"coins", 1000}}}}; });
    ASSERT_FALSE(startRoom({&a, &b}).empty());
    json start;
    // Read from the start sent to b, since the opponent too must get a's equipment.
    for (const auto& f : game.frames())
        if (devserver::GameServer::Is(Dir::Out, "SGameStartMg", b.pid)(f)) start = f.json;
    ASSERT_TRUE(start.is_object());
    const json context = json::parse(start["gameStartInfo"]["gameData"]["gameStartPhysicsContext"].get<std::string>());
    const json& entry = context.at("playerSpecificInfo").at(a.pid);
    EXPECT_EQ(entry.at("strikerID"), json({{"strikerId", "Comet"}, {"strikerLevel", 1}}));
    EXPECT_EQ(entry.at("puckID"), json({{"puckId", "ember_puck"}, {"puckLevel", 2}}));
    // Differs from the 77824 of the default striker, so the size must come from the chosen
    // striker's own entry.
    EXPECT_EQ(entry.at("strikerSize"), 73728);
}

}  // namespace
