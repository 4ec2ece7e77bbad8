// The stand-in realtime game server (tools/devserver/GameServer.h). Everything but the record runs
// on the DevServer's I/O thread; the record is guarded for the tests that read it.
#include "tools/devserver/GameServer.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <fstream>
#include <future>
#include <limits>
#include <random>
#include <set>

#include "platform/http/FormEncoding.h"
#include "platform/json/JsonRecord.h"
#include "tools/devserver/BackendChests.h"
#include "tools/devserver/BackendEquipment.h"
#include "tools/devserver/BackendRoutes.h"

namespace devserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using json = nlohmann::json;

namespace {

// Wall-clock time, used for the sendTime of envelopes. The turn clock runs on steady_clock instead
// (Room::turnSent), so a change of the system time neither shortens nor lengthens a turn.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Each digit is one draw from 0 to 15, so it carries four bits: the 32 digits of an authtoken hold
// 128. The random device is thread_local, so calls from different threads share no state and need
// no lock.
std::string randomHex(std::size_t digits) {
    static thread_local std::random_device device;
    static const char* hex = "0123456789abcdef";
    std::uniform_int_distribution<int> digit(0, 15);
    std::string text;
    for (std::size_t i = 0; i < digits; ++i) text += hex[digit(device)];
    return text;
}

// Builds the list of base records an envelope carries, from the type itself up to the root. SEmoji
// gives SEmoji, BZSrMsg, ServerRoomMessage, ServerMessage; SGameStartMg gives three entries and
// SAuthSuccess two. A new room record has to be entered in one of the two sets, or it goes out
// with ServerMessage as its sole base.
std::vector<std::string> basesOf(const std::string& type) {
    static const std::set<std::string> bzRoom = {
        "SGameStateMessage", "SIssueInput", "SCoinChecksumFailure", "STurnReject", "SEmoji", "SVoiceChat", "STextChat"};
    static const std::set<std::string> room = {
        "SJoinRoomAckMg", "SRoomLeaveMg", "SGameStartMg",           "SGameEndMg",
        "SReconnectMg",   "SBGFGEvent",   "SPlayerConnectionIssue", "SPlayerReconnected"};
    if (bzRoom.count(type)) return {type, "BZSrMsg", "ServerRoomMessage", "ServerMessage"};
    if (type == "SBrinzelReconnectMg") return {type, "SReconnectMg", "ServerRoomMessage", "ServerMessage"};
    if (room.count(type)) return {type, "ServerRoomMessage", "ServerMessage"};
    return {type, "ServerMessage"};
}

// Bounds text that a peer chose before it goes into a log line. The limit counts bytes kept, and
// the dots come on top: "abcdef" with limit 4 becomes "abcd...", seven bytes. Text of exactly the
// limit stays whole.
std::string cut(const std::string& text, std::size_t limit) {
    return text.size() <= limit ? text : text.substr(0, limit) + "...";
}

// The JSON types of the client records' fields. A missing or null field takes its default; a field
// of another type refuses the whole frame: acting on part of a forged record, or relaying a value
// the other clients cannot decode, would be worse than dropping it.
enum class Kind { Text, Id, Int32, Int64, Boolean, Labels, Strike, Texts, Int32s };

// One row of the schema: a key of a client record and the kind its value must have when it is
// present and not null.
struct Field {
    const char* name;
    Kind kind;
};

// The record types a client may send and the fields checked in them. The handlers read these
// fields with get<T>() and rely on this check having passed, so a field that a handler starts to
// read belongs here first. Fields not listed are not refused; they stay in the frame and travel on
// with relayed records.
const std::map<std::string, std::vector<Field>>& Schema() {
    static const std::map<std::string, std::vector<Field>> schema = {
        {"CJoinRoomMg",
         {{"betAmt", Kind::Int64},
          {"modeId", Kind::Text},
          {"roomCode", Kind::Id},
          {"roomJoinSpec", Kind::Text},
          {"rematchRoomId", Kind::Id},
          {"labels", Kind::Labels}}},
        {"CRejectRematch", {{"oldRoomId", Kind::Id}}},
        {"CLeaveRoomMg", {{"roomId", Kind::Id}}},
        {"CGetReconnectMg", {{"roomId", Kind::Id}, {"roomStarted", Kind::Boolean}}},
        {"CIssueInput", {{"roomId", Kind::Id}, {"turnCntr", Kind::Int32}, {"attribute", Kind::Strike}}},
        {"CCoinChecksum",
         {{"roomId", Kind::Id},
          {"turnCntr", Kind::Int32},
          {"checksum", Kind::Text},
          {"pottedCoins", Kind::Texts},
          {"coininfo", Kind::Int32s}}},
        {"CEmoji", {{"roomId", Kind::Id}, {"emojiid", Kind::Text}}},
        {"CTextChat", {{"roomId", Kind::Id}, {"encodedText", Kind::Text}}},
        {"CVoiceChat", {{"roomId", Kind::Id}, {"msgType", Kind::Text}, {"destinationPid", Kind::Id}}},
        {"CPingMg", {}},
        {"CBGFGEvent", {{"roomId", Kind::Id}, {"isFg", Kind::Boolean}}},
    };
    return schema;
}

// The range test behind the integer kinds. It expects high to be zero or more, because the
// unsigned branch casts it; a floating-point number such as 3.0 is no integer here and fails.
bool isInt(const json& v, std::int64_t low, std::int64_t high) {
    // The parser stores non-negative integers as unsigned, and this test must come first:
    // 9223372036854775808 read as int64 would turn negative and could pass the lower branch.
    // Compared unsigned, it exceeds the highest int64 and is refused. For a 32-bit field
    // 2147483647 passes and 2147483648 does not.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(high);
    if (v.is_number_integer()) return v.get<std::int64_t>() >= low && v.get<std::int64_t>() <= high;
    return false;
}
bool isInt32(const json& v) {
    return isInt(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
}

// Why the value is not of the kind, or empty.
std::string mismatch(const json& v, Kind kind, std::size_t idLimit) {
    // Every result is worded to follow "field <name> " in the caller's message, so a wrong roomId
    // reads "field roomId is not a text". An empty result means the value fits.
    switch (kind) {
        case Kind::Text:
            return v.is_string() ? "" : "is not a text";
        case Kind::Id:
            if (!v.is_string()) return "is not a text";
            // Ids become map keys and parts of log lines and replies, so their length is bounded
            // here, in bytes. An id of exactly idLimit bytes is accepted.
            return v.get_ref<const std::string&>().size() > idLimit
                       ? "is longer than " + std::to_string(idLimit) + " characters"
                       : "";
        case Kind::Int32:
            return isInt32(v) ? "" : "is not a 32-bit integer";
        case Kind::Int64:
            return isInt(v, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max())
                       ? ""
                       : "is not a 64-bit integer";
        case Kind::Boolean:
            return v.is_boolean() ? "" : "is not a boolean";
        case Kind::Labels:
            if (!v.is_object()) return "is not an object";
            // The label values are checked one by one because join() copies each with
            // get<std::string>(), which throws on another type.
            for (const auto& item : v.items())
                if (!item.value().is_string()) return "has a label that is not a text";
            return "";
        // A strike is stored and relayed whole to the other players. Its typeofinput and args are
        // checked when present, and both may be missing; input() then reads a missing typeofinput
        // as -1, which is no fire.
        case Kind::Strike: {
            if (!v.is_object()) return "is not an object";
            if (v.contains("typeofinput") && !isInt32(v["typeofinput"]))
                return "has a typeofinput that is not an integer";
            if (v.contains("args")) {
                if (!v["args"].is_array()) return "has args that are not a list";
                for (const auto& a : v["args"])
                    if (!isInt32(a)) return "has an arg that is not a 32-bit integer";
            }
            return "";
        }
        case Kind::Texts:
            if (!v.is_array()) return "is not a list";
            for (const auto& a : v)
                if (!a.is_string()) return "has an entry that is not a text";
            return "";
        case Kind::Int32s:
            if (!v.is_array()) return "is not a list";
            for (const auto& a : v)
                if (!isInt32(a)) return "has an entry that is not a 32-bit integer";
            return "";
    }
    return "";
}

// Why the client record cannot be taken, or empty.
std::string shapeProblem(const json& frame, std::size_t idLimit) {
    const auto& schema = Schema();
    // Reads type as a text, so the caller must have made sure that it is one: value() throws when
    // the key holds another JSON type. receive() does this before it calls here.
    auto it = schema.find(frame.value("type", ""));
    if (it == schema.end()) return "unknown record type";
    // srcPid is checked for all record types in one place instead of in each schema row. Its
    // content is not trusted even when it is a text: handle() overwrites it before relaying.
    if (frame.contains("srcPid") && !frame["srcPid"].is_null() && !frame["srcPid"].is_string())
        return "field srcPid is not a text";
    for (const auto& field : it->second) {
        auto value = frame.find(field.name);
        // Missing and null count as the default, as the handlers treat them: an empty text, a bet
        // of 0, or turn -1 from turnOf().
        if (value == frame.end() || value->is_null()) continue;
        std::string why = mismatch(*value, field.kind, idLimit);
        if (!why.empty()) return std::string("field ") + field.name + " " + why;
    }
    return "";
}

constexpr int kFire = 6;  // StrikeAttribute typeofinput FIRE
// The client's formation when its player load names none: the queen and coins 1 to 12.
constexpr std::int64_t kDefaultFormation = 0x1FFF;
// The highest bit of a formation that start() looks at, and the highest number accepted in ids and
// layouts. With the queen at 0 this makes 37 possible coins.
constexpr int kHighestCoin = 36;

// Odd coins are white and even ones black. The queen, 0, is neither: isBlackCoin excludes it by
// asking for more than 0, so code that counts colours skips it without a test of its own.
bool isWhiteCoin(int coin) { return coin % 2 == 1; }
bool isBlackCoin(int coin) { return coin > 0 && coin % 2 == 0; }
std::string coinId(int coin) { return "c" + std::to_string(coin); }
// The coin number of an id "c<n>" with n from 0 to the highest coin; nothing for other ids.
std::optional<int> coinOf(const std::string& id) {
    // One or two digits after the "c" are enough for 36, and the length test also keeps n from
    // overflowing on a long id. "c12" gives 12, "c37" and "c-1" give nothing.
    if (id.size() < 2 || id.size() > 3 || id[0] != 'c') return std::nullopt;
    int n = 0;
    for (std::size_t i = 1; i < id.size(); ++i) {
        if (id[i] < '0' || id[i] > '9') return std::nullopt;
        n = n * 10 + (id[i] - '0');
    }
    return n <= kHighestCoin ? std::optional<int>(n) : std::nullopt;
}
// Freestyle points of a coin: the queen 50, white 20, black 10.
std::int32_t coinValue(int coin) { return coin == 0 ? 50 : isWhiteCoin(coin) ? 20 : 10; }

}  // namespace

// One client connection, or a scripted one without a socket. It shares ownership of the State,
// whose sessions map owns it in turn; State::ended() takes it out of the maps and so breaks that
// cycle. Its fields are used on the I/O thread.
struct GameServer::Session : std::enable_shared_from_this<Session> {
    struct Out {
        std::string text;
        std::uint16_t closeAfter = 0;  // a close code to send once this frame is out
    };
    // Keeps the State alive as long as a pending handler still holds the session, even when the
    // GameServer itself is gone.
    std::shared_ptr<State> state;
    std::uint64_t id = 0;
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    // Frames waiting to be sent. While writing is set, the front element is the one on the wire
    // and must stay in place, because the socket operation reads from its text.
    std::deque<Out> out;
    bool writing = false;
    // Set once by drop() or ended() and not cleared again. Handlers that complete later test it,
    // since cancelling an operation still runs its handler.
    bool closed = false;
    bool paused = false;    // stopReading: nothing more is read, the socket stays open
    bool closing = false;   // a close was asked for: nothing more is read or sent
    bool fake = false;      // no socket: frames out are recorded only
    bool replaced = false;  // a newer connection of the player took over; read until it closes
    bool authenticated = false;
    std::string pid;

    Session(std::shared_ptr<State> s, asio::ip::tcp::socket socket) : state(std::move(s)), ws(std::move(socket)) {}
};

// A table from its first seat until its last player leaves it unfinished. A finished room stays in
// State::rooms, so its id can ask for a rematch and a returning player can learn that it is over.
// seat() fills it, start() opens play, settle() and passTurn() move it from turn to turn, and
// finish() ends it.
struct GameServer::Room {
    std::string id;
    std::string modeId;
    std::string roomCode;
    std::map<std::string, std::string> labels;
    std::int64_t bet = 0;
    std::size_t capacity = 2;
    std::vector<std::string> pids;    // join order
    // Grows with each new player and is not shortened by leave(). rejectRematch() needs it,
    // because a player's reject may come after it has left pids.
    std::vector<std::string> seated;  // everyone ever seated, also those who left
    bool started = false;
    bool finished = false;
    bool expired = false;
    // The number of the turn in play, 0 until start() sets it to 1. It rises by one with each
    // passed turn, also when the same player shoots again, so it tells a late or repeated record
    // from a current one.
    std::int32_t turnCntr = 0;
    // The place in pids of the player whose turn it is. It must stay below pids.size(), which
    // leave() restores after it has removed a player.
    std::size_t turnIndex = 0;
    // The last game state sent. It is given again in turn rejections and reconnect replies, and
    // gameState() takes the coins, layout and last checksum of the next state from it.
    json state = json::object();
    json lastStrike = json::object();
    std::int32_t strikeTurn = 0;                     // the turn of lastStrike, 0: none yet
    std::int32_t firedTurn = 0;                      // the last turn with a fire
    std::chrono::steady_clock::time_point turnSent;  // when the current turn's state went out
    std::int64_t formation = kDefaultFormation;
    // What the server holds of each player: colour, score, queen status and the coins it holds.
    struct Seat {
        bool white = true;
        std::int32_t score = 0;
        // 0 when the player has not pocketed the queen, 1 while the queen waits for its cover, 2
        // once it is covered. The step from 1 back to 0 puts the queen back on the board.
        std::int32_t redPotted = 0;
        std::vector<int> held;  // pocketed coins it keeps, oldest first
    };
    std::map<std::string, Seat> seats;
    std::set<int> board;  // coin numbers on the board as the last authority reported it
    // Whether the formation had coins of the colour at the start. Without this a colour that was
    // not in play at all would count as cleared after the first turn.
    bool hadWhite = false, hadBlack = false;
    // The checksums of the current turn until it passes.
    struct Report {
        // Where one player stands in the checksum exchange of the turn: reported after its
        // checksum came, awaiting after a failure was sent, done when the turn no longer waits for
        // it. A new checksum clears awaiting and done, so settle() judges it afresh; attempts
        // survives, so a second failure is recognised.
        std::string checksum;
        bool reported = false;
        bool force = false;     // a forced failure waits for the authority's layout
        bool awaiting = false;  // a failure was sent; its re-sent checksum is awaited
        bool done = false;
        int attempts = 0;
    };
    // Gathers the reports of one turn. The others' checksums may come before the turn player's, so
    // they are kept in reports until authority is set and there is something to compare them with.
    // passTurn() replaces the whole struct.
    struct Settling {
        // True once the turn player has reported. Until then settle() does nothing, however many
        // others have.
        bool authority = false;
        std::string checksum;
        json coininfo = json::array();
        json potted = json::array();
        bool graceOver = false;
        std::uint64_t generation = 0;  // of the grace timer that may end the wait
        std::map<std::string, Report> reports;
    } settling;
    // Turns with their checksums and failures, oldest first, trimmed to recordLimit by
    // turnRecord(). A late checksum is still entered here after its turn has passed.
    std::deque<TurnChecksums> turnLog;
    // Rematch of this (finished) room.
    std::string rematchRoomId;
    std::vector<std::string> rematchJoined;
    bool rematchRejected = false;
};

// All the server's state behind the GameServer object. Asynchronous handlers hold it through
// shared_from_this(), so it must be owned by a shared_ptr. The fields down to gone belong to the
// I/O thread and need no lock; the record below them is shared with the readers and guarded by
// recordMutex.
struct GameServer::State : std::enable_shared_from_this<State> {
    DevServer& server;
    BackendPlayerStore& players;
    GameServerOptions options;
    std::int64_t seq = 0;
    std::uint64_t nextConnection = 1;
    std::uint64_t nextRoom = 1;
    std::map<std::uint64_t, std::shared_ptr<Session>> sessions;
    std::map<std::string, std::shared_ptr<Session>> sessionOf;  // pid -> current session
    // Tokens given out at authentication, with their player. tokenOf is the reverse map, kept so
    // that a new login can remove the player's earlier token; the two must change together.
    std::map<std::string, std::string> heldTokens;              // authtoken -> pid
    std::map<std::string, std::string> tokenOf;                 // pid -> authtoken
    std::map<std::string, std::shared_ptr<Room>> rooms;
    // The room a player was last seated in. After a match ends the entry stays, because leave()
    // does nothing for a finished room, so it does not prove that a game is running.
    std::map<std::string, std::string> roomOf;  // pid -> room id
    std::optional<std::string> refuseNext;
    std::map<std::string, int> forcedFailures;  // pid -> checksums still to fail
    std::chrono::milliseconds delay{0};
    // Set when the server stops or the GameServer goes. From then on the upgrade handler closes
    // new sockets instead of making sessions.
    bool gone = false;

    mutable std::mutex recordMutex;
    mutable std::condition_variable recordChanged;
    // Texts only: a frame's parsed tree can take many times its text, so readers parse their copy.
    std::deque<GameFrame> frames;
    // Counts the frames that the limit dropped too, and numbers them. The numbers keep rising
    // while frames is trimmed, which lets waitForFrame() tell new frames from those it has looked
    // at.
    std::uint64_t frameTotal = 0;
    std::deque<GameConnection> connections;
    std::uint64_t connectionTotal = 0;
    std::deque<std::string> logLines;

    State(DevServer& s, BackendPlayerStore& p, GameServerOptions o) : server(s), players(p), options(std::move(o)) {}

    // Stores a frame in either direction, before an incoming one is judged, so refused frames
    // appear in the record as well. The text is copied outside the lock to keep the time under it
    // short.
    void record(GameFrame::Direction direction, const Session& session, std::string_view text) {
        GameFrame frame;
        frame.direction = direction;
        frame.connection = session.id;
        // The pid comes from the client's query and is set before authentication checks its
        // length, so it is cut here to bound the record.
        frame.pid = session.pid.substr(0, options.idLengthLimit);
        frame.textCut = text.size() > options.recordTextLimit;
        frame.text = std::string(text.substr(0, options.recordTextLimit));
        {
            std::lock_guard lock(recordMutex);
            frame.number = ++frameTotal;
            // With a limit of 0 nothing is kept, yet frameTotal has risen, so counting still
            // works. The test also keeps the loop from popping an empty deque: size() >= 0 would
            // hold for ever.
            if (options.recordLimit > 0) {
                while (frames.size() >= options.recordLimit) frames.pop_front();
                frames.push_back(std::move(frame));
            }
        }
        recordChanged.notify_all();
    }
    // Parses a reader's own copy. A cut text is no longer whole JSON, so its json field is left as
    // it was and the reader has the text alone; the same goes for text that does not parse.
    GameFrame parsed(GameFrame frame) const {
        if (!frame.textCut) {
            json value = parseJson(frame.text, options.frameDepthLimit);
            if (!value.is_discarded()) frame.json = std::move(value);
        }
        return frame;
    }
    void recordConnection(GameConnection connection) {
        if (connection.query.size() > options.recordTextLimit) {
            connection.query.resize(options.recordTextLimit);
            // The parameters are read again from the shortened query. Kept as they were, they
            // would hold the full text that the limit is meant to drop.
            connection.params = platform::FormFields(connection.query);
        }
        {
            std::lock_guard lock(recordMutex);
            ++connectionTotal;
            if (options.recordLimit > 0) {
                while (connections.size() >= options.recordLimit) connections.pop_front();
                connections.push_back(std::move(connection));
            }
        }
        recordChanged.notify_all();
    }
    void log(const std::string& line) {
        {
            std::lock_guard lock(recordMutex);
            if (options.logLimit > 0) {
                while (logLines.size() >= options.logLimit) logLines.pop_front();
                logLines.push_back(line);
            }
        }
        recordChanged.notify_all();
        // Called after the lock is released, so a sink may itself read the log without blocking on
        // recordMutex, which is not recursive.
        if (options.logSink) options.logSink(line);
    }
    // Logs why a frame of the player was not acted on.
    void refused(const std::string& pid, const json& frame, const std::string& why) {
        // The frame may be null, a discarded parse or an array here, and value() throws on what is
        // not an object. Those cases, and a type that is no text, are logged as "a frame".
        const json type = frame.is_object() ? frame.value("type", json()) : json();
        const std::string name = type.is_string() ? cut(type.get<std::string>(), options.idLengthLimit) : "a frame";
        log("gameserver: refused " + name + " from " + cut(pid, options.idLengthLimit) + ": " + why);
    }
    // Changes the kept entry of that connection, if the limit has not dropped it yet. The change
    // runs with recordMutex held, so it must not log or record anything.
    void updateConnection(std::uint64_t id, const std::function<void(GameConnection&)>& change) {
        {
            std::lock_guard lock(recordMutex);
            for (auto& c : connections)
                if (c.id == id) change(c);
        }
        recordChanged.notify_all();
    }

    // Wraps fields into a server record. seq rises per envelope built, not per receiver: a record
    // sent to a whole room carries one number for all its players. Keys in fields replace the
    // envelope's own of the same name.
    json envelope(const std::string& type, json fields) {
        json frame = {{"type", type},           {"src", "S"},          {"gameId", options.gameId},
                      {"bases", basesOf(type)}, {"sendTime", nowMs()}, {"seq", seq++}};
        for (auto it = fields.begin(); it != fields.end(); ++it) frame[it.key()] = it.value();
        return frame;
    }

    // ---- sending ----
    void write(const std::shared_ptr<Session>& session) {
        // Starts a write when none is running. A WebSocket stream allows one pending async_write
        // at a time, so further frames wait in out and the completion handler calls write() again
        // for the next one.
        if (session->writing || session->closed || session->out.empty()) return;
        session->writing = true;
        // A reference into the deque is enough for the buffer: push_back leaves references to a
        // deque's elements valid, so frames may be queued while this one is being sent. Popping it
        // before the handler runs would pull the text away from the write.
        auto& front = session->out.front();
        session->ws.text(true);
        session->ws.async_write(
            asio::buffer(front.text), [self = shared_from_this(), session](beast::error_code ec, std::size_t) {
                session->writing = false;
                if (session->out.empty()) return;
                const std::uint16_t closeCode = session->out.front().closeAfter;
                session->out.pop_front();
                // A failed write means that the connection is unusable, so the session is dropped
                // and what is still queued goes with it.
                if (ec) {
                    self->drop(session);
                    return;
                }
                if (closeCode) {
                    session->out.clear();
                    session->ws.async_close(websocket::close_reason(static_cast<websocket::close_code>(closeCode)),
                                            [self, session](beast::error_code) {
                                                // Two paths lead here. After closeWith() reading has
                                                // stopped, so this handler has to end the session.
                                                // After a frame queued with a close code the read is
                                                // still pending, and its error ends the session.
                                                if (session->closing) self->ended(session);
                                            });
                    return;
                }
                self->write(session);
            });
    }
    void enqueue(const std::shared_ptr<Session>& session, const json& frame, std::uint16_t closeAfter = 0) {
        if (!session || session->closed || session->closing) return;
        // Invalid UTF-8 is replaced instead of throwing, as dump() would do by default. Names and
        // relayed texts come from elsewhere, and one bad byte must not stop the reply.
        const std::string text = frame.dump(-1, ' ', false, json::error_handler_t::replace);
        // Recorded when it is queued, before any delay and before the write. A recorded outgoing
        // frame thus shows what the server decided to send, not that the client has received it.
        record(GameFrame::Direction::Out, *session, text);
        // Without a socket there is nothing to write, but a close code still ends the session, so
        // scripted sessions see the same end as real ones.
        if (session->fake) {
            if (closeAfter) drop(session);
            return;
        }
        auto push = [self = shared_from_this(), session, text, closeAfter] {
            // Tested again because a delayed push runs later, and the session may have closed in
            // the meantime.
            if (session->closed) return;
            session->out.push_back({text, closeAfter});
            self->write(session);
        };
        if (delay.count() > 0) {
            // The handler holds the timer, which keeps it alive until it fires; destroying a timer
            // cancels its wait, and the frame would be lost.
            auto timer = std::make_shared<asio::steady_timer>(server.context(), delay);
            timer->async_wait([timer, push](beast::error_code ec) {
                if (!ec) push();
            });
        } else {
            push();
        }
    }
    // A player without a current session is skipped without a trace: nothing is queued for its
    // return. What it missed it gets through reconnect(), which sends the room's last state.
    void sendTo(const std::string& pid, const json& frame, std::uint16_t closeAfter = 0) {
        auto it = sessionOf.find(pid);
        if (it != sessionOf.end()) enqueue(it->second, frame, closeAfter);
    }
    void sendToRoom(const Room& room, const json& frame, const std::string& except = "") {
        for (const auto& pid : room.pids)
            if (pid != except) sendTo(pid, frame);
    }

    void drop(std::shared_ptr<Session> session) {  // by value: the caller's may be a map entry that goes
        // Makes repeated calls harmless. The take-over timer, a failed write, stopping the server
        // and the destructor may each reach the same session.
        if (session->closed) return;
        session->closed = true;
        beast::error_code ignored;
        // Errors are ignored because the peer may have closed the socket already, and a scripted
        // session has one that was not opened.
        beast::get_lowest_layer(session->ws).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(session->ws).socket().close(ignored);
        ended(session);
    }
    void ended(std::shared_ptr<Session> session) {
        session->closed = true;
        sessions.erase(session->id);
        auto it = sessionOf.find(session->pid);
        // The entry goes only if it still points to this session. After a take-over the pid
        // belongs to the newer connection, and the end of the old one must not unlist it.
        if (it != sessionOf.end() && it->second == session) sessionOf.erase(it);  // the seat stays held
        updateConnection(session->id, [](GameConnection& c) { c.open = false; });
    }
    // Closes with a close frame after the frame being written, if any; what is queued behind it
    // is not sent. The seat stays held, as after a drop.
    void closeWith(const std::shared_ptr<Session>& session, std::uint16_t code) {
        // Marks the session closing first, which stops enqueue() from adding frames and the read
        // loop from starting another read.
        if (session->closed || session->closing) return;
        session->closing = true;
        if (session->fake) {
            drop(session);
            return;
        }
        if (session->writing) {
            // The front element is being written and must stay, so everything behind it is removed
            // and the close code is attached to it. The handler in write() then sends the close
            // frame.
            session->out.resize(1);
            session->out.front().closeAfter = code;
            return;
        }
        session->out.clear();
        session->ws.async_close(websocket::close_reason(static_cast<websocket::close_code>(code)),
                                [self = shared_from_this(), session](beast::error_code) { self->ended(session); });
    }

    // ---- players ----
    std::int64_t coinsOf(const std::string& pid) {
        // The balance comes from the first source that has one: the option's function, an integer
        // at economy.coins in the player's profile, or the default. A profile of another shape
        // counts as having no balance.
        if (options.coinsOf) return options.coinsOf(pid);
        if (auto player = players.find(pid)) {
            const auto& p = player->profile;
            if (p.is_object() && p.contains("economy") && p["economy"].is_object() &&
                p["economy"].value("coins", json()).is_number_integer())
                return p["economy"]["coins"].get<std::int64_t>();
        }
        return options.defaultCoins;
    }
    // Settles coins in the backend's record (nothing for a player it does not know).
    void addCoins(const std::string& pid, std::int64_t delta) {
        if (delta == 0) return;
        players.update(pid, [&](BackendPlayer& player) {
            // Missing or misshapen parts of the profile are created on the way, since indexing by
            // key throws on values such as a text. A player without a balance starts from
            // defaultCoins, as coinsOf() reports it: with a default of 1000 and a delta of -100
            // the record then holds 900.
            if (!player.profile.is_object()) player.profile = json::object();
            auto& economy = player.profile["economy"];
            if (!economy.is_object()) economy = json::object();
            const std::int64_t coins = economy.value("coins", json()).is_number_integer()
                                           ? economy["coins"].get<std::int64_t>()
                                           : options.defaultCoins;
            economy["coins"] = coins + delta;
        });
    }
    json displayInfo(const std::string& pid) {
        std::string name = "Player " + pid;
        if (auto player = players.find(pid))
            if (player->profile.is_object() && player->profile.value("name", json()).is_string())
                name = player->profile["name"].get<std::string>();
        return {
            {"pid", pid}, {"name", name}, {"mgChips", coinsOf(pid)}, {"gameData", {{"level", "1"}, {"fbPicUrl", ""}}}};
    }
    json playerArray(const Room& room) {
        json list = json::array();
        for (const auto& pid : room.pids) list.push_back(displayInfo(pid));
        return list;
    }
    json roomInfo(const Room& room) {
        return {{"modeId", room.modeId}, {"boot", json::array({room.bet})}, {"reward_mx", json::array({2})},
                {"bucketId", 0},         {"roomCode", room.roomCode},       {"labels", room.labels}};
    }

    // ---- sessions ----
    void accept(std::shared_ptr<Session> session, beast::http::request<beast::http::string_body> request,
                GameConnection connection) {
        // Beast's suggested server settings limit the handshake and an idle connection, so a
        // client that goes silent does not hold its session for ever.
        session->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        session->ws.async_accept(request, [self = shared_from_this(), session, connection](beast::error_code ec) {
            if (ec) {
                self->ended(session);
                return;
            }
            // Authentication comes before the first read, since it needs just the query of the
            // upgrade request. Reading starts after a refusal too: the pending read is what
            // notices the closing and ends the session.
            self->authenticate(session, connection);
            self->read(session);
        });
    }

    // Decides from the query parameters whether the connection becomes the player's. Refusals send
    // SAuthFail with a close code, so the socket closes once that frame is out. On success the
    // session takes over the pid, gets a new token and receives SAuthSuccess.
    void authenticate(const std::shared_ptr<Session>& session, const GameConnection& connection) {
        auto param = [&](const std::string& key) -> std::optional<std::string> {
            auto it = connection.params.find(key);
            if (it == connection.params.end()) return std::nullopt;
            return it->second;
        };
        const std::string pid = param("pid").value_or("");
        const std::string accessToken = param("accessToken").value_or("");
        // Set before the checks so that a recorded SAuthFail carries the pid. The session does not
        // count as the player's until takeOver() sets authenticated.
        session->pid = pid;
        auto refuse = [&](const std::string& message) {
            enqueue(session, envelope("SAuthFail", {{"pid", pid}, {"message", message}}),
                    static_cast<std::uint16_t>(websocket::close_code::policy_error));
        };
        // A scripted refusal is used up by the next connection that authenticates, whoever it is,
        // and comes before the checks of pid and token.
        if (refuseNext) {
            std::string message = *refuseNext;
            refuseNext.reset();
            refuse(message);
            return;
        }
        if (pid.size() > options.idLengthLimit) {
            log("gameserver: refused the authentication of connection " + std::to_string(session->id) +
                ": pid longer than " + std::to_string(options.idLengthLimit) + " characters");
            session->pid.clear();
            refuse("Invalid access token");
            return;
        }
        if (pid.empty() || players.check(pid, accessToken) != TokenCheck::Accepted) {
            refuse("Invalid access token");
            return;
        }
        bool isReconnect = false;
        if (auto held = param("authtoken")) {
            // Presenting an authtoken makes this a reconnect, also when the server does not know
            // the token. A known token that belongs to another pid is the exception. The flag is
            // reported to the client and grants nothing, since the access token was checked above.
            isReconnect = true;
            auto known = heldTokens.find(*held);
            if (known != heldTokens.end() && known->second != pid) isReconnect = false;  // another player's
            if (known != heldTokens.end()) heldTokens.erase(known);
        }
        takeOver(session, pid);
        // A player has one valid token at a time. The previous one is removed from heldTokens
        // before tokenOf is overwritten, because afterwards nothing would lead to it.
        if (auto oldToken = tokenOf.find(pid); oldToken != tokenOf.end()) heldTokens.erase(oldToken->second);
        const std::string token = randomHex(32);
        heldTokens[token] = pid;
        tokenOf[pid] = token;

        // The server id is the path below the prefix, decoded, or gameId and server number when
        // there is none. With the prefix "/gs" the path "/gs/brinzel-3" has 13 characters, more
        // than 3 + 1, so substr(4) gives "brinzel-3"; "/gs" and "/gs/" keep the default.
        std::string serverId = options.gameId + "-" + std::to_string(options.serverNumber);
        const std::string& path = connection.path;
        if (path.size() > options.pathPrefix.size() + 1)
            serverId = platform::FormDecode(path.substr(options.pathPrefix.size() + 1));
        enqueue(session, envelope("SAuthSuccess", {{"pid", pid},
                                                   {"server_id", serverId},
                                                   {"authtoken", token},
                                                   {"isReconnect", isReconnect},
                                                   {"playerInfo", displayInfo(pid)},
                                                   {"experimentVariantMap", json::object()},
                                                   {"roomInfos", json::array()},
                                                   {"cohortMap", json::object()},
                                                   {"configs", json::object()}}));
    }

    // The session becomes the player's one socket. An older one still open is read on until the
    // client closes it: a client moving to another connection sends its last records (a room
    // leave) on the old one just before, and they may arrive after the new one authenticated.
    // One the client keeps open is dropped after a bound.
    void takeOver(const std::shared_ptr<Session>& session, const std::string& pid) {
        if (auto old = sessionOf.find(pid); old != sessionOf.end() && old->second != session) {
            auto previous = old->second;
            sessionOf.erase(old);
            // These cannot wait for the client's last records: a scripted session has no client
            // that closes it, a paused one is no longer read, and without a running server the
            // timer would not fire.
            if (previous->fake || previous->paused || !server.running()) {
                drop(previous);
            } else {
                // The replaced session keeps its pid and its authentication, so records that still
                // arrive on it are handled as the player's. Replies go to the new session, because
                // sendTo() looks in sessionOf.
                previous->replaced = true;
                auto timer = std::make_shared<asio::steady_timer>(server.context(), std::chrono::seconds(5));
                timer->async_wait([self = shared_from_this(), previous, timer](beast::error_code ec) {
                    if (!ec) self->drop(previous);
                });
            }
        }
        session->pid = pid;
        session->authenticated = true;
        sessionOf[pid] = session;
        updateConnection(session->id, [](GameConnection& c) { c.authenticated = true; });
    }

    // Reads one message and starts the next read from the handler, so a session's frames are
    // handled one after another in the order they came.
    void read(const std::shared_ptr<Session>& session) {
        session->ws.async_read(session->buffer,
                               [self = shared_from_this(), session](beast::error_code ec, std::size_t) {
                                   // Tested before the error code: stopReading() cancels this
                                   // read, and treating that as a failure would end a session that
                                   // is meant to stay open.
                                   if (session->closed || session->paused) return;
                                   if (ec) {
                                       self->ended(session);
                                       return;
                                   }
                                   std::string text = beast::buffers_to_string(session->buffer.data());
                                   session->buffer.consume(session->buffer.size());
                                   // One large frame must not keep its buffer's size for the rest of the session.
                                   if (session->buffer.capacity() > 64 * 1024) session->buffer.shrink_to_fit();
                                   self->receive(session, text);
                                   if (!session->closed && !session->closing) self->read(session);
                               });
    }

    // The gate for incoming frames, shared by sockets and scripted sessions. It checks in order
    // nesting, authentication, JSON object, type and field shapes, and each later step relies on
    // the earlier ones. Except for too deep nesting, which closes the connection, a bad frame is
    // logged and dropped while the session goes on.
    void receive(const std::shared_ptr<Session>& session, const std::string& text) {
        record(GameFrame::Direction::In, *session, text);
        // Checked before parsing: the parser, and every copy or print of the tree, recurse.
        if (platform::json::nestedDeeperThan(text, options.frameDepthLimit)) {
            log("gameserver: closed connection " + std::to_string(session->id) + " of " +
                cut(session->pid, options.idLengthLimit) + ": a frame nested deeper than " +
                std::to_string(options.frameDepthLimit));
            closeWith(session, static_cast<std::uint16_t>(websocket::close_code::too_big));
            return;
        }
        // Parses without exceptions; malformed text gives a discarded value, which the tests below
        // refuse. The plain parser will do here because the depth was checked just above.
        json frame = json::parse(text, nullptr, false);
        if (!session->authenticated) {
            refused("connection " + std::to_string(session->id), frame, "not authenticated");
            return;
        }
        if (frame.is_discarded() || !frame.is_object()) {
            refused(session->pid, json(), "not a JSON object");
            return;
        }
        if (!frame.contains("type") || !frame["type"].is_string()) {
            refused(session->pid, json(), "no record type");
            return;
        }
        if (std::string why = shapeProblem(frame, options.idLengthLimit); !why.empty()) {
            refused(session->pid, frame, why);
            return;
        }
        // Keeps an exception from a handler inside this frame. Uncaught, it would leave through
        // the I/O thread's event loop and stop the service for the other players.
        try {
            handle(session->pid, frame);
        } catch (const std::exception& e) {
            refused(session->pid, frame, e.what());
        }
    }

    // ---- records ----
    // The frame's shape is checked; pid is the connection's authenticated player.
    void handle(const std::string& pid, const json& frame) {
        // Dispatches by type. Joining, rejecting a rematch and reconnecting come first, because
        // the sender need not be seated in the room it names. The records below need a seat, which
        // roomFor() checks once for all of them.
        const std::string type = frame.value("type", "");
        auto text = [&](const char* key) {
            auto it = frame.find(key);
            return it == frame.end() || it->is_null() ? std::string() : it->get<std::string>();
        };
        if (type == "CJoinRoomMg") return join(pid, frame);
        if (type == "CRejectRematch") return rejectRematch(pid, frame, text("oldRoomId"));
        if (type == "CGetReconnectMg") return reconnect(pid, text("roomId"));
        // Accepted without an answer or an effect; they show up in the record of frames like the
        // others.
        if (type == "CPingMg" || type == "CBGFGEvent") return;
        auto room = roomFor(pid, text("roomId"));
        if (!room) return refused(pid, frame, "not seated in room " + text("roomId"));
        if (type == "CLeaveRoomMg") return leave(pid, room->id);
        if (type == "CIssueInput") return input(pid, *room, frame);
        if (type == "CCoinChecksum") return checksum(pid, *room, frame);
        // Relayed records name their sender as this server knows it, whatever the sender wrote.
        json nested = frame;
        // Overwrites the sender in the copy that is relayed, so a player cannot speak in another's
        // name.
        nested["srcPid"] = pid;
        if (type == "CEmoji")
            return sendToRoom(*room, envelope("SEmoji", {{"roomId", room->id}, {"emoji", nested}}), pid);
        if (type == "CTextChat")
            return sendToRoom(
                *room, envelope("STextChat", {{"roomId", room->id}, {"textChat", nested}, {"isAbuseReturn", false}}),
                pid);
        if (type == "CVoiceChat" && text("msgType") == "checkForOtherPlayerEligibility") {
            // The server answers the check itself: each other player hears whether it may join the
            // asker's voice channel.
            for (const auto& other : room->pids) {
                if (other == pid) continue;
                // The answer starts as a copy of the question, so its other fields are kept while
                // msgType and destinationPid are replaced. It goes to the other players and not to
                // the asker.
                json answer = nested;
                answer["msgType"] = options.voiceEligible ? "eligible" : "notEligible";
                answer["destinationPid"] = other;
                sendTo(other, envelope("SVoiceChat", {{"roomId", room->id}, {"voiceChatMsg", answer}}));
            }
            return;
        }
        if (type == "CVoiceChat") {
            json relay = envelope("SVoiceChat", {{"roomId", room->id}, {"voiceChatMsg", nested}});
            const std::string destination = text("destinationPid");
            // Without a destination the message goes to the whole room except its sender. A named
            // destination must be another player of the same room, so a client cannot reach
            // players elsewhere through the relay.
            if (destination.empty()) return sendToRoom(*room, relay, pid);
            if (destination == pid || !contains(room->pids, destination))
                return refused(pid, frame, "destination " + destination + " is not another player of room " + room->id);
            return sendTo(destination, relay);
        }
    }

    static bool contains(const std::vector<std::string>& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    }

    // Finds a room by id and requires the player to sit in it now. An unknown room and a missing
    // seat look the same to the caller, and someone who has left gets nothing.
    std::shared_ptr<Room> roomFor(const std::string& pid, const std::string& roomId) {
        auto it = rooms.find(roomId);
        if (it == rooms.end()) return nullptr;
        if (!contains(it->second->pids, pid)) return nullptr;
        return it->second;
    }

    // The player whose turn it is; empty when the room has nobody at that place.
    static std::string turnPlayer(const Room& room) {
        // The range test covers a room whose players have left. The empty text it then gives
        // matches no authenticated player.
        return room.turnIndex < room.pids.size() ? room.pids[room.turnIndex] : std::string();
    }

    void betReject(const std::string& pid, std::int64_t bet, std::int32_t code, const std::string& message) {
        sendTo(pid, envelope("SBetReject", {{"pid", pid}, {"betAmt", bet}, {"errorCode", code}, {"errMsg", message}}));
    }

    // Refuses a bet below zero or above the player's coins; true when refused.
    bool refusedBet(const std::string& pid, const json& frame, std::int64_t bet) {
        if (bet < 0) {
            refused(pid, frame, "bet " + std::to_string(bet) + " below zero");
            betReject(pid, bet, -1, "Invalid bet");
            return true;
        }
        // A bet of exactly the player's coins is allowed: with 100 coins 100 passes and 101 is
        // refused. Nothing is taken here; start() charges the fee.
        if (bet > coinsOf(pid)) {
            betReject(pid, bet, -1, "Insufficient coins");
            return true;
        }
        return false;
    }

    // Seats the player in a rematch, a waiting room that fits, or a new room, in this order. The
    // field types were checked against the schema, so the get<>() calls below do not throw on the
    // client's values.
    void join(const std::string& pid, const json& frame) {
        auto text = [&](const char* key) {
            auto it = frame.find(key);
            return it == frame.end() || it->is_null() ? std::string() : it->get<std::string>();
        };
        const std::int64_t bet =
            frame.contains("betAmt") && !frame["betAmt"].is_null() ? frame["betAmt"].get<std::int64_t>() : 0;
        const std::string modeId = text("modeId");
        const std::string roomCode = text("roomCode");
        std::map<std::string, std::string> labels;
        if (frame.contains("labels") && frame["labels"].is_object())
            for (auto it = frame["labels"].begin(); it != frame["labels"].end(); ++it)
                labels[it.key()] = it.value().get<std::string>();

        // A finished room's id asks for its rematch, which only its players at the end may join.
        if (auto old = rooms.find(roomCode); old != rooms.end() && old->second->finished) {
            auto& previous = *old->second;
            if (!contains(previous.pids, pid)) {
                refused(pid, frame, "not a player of room " + previous.id + " at its end");
                return betReject(pid, bet, -2, "Rematch room not available");
            }
            // One reject ends the rematch for good, as nothing sets the flag back. The other
            // players get the same refusal whether they ask early or late.
            if (previous.rematchRejected) return betReject(pid, bet, -2, "Rematch room not available");
            // An id that already names a room means that the rematch has begun, and joining the
            // old room again must not open a second one.
            if (!previous.rematchRoomId.empty() && rooms.count(previous.rematchRoomId)) {
                refused(pid, frame, "the rematch of room " + previous.id + " is formed already");
                return betReject(pid, bet, -2, "Rematch room not available");
            }
            if (refusedBet(pid, frame, bet)) return;
            sendTo(pid,
                   envelope("SBetAccept", {{"pid", pid}, {"betAmt", bet}, {"currentAmoutInHand", coinsOf(pid) - bet}}));
            // The first request reserves the id, so the SRematchRequestMg of each player names the
            // same new room although it does not exist yet.
            if (previous.rematchRoomId.empty()) previous.rematchRoomId = "room-" + std::to_string(nextRoom++);
            if (!contains(previous.rematchJoined, pid)) previous.rematchJoined.push_back(pid);
            json request = envelope("SRematchRequestMg",
                                    {{"pid", pid}, {"oldRoomId", previous.id}, {"newRoomId", previous.rematchRoomId}});
            for (const auto& member : previous.pids) sendTo(member, request);
            // The room is made when as many have asked as are still in the old one. Of two
            // players, the first request leaves the count at 1 and just informs both; the second
            // makes it 2 and seats both in the order they asked.
            if (previous.rematchJoined.size() >= previous.pids.size()) {
                auto next = std::make_shared<Room>();
                next->id = previous.rematchRoomId;
                next->modeId = previous.modeId;
                next->roomCode = previous.roomCode;
                next->labels = previous.labels;
                next->bet = bet;
                next->capacity = previous.capacity;
                next->formation = previous.formation;
                // Entered into the map before anyone is seated, because the later steps find the
                // room there by its id: startGrace() for its timer, roomFor() for the players'
                // records.
                rooms[next->id] = next;
                const auto joined = previous.rematchJoined;
                for (const auto& member : joined) seat(*next, member);
            }
            return;
        }
        if (refusedBet(pid, frame, bet)) return;
        // Tells the client what it will have left once the match starts: with 500 coins and a bet
        // of 100 it says 400. The backend's balance is still 500 until start() charges the fee.
        sendTo(pid,
               envelope("SBetAccept", {{"pid", pid}, {"betAmt", bet}, {"currentAmoutInHand", coinsOf(pid) - bet}}));

        std::shared_ptr<Room> target;
        const std::string card = labels.count("roomCardId") ? labels["roomCardId"] : "";
        // Takes the first open room in the order of the map, which sorts the ids as texts:
        // "room-10" comes before "room-2". For the code "default" mode and card must match as
        // well; any other code is an invitation, and the code alone decides.
        for (auto& [id, room] : rooms) {
            if (room->started || room->finished || room->pids.size() >= room->capacity) continue;
            if (roomCode == "default"
                    ? (room->roomCode == "default" && room->modeId == modeId &&
                       (room->labels.count("roomCardId") ? room->labels.at("roomCardId") : "") == card)
                    : room->roomCode == roomCode) {
                target = room;
                break;
            }
        }
        if (!target) {
            target = std::make_shared<Room>();
            target->id = "room-" + std::to_string(nextRoom++);
            target->modeId = modeId;
            target->roomCode = roomCode;
            target->labels = labels;
            target->bet = bet;
            // Mode "4" seats four players, the other modes two. seat() starts the match as soon as
            // this number is reached.
            target->capacity = modeId == "4" ? 4 : 2;
            target->formation = GameServer::FormationOf(options.playerLoad, modeId, card);
            rooms[target->id] = target;
        }
        seat(*target, pid);
    }

    // Puts a player at the table and starts the match when it is full. A player sits in one
    // unfinished room at a time, so an earlier one is left first, which ends a match in play
    // there.
    void seat(Room& room, const std::string& pid) {
        const bool again = contains(room.pids, pid);
        if (auto previous = roomOf.find(pid); !again && previous != roomOf.end() && previous->second != room.id) {
            // Copied: leaving erases the entry.
            const std::string previousId = previous->second;
            leave(pid, previousId);
        }
        if (!again) room.pids.push_back(pid);
        if (!contains(room.seated, pid)) room.seated.push_back(pid);
        roomOf[pid] = room.id;
        auto ack = [&](bool isSelf) {
            return envelope("SJoinRoomAckMg", {{"roomId", room.id},
                                               {"pid", pid},
                                               {"playerDisplayInfo", playerArray(room)},
                                               {"roomInfo", roomInfo(room)},
                                               {"timeRemaining", 30},
                                               {"isSelf", isSelf},
                                               {"avTalkKeys", isSelf ? json{{"token", "av-" + pid}} : json::object()},
                                               {"gameData", json::object()}});
        };
        // The joiner's own acknowledgement first: it makes the joiner's room. A second join of the
        // room one waits in is acknowledged again, not a second seat.
        sendTo(pid, ack(true));
        if (again) return;
        sendToRoom(room, ack(false), pid);
        // Comes after the acknowledgements, so clients know the room and its players before
        // SGameStartMg arrives.
        if (room.pids.size() >= room.capacity) start(room);
    }

    // What one shot did to each player, for the state that follows it.
    struct ShotOutcome {
        std::map<std::string, json> mycoins, returned;
        std::map<std::string, std::int32_t> flags;
    };

    // Builds the state for the turn now in turnIndex and turnCntr, so the caller must have moved
    // both already. It also stores the state in the room and restarts the turn clock, and is
    // therefore called once per turn.
    json gameState(Room& room, bool first, const ShotOutcome& shot = {}) {
        json players = json::array();
        auto list = [](const std::map<std::string, json>& lists, const std::string& pid) {
            auto it = lists.find(pid);
            return it == lists.end() ? json::array() : it->second;
        };
        for (std::size_t i = 0; i < room.pids.size(); ++i) {
            const std::string& pid = room.pids[i];
            const Room::Seat& seat = room.seats[pid];
            players.push_back({{"pid", pid},
                               {"myturn", i == room.turnIndex},
                               {"mycoins", list(shot.mycoins, pid)},
                               {"score", seat.score},
                               {"redPotted", seat.redPotted},
                               {"returnCoinsToBoard", list(shot.returned, pid)},
                               {"flags", shot.flags.count(pid) ? shot.flags.at(pid) : 0}});
        }
        // The list made from the board serves the first state, when room.state is still empty.
        // Later passTurn() has put its own coins into room.state, and those win, because they
        // leave out the coins being returned.
        json coins = json::array();
        for (int c : room.board) coins.push_back(coinId(c));
        json state = {{"carromPlayers", players},
                      {"isFirst", first},
                      {"coins", room.state.value("coins", coins)},
                      {"coininfo", room.state.value("coininfo", json::array())},
                      {"turnCntr", room.turnCntr},
                      {"turnTimeRemain", options.turnTime.count()},
                      {"maxTime", options.turnTime.count()},
                      {"lastValidChecksum", room.state.value("lastValidChecksum", "CARROM_OKEY")},
                      {"startangle", 0}};
        room.state = state;
        // input() does not look at this time; checksum() does, to accept a turn that ran out
        // without a fire.
        room.turnSent = std::chrono::steady_clock::now();
        return state;
    }

    // Opens play once the table is full: colours, board, start context and fee, then SGameStartMg
    // and the first state. The order of the two records matters, as the state refers to the game
    // that the first one describes.
    void start(Room& room) {
        room.started = true;
        room.turnCntr = 1;
        room.turnIndex = 0;
        // The first player's side plays white, as the clients colour the one whose turn comes first.
        for (std::size_t i = 0; i < room.pids.size(); ++i) room.seats[room.pids[i]] = {i % 2 == 0, 0, 0, {}};
        // Bit n of the formation stands for coin n. The default 0x1FFF has bits 0 to 12 set: the
        // queen, six white coins (1, 3, 5, 7, 9, 11) and six black ones (2 to 12).
        for (int c = 0; c <= kHighestCoin; ++c)
            if (room.formation & (std::int64_t{1} << c)) room.board.insert(c);
        room.hadWhite = std::any_of(room.board.begin(), room.board.end(), isWhiteCoin);
        room.hadBlack = std::any_of(room.board.begin(), room.board.end(), isBlackCoin);
        json perPlayer = json::object();
        for (const auto& pid : room.pids) {
            // The equipment is read once, at the start, so a change of the profile during the
            // match does not reach it. A player that the backend does not know gets the
            // catalogue's defaults through an empty profile.
            auto player = players.find(pid);
            perPlayer[pid] = GameServer::PlayerStartContext(player ? player->profile : json::object(),
                                                            options.equipmentStore, options.physics);
        }
        const auto& physics = options.physics;
        auto boardValue = [&](const char* key) {
            return physics.is_object() && physics.value(key, json()).is_number_integer() ? physics[key] : json(0);
        };
        // Sent below as dump(), a JSON text inside the JSON record, so the client has to parse it
        // a second time.
        json context = {{"solverVersion", 1},
                        {"spenitrationdepth", boardValue("spenitrationdepth")},
                        {"cpenitrationdepth", boardValue("cpenitrationdepth")},
                        {"simaccelerationfactor", boardValue("simaccelerationfactor")},
                        {"playerSpecificInfo", perPlayer}};
        // The fee is taken once the table is complete, so a table that never formed costs nothing.
        for (const auto& pid : room.pids) addCoins(pid, -room.bet);
        sendToRoom(room, envelope("SGameStartMg",
                                  {{"roomId", room.id},
                                   {"playerDisplayInfo", playerArray(room)},
                                   {"gameStartInfo", {{"gameData", {{"gameStartPhysicsContext", context.dump()}}}}}}));
        sendToRoom(room, envelope("SGameStateMessage", {{"roomId", room.id}, {"state", gameState(room, true)}}));
    }

    static std::int32_t turnOf(const json& frame) {
        // A missing turn gives -1, which matches no turn because start() begins at 1. Such a
        // record is turned down as out of date.
        auto it = frame.find("turnCntr");
        return it == frame.end() || it->is_null() ? -1 : it->get<std::int32_t>();
    }

    // Relays the turn player's aiming and fire to the others and remembers the last one for a
    // reconnect. A wrong player or turn is answered with the room's last state, so the client can
    // bring itself up to date.
    void input(const std::string& pid, Room& room, const json& frame) {
        if (!room.started || room.finished) return refused(pid, frame, "room " + room.id + " is not in play");
        auto reject = [&](int reason) {
            sendTo(pid, envelope("STurnReject", {{"roomId", room.id}, {"gameState", room.state}, {"reason", reason}}));
        };
        if (turnPlayer(room) != pid) return reject(2);
        // Checked after the player: someone whose turn it is not hears reason 2 even if the turn
        // number is wrong as well, and reason 0 means a wrong turn number from the right player.
        if (turnOf(frame) != room.turnCntr) return reject(0);
        const bool isFire = frame.contains("attribute") && frame["attribute"].is_object() &&
                            frame["attribute"].value("typeofinput", -1) == kFire;
        // A client re-sends its fire after a reconnect; the others replayed it already.
        if (isFire && room.firedTurn == room.turnCntr)
            return log("gameserver: the repeated fire of turn " + std::to_string(room.turnCntr) + " from " + pid +
                       " is not relayed again");
        room.lastStrike =
            frame.contains("attribute") && frame["attribute"].is_object() ? frame["attribute"] : json::object();
        // Ties the stored strike to its turn. reconnect() hands it out only while this equals
        // turnCntr, so the shot of a passed turn is not replayed.
        room.strikeTurn = room.turnCntr;
        // Opens the turn for checksums: checksum() refuses them before a fire, unless the turn
        // player's time has run out.
        if (room.lastStrike.value("typeofinput", -1) == kFire) room.firedTurn = room.turnCntr;
        sendToRoom(
            room,
            envelope("SIssueInput",
                     {{"roomId", room.id}, {"attribute", room.lastStrike}, {"turnCntr", room.turnCntr}, {"pid", pid}}),
            pid);
    }

    Room::Seat& seatOf(Room& room, const std::string& pid) { return room.seats[pid]; }

    // Finds or makes the log entry of a turn. The reference stays valid when entries are added at
    // the end of the deque, but trimming may remove the oldest entry, so it should not be kept
    // beyond the handling of one record. With recordLimit 0 the log is not trimmed.
    TurnChecksums& turnRecord(Room& room, std::int32_t turn) {
        for (auto& record : room.turnLog)
            if (record.turn == turn) return record;
        while (options.recordLimit > 0 && room.turnLog.size() >= options.recordLimit) room.turnLog.pop_front();
        room.turnLog.push_back({});
        room.turnLog.back().turn = turn;
        return room.turnLog.back();
    }

    // Takes a player's result of the current turn. The turn player's is the authority for board
    // and pocketed coins; the others' are compared with it. This function stores the report, and
    // settle() decides whether the turn can pass.
    void checksum(const std::string& pid, Room& room, const json& frame) {
        if (!room.started || room.finished) return refused(pid, frame, "room " + room.id + " is not in play");
        const std::int32_t turn = turnOf(frame);
        const std::string sum = frame.contains("checksum") && frame["checksum"].is_string()
                                    ? frame["checksum"].get<std::string>()
                                    : std::string("CARROM_OKEY");
        const bool isTurnPlayer = turnPlayer(room) == pid;
        if (turn != room.turnCntr) {
            // Another player's checksum after the grace time: the state that passed the turn
            // carried the valid board already, so it is only kept for the record.
            auto late = std::find_if(room.turnLog.begin(), room.turnLog.end(),
                                     [&](const TurnChecksums& r) { return r.turn == turn; });
            if (turn < room.turnCntr && late != room.turnLog.end() && late->turnPid != pid) {
                late->byPid[pid] = sum;
                return log("gameserver: the checksum of turn " + std::to_string(turn) + " from " + pid +
                           " came after the turn passed");
            }
            return refused(
                pid, frame,
                "turn " + std::to_string(turn) + " is not the current turn " + std::to_string(room.turnCntr));
        }
        // A turn player whose clock ran out before it shot ends its turn with a checksum all the
        // same; without a fire the turn would never pass.
        const bool fired = room.firedTurn == room.turnCntr;
        // Measured from when the state was sent, on the server's clock. It applies to the turn
        // player alone: another player's checksum cannot end a turn in which nothing was shot.
        const bool ranOut = isTurnPlayer && std::chrono::steady_clock::now() - room.turnSent >= options.turnTime;
        if (!fired && !ranOut) return refused(pid, frame, "no fire in turn " + std::to_string(room.turnCntr));
        auto& settling = room.settling;
        TurnChecksums& record = turnRecord(room, turn);
        record.turnPid = turnPlayer(room);
        record.byPid[pid] = sum;
        Room::Report& report = settling.reports[pid];
        report.checksum = sum;
        report.reported = true;
        // Clears the outcome of an earlier round, so a checksum re-sent after a failure is
        // compared again instead of being skipped as done.
        report.awaiting = false;
        report.done = false;
        // Uses up one forced failure per checksum received: a count of 2 fails this one and the
        // re-sent one. The entry goes at 0, so the player's next checksum is judged normally.
        if (auto forced = forcedFailures.find(pid); forced != forcedFailures.end() && forced->second > 0) {
            report.force = true;
            if (--forced->second == 0) forcedFailures.erase(forced);
        }
        if (isTurnPlayer) {
            // What the board is now comes from the turn player; the pocketed ids of its first
            // report are the shot's (a re-sent one after a failure pocketed nothing more).
            if (!settling.authority) {
                settling.potted = frame.contains("pottedCoins") && frame["pottedCoins"].is_array()
                                      ? frame["pottedCoins"]
                                      : json::array();
                if (fired) {
                    startGrace(room);
                } else {
                    // Nothing was shot, so nobody else has a turn to finish or a checksum to send.
                    settling.graceOver = true;
                    log("gameserver: turn " + std::to_string(turn) + " ran out without a fire; " + pid +
                        "'s checksum passes it");
                }
            }
            settling.authority = true;
            // Updated with each report of the turn player, unlike the pocketed coins above. After
            // a failure its re-sent checksum and layout are the ones that the others are compared
            // with.
            settling.checksum = sum;
            settling.coininfo =
                frame.contains("coininfo") && frame["coininfo"].is_array() ? frame["coininfo"] : json::array();
            record.authority = sum;
        }
        settle(room);
    }

    // (Re)starts the wait for the others' checksums; a wait of 0 ends at once.
    void startGrace(Room& room) {
        auto& settling = room.settling;
        // Each wait has its own number, and a timer acts only if its number is still current. A
        // restart after a failure takes the wait from 1 to 2, so the first timer fires without
        // effect and the player gets the full time to send again.
        const std::uint64_t generation = ++settling.generation;
        settling.graceOver = options.checksumGrace.count() <= 0;
        // Without a running I/O thread no timer would fire. The wait then stays open until the
        // missing checksums come or endChecksumWaits() ends it.
        if (settling.graceOver || !server.running()) return;
        auto timer = std::make_shared<asio::steady_timer>(server.context(), options.checksumGrace);
        // The timer holds the room weakly, so a room that was erased in the meantime is not kept
        // alive or settled.
        std::weak_ptr<Room> weak = rooms.count(room.id) ? rooms[room.id] : nullptr;
        timer->async_wait([self = shared_from_this(), weak, generation, timer](beast::error_code ec) {
            auto room = weak.lock();
            if (ec || !room || room->finished || room->settling.generation != generation) return;
            room->settling.graceOver = true;
            self->settle(*room);
        });
    }

    // Asks a player to correct its board by sending the authority's layout. The first call makes
    // attempts 1 and sets awaiting; the second makes it 2 and sets done, so a player gets at most
    // two failures in a turn.
    void sendFailure(Room& room, const std::string& pid, Room::Report& report) {
        report.force = false;
        report.attempts += 1;
        // After a second failure the client leaves the match: nothing more to wait for.
        report.awaiting = report.attempts < 2;
        report.done = !report.awaiting;
        turnRecord(room, room.turnCntr).failures.push_back(pid);
        sendTo(pid, envelope("SCoinChecksumFailure", {{"roomId", room.id},
                                                      {"turnCntr", room.turnCntr},
                                                      {"attempt", report.attempts},
                                                      {"coininfo", room.settling.coininfo}}));
        if (report.awaiting) startGrace(room);
    }

    // Compares what arrived with the authority and passes the turn once nobody is waited for.
    void settle(Room& room) {
        auto& settling = room.settling;
        if (!settling.authority || room.finished) return;
        bool waiting = false;
        const auto pids = room.pids;
        for (const auto& pid : pids) {
            // Creates an empty report for a player who has sent nothing, which then counts as not
            // reported.
            Room::Report& report = settling.reports[pid];
            if (report.done) continue;
            if (report.awaiting || !report.reported) {
                // Waiting has a bound: once the grace time is over, a player who has not answered
                // counts as done and the turn passes without it.
                if (settling.graceOver)
                    report.done = true;
                else
                    waiting = true;
                continue;
            }
            // A player that still sends a checksum after its second failure is not compared again,
            // which would lead to a third one.
            if (report.attempts >= 2) {
                report.done = true;  // the client left the match after its second failure
            } else if (report.force || report.checksum != settling.checksum) {
                sendFailure(room, pid, report);
                // Without a grace time the re-sent checksum is not waited for either.
                if (report.awaiting && settling.graceOver)
                    report.done = true;
                else if (report.awaiting)
                    waiting = true;
            } else {
                report.done = true;
            }
        }
        if (!waiting) passTurn(room);
    }

    // The shot the authority reported, by the stand-in's rules; the state of the next turn.
    void passTurn(Room& room) {
        // The shooter is remembered here, because turnIndex may move on before its shot has been
        // fully evaluated.
        const std::string pid = turnPlayer(room);
        const std::int32_t turn = room.turnCntr;
        Room::Settling settling = std::move(room.settling);
        // Clears the reports for the next turn, but the generation must go on rising. Restarted at
        // 0, the next wait would get number 1 again, and a timer still pending from this turn
        // could end it early.
        room.settling = {};
        room.settling.generation = settling.generation + 1;  // a pending grace timer ends nothing

        std::vector<int> potted;
        bool strikerFoul = false;
        for (const auto& id : settling.potted) {
            const std::string text = id.get<std::string>();
            // Skipped without effect. The "-" keeps coinOf() from reading it as a coin, so without
            // this line it would count as a striker foul.
            if (text == "c-1") continue;
            if (auto coin = coinOf(text)) {
                // A coin listed twice counts once; otherwise it would be held twice and scored
                // twice.
                if (std::find(potted.begin(), potted.end(), *coin) == potted.end()) potted.push_back(*coin);
            } else {
                strikerFoul = true;  // every body that is no coin is a striker
            }
        }
        // The board: the authority's layout when it sent one, else the last board less the shot.
        std::set<int> board;
        const json& layout = settling.coininfo;
        if (!layout.empty()) {
            // Element 0 is no coin; an incomplete last triple is no coin either.
            for (std::size_t i = 1; i + 2 < layout.size(); i += 3) {
                // The layout is a flat list, one leading number and then triples that begin with
                // the coin. Seven entries give coins at 1 and 4; six give the one at 1, since the
                // second triple is incomplete. Numbers outside 0 to 36 are ignored.
                const std::int64_t coin = layout[i].get<std::int64_t>();
                if (coin >= 0 && coin <= kHighestCoin) board.insert(static_cast<int>(coin));
            }
        } else {
            board = room.board;
        }
        // Pocketed coins come off in both cases, also when the authority's layout still lists
        // them.
        for (int coin : potted) board.erase(coin);
        json boardCoins = json::array();
        for (int c : board) boardCoins.push_back(coinId(c));

        ShotOutcome shot;
        const bool freestyle = room.modeId == "1";
        Room::Seat& seat = seatOf(room, pid);
        bool keep = false;
        std::vector<int> returned;
        // Credits a coin in two places: held is the lasting stock from which the score is counted,
        // mycoins what the next state reports for this shot. The first push_back turns the null
        // entry into a list.
        auto give = [&](const std::string& owner, int coin) {
            seatOf(room, owner).held.push_back(coin);
            shot.mycoins[owner].push_back(coinId(coin));
        };
        // The player of the given colour nearest after the turn player.
        auto ownerOf = [&](bool white) {
            // Walks once round the table, starting after the turn player. With four players and
            // turnIndex 3 it looks at 0, 1, 2 and then 3. The turn player comes last, and is the
            // answer too when no seat has the colour.
            for (std::size_t k = 1; k <= room.pids.size(); ++k) {
                const auto& other = room.pids[(room.turnIndex + k) % room.pids.size()];
                if (seatOf(room, other).white == white) return other;
            }
            return pid;
        };
        const bool queenNow = std::find(potted.begin(), potted.end(), 0) != potted.end();
        // In freestyle the shooter keeps a coin of either colour and shoots again after pocketing
        // one. The queen is the exception when the striker went in as well: it returns to the
        // board.
        if (freestyle) {
            for (int coin : potted) {
                if (coin == 0 && strikerFoul) {
                    returned.push_back(0);
                    continue;
                }
                give(pid, coin);
                keep = true;
            }
        } else {
            bool ownCoin = false;
            for (int coin : potted) {
                if (coin == 0) continue;
                const bool white = isWhiteCoin(coin);
                if (white == seat.white) ownCoin = true;
                // An opponent's coin is credited to the nearest player of that colour and does not
                // earn another shot; one of the shooter's own colour does.
                give(white == seat.white ? pid : ownerOf(white), coin);
            }
            keep = ownCoin;
            // The queen is covered at once when an own coin went in with it, and else waits for
            // the next shot. It is tracked in redPotted and not added to held, so the penalty
            // below cannot take it from there.
            if (queenNow && !strikerFoul) {
                shot.mycoins[pid].push_back(coinId(0));
                seat.redPotted = ownCoin ? 2 : 1;
                keep = true;
            } else if (queenNow) {
                returned.push_back(0);
            } else if (seat.redPotted == 1) {
                // The queen waited for its cover: covered by an own coin, else it goes back.
                if (ownCoin && !strikerFoul) {
                    seat.redPotted = 2;
                } else {
                    seat.redPotted = 0;
                    returned.push_back(0);
                }
            }
        }
        // A striker foul ends the turn whatever else was pocketed. If the shooter pockets its own
        // c3 together with the striker, 3 is the newest in held, so it is popped and returned, and
        // the loop below strikes c3 from this shot's mycoins.
        if (strikerFoul) {
            shot.flags[pid] = 2;
            keep = false;
            // The penalty: the newest coin the turn player holds goes back.
            if (!seat.held.empty()) {
                const int coin = seat.held.back();
                seat.held.pop_back();
                returned.push_back(coin);
            }
            if (seat.redPotted == 1) {
                seat.redPotted = 0;
                if (std::find(returned.begin(), returned.end(), 0) == returned.end()) returned.push_back(0);
            }
        }
        for (int coin : returned) {
            // The server's board holds returned coins at once, while the list for the clients was
            // made above without them.
            board.insert(coin);
            shot.returned[pid].push_back(coinId(coin));
            // A coin of this shot that goes back again is no longer among the pocketed.
            if (auto mine = shot.mycoins.find(pid); mine != shot.mycoins.end()) {
                auto& list = mine->second;
                if (auto it = std::find(list.begin(), list.end(), json(coinId(coin))); it != list.end()) list.erase(it);
            }
        }
        // Scores are counted anew from the held coins each time, so a coin given back lowers them
        // without extra bookkeeping. Outside freestyle a score is the number of own-colour coins;
        // in freestyle holding the queen, a white and a black coin gives 50 + 20 + 10 = 80.
        for (auto& [member, held] : room.seats) {
            if (!freestyle) {
                // Named before the lambda: clang 14 takes no structured binding into one.
                const bool white = held.white;
                held.score = static_cast<std::int32_t>(std::count_if(
                    held.held.begin(), held.held.end(), [&](int c) { return c != 0 && isWhiteCoin(c) == white; }));
            } else {
                held.score = 0;
                for (int c : held.held) held.score += coinValue(c);
            }
        }
        room.board = board;
        // The turn goes to the next place and wraps round: with two players index 1 becomes (1 +
        // 1) % 2 = 0. The counter below rises even when the player keeps the turn, as each shot
        // needs its own number.
        if (!keep) room.turnIndex = (room.turnIndex + 1) % room.pids.size();
        room.turnCntr += 1;
        // These entries must be set before gameState() runs, because it copies them from
        // room.state into the new state.
        room.state["lastValidChecksum"] = settling.checksum;
        room.state["coininfo"] = settling.coininfo;
        // The returned coins are put back by the clients from returnCoinsToBoard; listed here as
        // well they would be missing on every board and be added twice.
        room.state["coins"] = boardCoins;
        sendToRoom(room, envelope("SGameStateMessage", {{"roomId", room.id}, {"state", gameState(room, false, shot)}}));

        // Checked after the state went out, so clients see the final board before SGameEndMg.
        if (std::string winner = winnerAfter(room, pid); !winner.empty()) return finish(room, winner);
        // A limit of 0 or less means none. Otherwise the player who shot the turn that reaches the
        // limit wins, whatever the scores are.
        if (options.turnLimit > 0 && turn >= options.turnLimit) finish(room, pid);
    }

    // Who won once a side's colour is cleared (freestyle: the board is empty), or "".
    std::string winnerAfter(Room& room, const std::string& shooter) {
        const auto& board = room.board;
        if (room.modeId == "1") {
            if (!board.empty()) return "";
            std::string best = room.pids.front();
            // The comparison is strict, so on equal scores the player who comes first in join
            // order wins.
            for (const auto& pid : room.pids)
                if (seatOf(room, pid).score > seatOf(room, best).score) best = pid;
            return best;
        }
        const bool whiteCleared = room.hadWhite && std::none_of(board.begin(), board.end(), isWhiteCoin);
        const bool blackCleared = room.hadBlack && std::none_of(board.begin(), board.end(), isBlackCoin);
        // An empty board ends the game even when neither colour counts as cleared, as with a
        // formation that held just the queen.
        if (!whiteCleared && !blackCleared && !board.empty()) return "";
        const bool shooterWhite = seatOf(room, shooter).white;
        // Both cleared in one shot, or an empty board of neither colour: the shooter's side.
        bool white = shooterWhite;
        // When exactly one colour is cleared, its side wins, even if the opponent pocketed the
        // last coin. If white shoots in the last black coin while white ones remain, white becomes
        // false and the first black player is returned.
        if (whiteCleared != blackCleared) white = whiteCleared;
        if (shooterWhite == white) return shooter;
        for (const auto& pid : room.pids)
            if (seatOf(room, pid).white == white) return pid;
        return shooter;
    }

    void finish(Room& room, const std::string& winner) {
        // Lets a match end once, so the winnings are paid once, although a leave, a cleared board
        // and endGame() may each lead here.
        if (room.finished) return;
        room.finished = true;
        json positions = json::array();
        // The winner takes position 1 and the rest follow in join order, not by score.
        std::vector<std::string> order = {winner};
        for (const auto& pid : room.pids)
            if (pid != winner) order.push_back(pid);
        int pos = 1;
        for (const auto& pid : order)
            positions.push_back(
                {{"pos", pos},
                 {"player", displayInfo(pid)},
                 {"winnings", pid == winner ? room.bet * 2 : 0},
                 {"xp", pid == winner ? 20 : 5},
                 {"level", 1},
                 {"levelUpBonus", 0},
                 {"chestRewardType", pid == winner ? options.winnerChestType : options.otherChestType}}),
                ++pos;
        // A room that did not start charged no fee, so nothing is paid out either. With a bet of
        // 100 the winner gets 200 after paying 100 at the start, a gain of 100.
        if (room.started) addCoins(winner, room.bet * 2);
        if (room.started) BackendChests::GrantMatchEnd(players, positions, room.modeId, 0);
        sendToRoom(room, envelope("SGameEndMg", {{"roomId", room.id}, {"result", {{"playerPositions", positions}}}}));
    }

    // Takes the player out of a room it sits in that has not finished; the others are told, a
    // game in play ends, and a room nobody is left in goes.
    void leave(const std::string& pid, const std::string& roomId) {
        auto room = roomFor(pid, roomId);
        // A finished room keeps its players, because the rematch counts them and asks who was
        // there at the end.
        if (!room || room->finished) return;
        auto& pids = room->pids;
        pids.erase(std::remove(pids.begin(), pids.end(), pid), pids.end());
        if (auto it = roomOf.find(pid); it != roomOf.end() && it->second == room->id) roomOf.erase(it);
        // Sent after the player was removed, so it reaches the others and not the one who left.
        sendToRoom(*room, envelope("SRoomLeaveMg", {{"roomId", room->id}, {"pid", pid}}));
        if (room->turnIndex >= pids.size()) room->turnIndex = 0;
        // A match in play ends as soon as one player leaves, also at a table for four, and the
        // first remaining player in join order wins.
        if (room->started && !pids.empty()) finish(*room, pids.front());
        if (pids.empty()) rooms.erase(room->id);
    }

    void rejectRematch(const std::string& pid, const json& frame, const std::string& oldRoomId) {
        auto it = rooms.find(oldRoomId);
        // Nobody to tell; an honest player's reject of a room it left empty ends here too.
        if (it == rooms.end()) return refused(pid, frame, "no room " + oldRoomId);
        auto& room = *it->second;
        // A leaver's reject follows its leave, so everyone ever seated may reject.
        if (!contains(room.seated, pid)) {
            refused(pid, frame, "never seated in room " + oldRoomId);
            return betReject(pid, 0, -2, "Rematch room not available");
        }
        room.rematchRejected = true;
        json reject = envelope("SRejectRematch", {{"pid", pid}, {"oldRoomId", oldRoomId}});
        for (const auto& member : room.pids)
            if (member != pid) sendTo(member, reject);
        // Players already waiting for the rematch are told that their bet is returned. No coins
        // move, because start() would have charged them and the new room was not made.
        for (const auto& waiting : room.rematchJoined)
            if (waiting != pid) betReject(waiting, room.bet, -3, "Rematch room not available, bet refunded");
        room.rematchJoined.clear();
    }

    void reconnect(const std::string& pid, const std::string& roomId) {
        auto it = rooms.find(roomId);
        // A player must still sit in the room to get its state. For others the reply says expired
        // with an empty state, and does not reveal whether the room exists.
        const bool known = it != rooms.end() && contains(it->second->pids, pid);
        // A finished room counts as expired, yet its last state is still sent along when the
        // player sat in it.
        const bool expired = !known || it->second->expired || it->second->finished;
        json reply = {{"roomId", roomId},
                      {"srcPid", pid},
                      {"roomExpired", expired},
                      {"gameState", known ? it->second->state : json::object()}};
        // Only the current turn's input may be replayed: an older one was played already.
        if (known && it->second->strikeTurn > 0 && it->second->strikeTurn == it->second->turnCntr)
            reply["lastStrikeAttr"] = it->second->lastStrike;
        sendTo(pid, envelope("SBrinzelReconnectMg", std::move(reply)));
    }
};

namespace {

// Gives null for a file that cannot be opened and a discarded value for one that is not JSON.
// Neither is an object, which is what the callers test for.
json ReadJsonFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return json();
    return json::parse(in, nullptr, false);
}

// The item of a type the record names if the catalogue has it, else the catalogue's default; its
// level from the record's "equipment" when owned and present in the catalogue, else 0.
struct Equipped {
    std::string id;
    std::int32_t level = 0;
    json levelData = json::object();
};

// Starts with the catalogue's default item and replaces it when the profile prefers an item of the
// right type. A preference that is unknown, or names a puck where a striker is wanted, leaves the
// default in place.
Equipped EquippedItem(const json& profile, const json& catalogue, const char* type, const char* preferenceKey,
                      const char* defaultKey, const char* idKey, const char* levelKey) {
    Equipped item;
    const json items = catalogue.is_object() ? catalogue.value("equipment", json::object()) : json::object();
    json defaults = json::object();
    if (catalogue.is_object() && catalogue.contains("gameMeta") && catalogue["gameMeta"].is_object())
        defaults = catalogue["gameMeta"].value("defaults", json::object()).value(defaultKey, json::object());
    item.id = defaults.value(idKey, std::string());
    item.level = defaults.value(levelKey, 0);
    const json preference = profile.is_object() ? profile.value("preference", json::object()) : json::object();
    if (preference.is_object() && preference.value(preferenceKey, json()).is_string()) {
        const std::string chosen = preference[preferenceKey].get<std::string>();
        if (items.is_object() && items.contains(chosen) && items[chosen].value("type", "") == type) {
            item.id = chosen;
            item.level = 0;
            const json owned = profile.value("equipment", json::object());
            // Ownership sets the level, not whether the item is used: a preferred item that the
            // player does not own starts at level 0. A negative stored level is raised to 0,
            // because it serves as an index below.
            if (owned.is_object() && owned.contains(chosen) && owned[chosen].value("level", json()).is_number_integer())
                item.level = std::max(0, owned[chosen]["level"].get<std::int32_t>());
        }
    }
    if (items.is_object() && items.contains(item.id)) {
        const json levels = items[item.id].value("levels", json::array());
        if (levels.is_array() && !levels.empty()) {
            // A level above the catalogue's highest is lowered to it: level 5 with three levels
            // becomes index 2. The lowered number is also the one reported to the clients, so
            // level and data agree.
            if (item.level >= static_cast<std::int32_t>(levels.size()))
                item.level = static_cast<std::int32_t>(levels.size()) - 1;
            item.levelData = levels[static_cast<std::size_t>(item.level)].value("data", json::object());
        }
    }
    return item;
}

json PhysicsOf(const json& physics, const char* map, const json& levelData) {
    // Looks up the physics that the level names, and falls back to the table's "default" entry for
    // a missing or unknown id. Without a usable table the result is an empty object.
    const std::string id = levelData.contains("physics") && levelData["physics"].is_object()
                               ? levelData["physics"].value("id", "default")
                               : std::string("default");
    if (!physics.is_object() || !physics.contains(map) || !physics[map].is_object()) return json::object();
    const auto& table = physics[map];
    if (table.contains(id)) return table[id];
    return table.value("default", json::object());
}

}  // namespace

namespace {
// Fills in the documents that the caller left null. A document given by the caller, even an empty
// object, is kept, so a test can run with data of its own or with none.
GameServerOptions WithDocuments(GameServerOptions options) {
    if (options.playerLoad.is_null()) {
        const json document = ReadJsonFile(BackendRoutes::DefaultDataFile().string());
        options.playerLoad = document.is_object() && document.contains("data") && document["data"].is_object()
                                 ? document["data"]
                                 : json::object();
    }
    if (options.equipmentStore.is_null()) options.equipmentStore = GameServer::DefaultEquipmentStore();
    if (options.physics.is_null()) options.physics = GameServer::PackagedPhysics();
    return options;
}
}  // namespace

// The catalogue the stand-in backend equips and upgrades from (and the program serves): with the
// player load's smaller one, an item a player unlocked and equipped would start as the default.
json GameServer::DefaultEquipmentStore() { return BackendEquipment::DefaultCatalogue(); }

json GameServer::PackagedPhysics() {
#ifdef BRINZEL_DEVSERVER_PHYSICS
    return ReadJsonFile(BRINZEL_DEVSERVER_PHYSICS);
#else
    return json();
#endif
}

json GameServer::PlayerStartContext(const json& profile, const json& equipmentStore, const json& physics) {
    // The same steps for striker and puck; they differ in the item type and in the keys of
    // preference, default and level. Size and aim length come from the striker's level data, 0
    // when it names none.
    const Equipped striker =
        EquippedItem(profile, equipmentStore, "striker", "strikerID", "strikerIdentifier", "strikerId", "strikerLevel");
    const Equipped puck =
        EquippedItem(profile, equipmentStore, "puck", "puckID", "puckIdentifier", "puckId", "puckLevel");
    return {{"strikerID", {{"strikerId", striker.id}, {"strikerLevel", striker.level}}},
            {"puckID", {{"puckId", puck.id}, {"puckLevel", puck.level}}},
            {"strikerPhysics", PhysicsOf(physics, "strickerPhysicsMap", striker.levelData)},
            {"puckPhysics", PhysicsOf(physics, "puckPhysicsMap", puck.levelData)},
            {"strikerSize", striker.levelData.value("size", 0)},
            {"strikerAimLength", striker.levelData.value("aimLength", 0)}};
}

GameServer::GameServer(DevServer& server, BackendPlayerStore& players, GameServerOptions options)
    : state_(std::make_shared<State>(server, players, WithDocuments(std::move(options)))), server_(server) {
    // The DevServer keeps the route and the stop callback and may outlive this object. With a weak
    // pointer they do not hold the State, and a connection that arrives afterwards is closed.
    std::weak_ptr<State> weak = state_;
    server.upgradePrefixRoute(state_->options.pathPrefix,
                              [weak](asio::ip::tcp::socket socket,
                                     beast::http::request<beast::http::string_body> request, beast::flat_buffer) {
                                  auto state = weak.lock();
                                  if (!state || state->gone) {
                                      beast::error_code ignored;
                                      socket.close(ignored);
                                      return;
                                  }
                                  // Game frames are small and latency-bound: no Nagle delay.
                                  beast::error_code ignored;
                                  socket.set_option(asio::ip::tcp::no_delay(true), ignored);
                                  auto session = std::make_shared<Session>(state, std::move(socket));
                                  session->id = state->nextConnection++;
                                  // Listed before the handshake, so stopping the server closes
                                  // connections that have not finished it.
                                  state->sessions[session->id] = session;
                                  GameConnection connection;
                                  connection.id = session->id;
                                  std::string target(request.target());
                                  auto q = target.find('?');
                                  connection.path = target.substr(0, q);
                                  connection.query = q == std::string::npos ? "" : target.substr(q + 1);
                                  connection.params = platform::FormFields(connection.query);
                                  // Recorded before accept(), because authentication later marks
                                  // this entry through updateConnection(), which looks it up by
                                  // id.
                                  state->recordConnection(connection);
                                  state->accept(session, std::move(request), connection);
                              });
    server.onStop([weak] {
        if (auto state = weak.lock()) {
            state->gone = true;
            // Works on a copy, since drop() erases from the map and would invalidate the loop's
            // iterator.
            auto sessions = state->sessions;
            for (auto& [id, session] : sessions) state->drop(session);
        }
    });
}

namespace {

// Runs the action on the server's I/O thread and waits (bounded); directly when it is not running.
void onIo(DevServer& server, std::function<void()> action) {
    // With no thread running the context a posted action would wait for ever, so it runs on the
    // caller's. This lets tests use the game server without starting the DevServer. Calls must
    // come from outside the I/O thread: from inside, the wait would block the very thread that has
    // to run the action.
    if (!server.running() || server.context().stopped()) {
        action();
        return;
    }
    // Shared with the posted action, so the promise still exists if the action runs after the wait
    // below has given up.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    asio::post(server.context(), [action, done] {
        action();
        done->set_value();
    });
    finished.wait_for(std::chrono::seconds(10));
}

}  // namespace

// Closes the sessions on the I/O thread, where their handlers run. The local copy of the pointer
// keeps the State alive for the action; handlers that are still pending hold it on their own.
GameServer::~GameServer() {
    auto state = state_;
    onIo(server_, [state] {
        state->gone = true;
        auto sessions = state->sessions;
        for (auto& [id, session] : sessions) state->drop(session);
    });
}

std::string GameServer::rootUrl() const {
    return "ws://127.0.0.1:" + std::to_string(server_.port()) + state_->options.pathPrefix;
}

std::string GameServer::PathOfRoot(const std::string& rootUrl) {
    auto scheme = rootUrl.find("://");
    if (scheme == std::string::npos) return "/gs";
    auto slash = rootUrl.find('/', scheme + 3);
    if (slash == std::string::npos) return "/gs";
    std::string path = rootUrl.substr(slash, rootUrl.find_first_of("?#", slash) - slash);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path.size() > 1 ? path : "/gs";
}

void GameServer::dropSocket(const std::string& pid) {
    auto state = state_;
    onIo(server_, [state, pid] {
        // Closes the player's current connection without a close frame, as a lost network would.
        // Seat and token stay, so the player can come back.
        if (auto it = state->sessionOf.find(pid); it != state->sessionOf.end()) state->drop(it->second);
    });
}

void GameServer::stopReading(const std::string& pid) {
    auto state = state_;
    onIo(server_, [state, pid] {
        auto it = state->sessionOf.find(pid);
        if (it == state->sessionOf.end()) return;
        auto session = it->second;
        // Cancelling the pending read leaves the socket open and answers no more pings; the session
        // stays listed, so stopping the server still closes it.
        session->paused = true;
        beast::get_lowest_layer(session->ws).cancel();
        // Unlisting the player makes the server stop sending to it as well, and its seat counts as
        // held, as if the connection were gone.
        state->sessionOf.erase(it);
    });
}

void GameServer::refuseNextAuth(const std::string& message) {
    auto state = state_;
    onIo(server_, [state, message] { state->refuseNext = message; });
}

void GameServer::setDelay(std::chrono::milliseconds delay) {
    auto state = state_;
    onIo(server_, [state, delay] { state->delay = delay; });
}

void GameServer::kick(const std::string& pid) {
    auto state = state_;
    onIo(server_, [state, pid] {
        // The close code travels with the kick record, so the socket closes after the client has
        // been sent the reason. The player keeps its seat.
        state->sendTo(pid, state->envelope("SKickPlayerMg", {{"pid", pid}}),
                      static_cast<std::uint16_t>(websocket::close_code::normal));
    });
}

// Marks rooms in which a seated player has no current connection. Their matches are not ended; the
// mark shows when someone asks to reconnect and is told that the room has expired.
void GameServer::expireHeldSeats() {
    auto state = state_;
    onIo(server_, [state] {
        for (auto& [id, room] : state->rooms)
            for (const auto& pid : room->pids)
                if (!state->sessionOf.count(pid)) room->expired = true;
    });
}

void GameServer::sendRaw(const std::string& pid, const nlohmann::json& frame) {
    auto state = state_;
    // Sent as given, without an envelope, so a test can send records that are malformed on
    // purpose. No seq number is used up.
    onIo(server_, [state, pid, frame] { state->sendTo(pid, frame); });
}

void GameServer::endGame(const std::string& roomId, const std::string& winnerPid) {
    auto state = state_;
    onIo(server_, [state, roomId, winnerPid] {
        if (auto it = state->rooms.find(roomId); it != state->rooms.end()) state->finish(*it->second, winnerPid);
    });
}

void GameServer::forceChecksumFailure(const std::string& pid, int count) {
    auto state = state_;
    onIo(server_, [state, pid, count] {
        // Counts add up over several calls, and zero or less changes nothing.
        if (count > 0) state->forcedFailures[pid] += count;
    });
}

void GameServer::endChecksumWaits() {
    auto state = state_;
    onIo(server_, [state] {
        const auto rooms = state->rooms;
        for (auto& [id, room] : rooms) {
            // A room whose turn player has not reported is left alone: there is no authority to
            // compare with, and its wait has not begun.
            if (!room->settling.authority || room->finished) continue;
            room->settling.graceOver = true;
            state->settle(*room);
        }
    });
}

void GameServer::setVoiceEligible(bool eligible) {
    auto state = state_;
    onIo(server_, [state, eligible] { state->options.voiceEligible = eligible; });
}

void GameServer::setChestTypes(const std::string& winner, const std::string& others) {
    auto state = state_;
    onIo(server_, [state, winner, others] {
        state->options.winnerChestType = winner;
        state->options.otherChestType = others;
    });
}

std::vector<TurnChecksums> GameServer::checksums(const std::string& roomId) const {
    std::vector<TurnChecksums> turns;
    auto state = state_;
    // Copies the log on the I/O thread, as the rooms have no lock. An unknown room gives an empty
    // list.
    onIo(server_, [state, roomId, &turns] {
        if (auto it = state->rooms.find(roomId); it != state->rooms.end())
            turns.assign(it->second->turnLog.begin(), it->second->turnLog.end());
    });
    return turns;
}

std::int64_t GameServer::FormationOf(const json& playerLoad, const std::string& modeId, const std::string& roomCardId) {
    if (!playerLoad.is_object()) return kDefaultFormation;
    const json modes = playerLoad.value("gameModes", json::array());
    const json formations = playerLoad.value("formations", json::object());
    if (!modes.is_array() || !formations.is_object()) return kDefaultFormation;
    // The first room entry that matches mode and card decides: if it names no usable formation,
    // the search does not go on and the default is used. Comparing as JSON means that an id stored
    // as a number does not match a text.
    for (const auto& mode : modes) {
        if (!mode.is_object() || mode.value("modeId", json()) != modeId) continue;
        const json rooms = mode.value("rooms", json::array());
        if (!rooms.is_array()) continue;
        for (const auto& room : rooms) {
            if (!room.is_object() || room.value("roomid", json()) != roomCardId) continue;
            const json name = room.value("formation", json());
            if (!name.is_string() || !formations.contains(name.get<std::string>())) return kDefaultFormation;
            const json& formation = formations[name.get<std::string>()];
            if (formation.is_object() && formation.value("value", json()).is_number_integer())
                return formation["value"].get<std::int64_t>();
            return kDefaultFormation;
        }
    }
    return kDefaultFormation;
}

// Opens a scripted session that passes for an authenticated player, without handshake or token
// check. It takes over the pid like a real connection, so an older session of that player is
// replaced. The id returned is the one to pass to receive().
std::uint64_t GameServer::attach(const std::string& pid) {
    std::uint64_t id = 0;
    auto state = state_;
    onIo(server_, [state, pid, &id] {
        auto session = std::make_shared<Session>(state, asio::ip::tcp::socket(state->server.context()));
        session->fake = true;
        session->id = id = state->nextConnection++;
        state->sessions[session->id] = session;
        GameConnection connection;
        connection.id = session->id;
        state->recordConnection(connection);
        state->takeOver(session, pid);
    });
    return id;
}

bool GameServer::receive(std::uint64_t connection, const std::string& text) {
    bool open = false;
    auto state = state_;
    // Feeds the text through the same path as a frame from a socket. The result tells whether the
    // session is still open afterwards; false also means that the connection was unknown or
    // already closed.
    onIo(server_, [state, connection, &text, &open] {
        auto it = state->sessions.find(connection);
        if (it == state->sessions.end() || it->second->closed || it->second->closing) return;
        auto session = it->second;
        state->receive(session, text);
        open = !session->closed && !session->closing;
    });
    return open;
}

std::vector<GameFrame> GameServer::frames() const {
    std::deque<GameFrame> kept;
    {
        // Holds the lock just for copying the texts; parsing follows outside it, so a long record
        // does not hold up the I/O thread.
        std::lock_guard lock(state_->recordMutex);
        kept = state_->frames;
    }
    std::vector<GameFrame> out;
    out.reserve(kept.size());
    for (auto& frame : kept) out.push_back(state_->parsed(std::move(frame)));
    return out;
}

std::uint64_t GameServer::frameCount() const {
    std::lock_guard lock(state_->recordMutex);
    // Includes frames that the limit has dropped, so it can be larger than the size of frames().
    return state_->frameTotal;
}

std::vector<GameConnection> GameServer::connections() const {
    std::lock_guard lock(state_->recordMutex);
    return {state_->connections.begin(), state_->connections.end()};
}

std::vector<std::string> GameServer::log() const {
    std::lock_guard lock(state_->recordMutex);
    return {state_->logLines.begin(), state_->logLines.end()};
}

std::size_t GameServer::logCount(const std::string& text) const {
    std::lock_guard lock(state_->recordMutex);
    return static_cast<std::size_t>(
        std::count_if(state_->logLines.begin(), state_->logLines.end(),
                      [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

bool GameServer::waitForLog(const std::string& text, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->recordMutex);
    // Looks at the lines still kept, including those logged before the call, so a line that is
    // already there returns at once. One that the limit has dropped is not found.
    return state_->recordChanged.wait_for(lock, timeout, [&] {
        return std::any_of(state_->logLines.begin(), state_->logLines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    });
}

bool GameServer::waitForFrame(const std::function<bool(const GameFrame&)>& match,
                              std::chrono::milliseconds timeout) const {
    // Each frame is parsed and matched once, when it is new to this wait.
    std::uint64_t seen = 0;
    std::unique_lock lock(state_->recordMutex);
    // match runs with recordMutex held, which is not recursive, so it must not call the readers of
    // this class. The first pass also looks at frames recorded before the call.
    return state_->recordChanged.wait_for(lock, timeout, [&] {
        for (const auto& frame : state_->frames) {
            if (frame.number <= seen) continue;
            // Frame numbers rise from front to back, so remembering the last one is enough to skip
            // what earlier wake-ups looked at, even after old frames were dropped.
            seen = frame.number;
            if (match(state_->parsed(frame))) return true;
        }
        return false;
    });
}

bool GameServer::waitForConnections(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->recordMutex);
    // Compares with the total since the start, not with the connections kept or still open.
    return state_->recordChanged.wait_for(lock, timeout, [&] { return state_->connectionTotal >= count; });
}

std::string GameServer::roomOf(const std::string& pid) const {
    std::string room;
    auto state = state_;
    onIo(server_, [state, pid, &room] {
        auto it = state->roomOf.find(pid);
        if (it != state->roomOf.end()) room = it->second;
    });
    return room;
}

std::function<bool(const GameFrame&)> GameServer::Is(GameFrame::Direction direction, const std::string& type,
                                                     const std::string& pid) {
    // Captures by value, so the matcher may outlive the arguments. An empty pid matches frames of
    // any player. The type is read from the parsed frame, so one whose text was cut or is not a
    // JSON object does not match.
    return [=](const GameFrame& frame) {
        return frame.direction == direction && frame.json.is_object() && frame.json.value("type", "") == type &&
               (pid.empty() || frame.pid == pid);
    };
}

}  // namespace devserver
