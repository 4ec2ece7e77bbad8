// The stand-in realtime game server: WebSocket sessions on every path under a prefix ("/gs",
// "/gs/brinzel-3") of a DevServer, speaking the game-server records as JSON text frames.
//
// Authentication from the connect URL (percent-decoded): pid and accessToken are checked against
// the stand-in backend's token store; success answers SAuthSuccess with a fresh authtoken and the
// server id "brinzel-N" (N from the path's server id, else the configured number); a refused token
// answers SAuthFail and closes. A URL with an authtoken reconnects (isReconnect true): a held one
// re-attaches the player to the seat it kept; an unknown one (for instance after a restart) still
// authenticates, and its room then answers as expired.
// The room start carries each player's equipped striker and puck (the player record's preference,
// levels from its "equipment", the catalogue's defaults for anything else) with their physics and
// the board's solver values from the physics document. The entry fee leaves each player's coins
// (the backend record's "economy"."coins") when the room starts, and the winner's winnings reach
// them when it ends.
// Rooms: "default" joins are paired by mode and the "roomCardId" label, private codes by exact
// code, a finished room's id asks for its rematch. A bet below zero is refused (-1, "Invalid bet"),
// as is one above the player's coins (-1); a rematch after a rejection is refused (-2), and a player
// already waiting for a refused rematch gets -3 (refunded). Join acknowledgements go to the joiner
// first. A full room (2 players, 4 in mode "4") starts with SGameStartMg and the first
// SGameStateMessage. Joining another room while seated in an unfinished one leaves it as
// CLeaveRoomMg does. Inputs, emoji, text and voice are relayed to the others; leaving tells the
// others; CGetReconnectMg answers SBrinzelReconnectMg with the last input of the current turn only.
//
// Who speaks: every record acts only for the authenticated pid of its connection. Room records
// act only in a room the sender sits in; a rematch join or CRejectRematch of a room the sender was
// never seated in is refused with SBetReject -2 and reaches nobody else; relayed records name the
// sender as the server saw it (their srcPid is overwritten); a voice record with a destinationPid
// goes to that member only. Only the turn player's inputs are relayed, its fire once per turn.
//
// Turns: the stand-in plays no physics; it learns each shot from the turn player's checksum (the
// authority): its checksum, the ids it pocketed and its coin layout (also without a fire once the
// turn's clock ran out: nobody else then has a checksum to send). The other players' checksums
// of the turn are awaited for at most the checksum grace time (again after each failure sent);
// one that differs from the authority (or one a knob forces) gets SCoinChecksumFailure with the
// authority's layout, at most twice a turn. Then the next state follows from a small rule set
// (docs/DESIGN.md): an own coin (freestyle: any coin) or the queen keeps the turn, a pocketed
// striker is foul 2 and costs a coin back to the board, the queen waits for its cover (1), then
// is covered (2) or goes back (0); freestyle scores by coin value (queen 50, white 20, black 10).
// The room ends when a side's colour is cleared (freestyle: the board is empty) or at the turn
// limit. The first state's coins are the room's formation, looked up as the client does.
// A frame that is not a JSON object, names no known record, has a field of the wrong JSON type or
// an id longer than the limit is refused; each refusal is one line of the server's log.
//
// Limits (GameServerOptions): frames nested deeper than the JSON depth limit close their connection
// with 1009 and do nothing else; the record keeps the newest frames and connections, their texts
// cut, and the log its newest lines.
//
// Knobs for tests: drop a player's socket, stop reading one (pings go unanswered), refuse the next
// authentication, delay outgoing frames, kick a player, expire held seats, send a raw frame, end a
// room's game (also after a turn limit, a setting), force checksum failures, end the checksum
// waits, answer the voice check "notEligible", choose the end's chest types. Stopping and restarting on the same port
// is done by making a new DevServer and GameServer on that port (state is not kept, like a restarted process).
// Connections without a socket take frames directly (attach, receive), for fuzzing.
//
// Thread safety: sessions run on the DevServer's I/O thread; every public operation may be called
// from any other thread and waits (bounded) for the I/O thread; with the DevServer not running they
// run on the caller's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tools/devserver/BackendPlayerStore.h"
#include "tools/devserver/DevServer.h"

namespace devserver {

struct GameServerOptions {
    std::string pathPrefix = "/gs";
    int serverNumber = 1;  // "brinzel-<N>" when the path names no server
    std::string gameId = "brinzel";
    // Coins of a player for the bet check; null: the backend profile's "economy"."coins".
    std::function<std::int64_t(const std::string& pid)> coinsOf;
    std::int64_t defaultCoins = 100000;
    // A turn's clock (the states' "maxTime"): once it ran out, the turn player's checksum passes
    // the turn without a fire, and nobody else's is awaited.
    std::chrono::milliseconds turnTime{20000};
    // How long the other players' checksums (and re-sent ones after a failure) are awaited once
    // the turn player's arrived; 0: not at all. Below the clients' 2 s "late checksum" wait.
    std::chrono::milliseconds checksumGrace{2000};
    // The player-load data ("gameModes", "formations") the rooms' formations are read from; null:
    // the stand-in backend's default data file's "data".
    nlohmann::json playerLoad;
    // The end positions' chest types.
    std::string winnerChestType = "SILVER";
    std::string otherChestType;
    // The answer to "checkForOtherPlayerEligibility": "eligible", else "notEligible".
    bool voiceEligible = true;
    // After the checksum that ends this turn a room ends, won by the player of that turn; 0: never.
    std::int32_t turnLimit = 0;
    // Deeper frames close their connection (1009).
    std::size_t frameDepthLimit = kJsonDepthLimit;
    // Longer pids, room ids, room codes and destination pids are refused.
    std::size_t idLengthLimit = 64;
    // The newest frames and connections kept in the record, each frame's text (and each
    // connection's query) cut to recordTextLimit bytes; the newest log lines kept.
    std::size_t recordLimit = 256;
    std::size_t recordTextLimit = 16 * 1024;
    std::size_t logLimit = 256;
    // Every log line also goes here (the program prints them); null: kept only.
    std::function<void(const std::string&)> logSink;
    // The equipment catalogue and the physics document the room start's "gameStartPhysicsContext"
    // is built from; null: the stand-in backend's own catalogue (BackendEquipment, what it serves as
    // "equipmentStoreV2") and the packaged physics document.
    nlohmann::json equipmentStore;
    nlohmann::json physics;
};

struct GameFrame {
    enum class Direction { In, Out } direction = Direction::In;
    std::uint64_t number = 0;  // 1, 2, ... in the order recorded, also for frames the record dropped
    std::uint64_t connection = 0;
    std::string pid;  // after authentication
    std::string text;
    bool textCut = false;  // the text was longer than the record keeps
    nlohmann::json json;   // parsed, null when not JSON, too deep or cut
};

// The checksums of one turn of a room, as the server took them.
struct TurnChecksums {
    std::int32_t turn = 0;
    std::string turnPid;
    std::string authority;                     // the turn player's newest: the next lastValidChecksum
    std::map<std::string, std::string> byPid;  // each player's newest checksum of the turn
    std::vector<std::string> failures;         // the pids sent SCoinChecksumFailure, in order
};

struct GameConnection {
    std::uint64_t id = 0;
    std::string path;                           // "/gs/brinzel-3"
    std::string query;                          // raw
    std::map<std::string, std::string> params;  // decoded
    bool authenticated = false;
    bool open = true;
};

class GameServer {
  public:
    GameServer(DevServer& server, BackendPlayerStore& players, GameServerOptions options = {});
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    std::string rootUrl() const;  // "ws://127.0.0.1:<port>/gs"
    // The path of a game-server root URL ("ws://h:p/gs" -> "/gs"); "/gs" when it has none.
    static std::string PathOfRoot(const std::string& rootUrl);
    // The room start's context of a player, as the server would send it (null catalogue or physics:
    // the defaults above).
    static nlohmann::json PlayerStartContext(const nlohmann::json& profile, const nlohmann::json& equipmentStore,
                                             const nlohmann::json& physics);
    static nlohmann::json DefaultEquipmentStore();
    static nlohmann::json PackagedPhysics();

    // ---- knobs ----
    // Closes the player's socket without a close frame; the seat is held.
    void dropSocket(const std::string& pid);
    // Stops handling the player's socket (nothing read, pings unanswered); the socket stays open.
    void stopReading(const std::string& pid);
    // The next authentication is refused with SAuthFail.
    void refuseNextAuth(const std::string& message = "Authentication refused");
    // Every outgoing frame waits this long first.
    void setDelay(std::chrono::milliseconds delay);
    // Sends SKickPlayerMg and closes the player's socket.
    void kick(const std::string& pid);
    // Rooms that hold a seat for a disconnected player expire: their reconnect replies say so.
    void expireHeldSeats();
    // Sends any frame to the player's current socket.
    void sendRaw(const std::string& pid, const nlohmann::json& frame);
    // Ends the room's game: SGameEndMg to everyone in it, positions winner first.
    void endGame(const std::string& roomId, const std::string& winnerPid);
    // The player's next count checksums get SCoinChecksumFailure whatever they say.
    void forceChecksumFailure(const std::string& pid, int count = 1);
    // The checksum grace time of every turn waiting on checksums ends now.
    void endChecksumWaits();
    // The answer to the voice eligibility check from now on.
    void setVoiceEligible(bool eligible);
    // The chest types of the end positions from now on.
    void setChestTypes(const std::string& winner, const std::string& others);

    // ---- without a socket ----
    // A connection no socket backs, authenticated as pid (no token asked): what the server sends it
    // is recorded only. Replaces the player's current connection as a new login does.
    std::uint64_t attach(const std::string& pid);
    // Handles one text frame as if it arrived on that connection; false once it is closed.
    bool receive(std::uint64_t connection, const std::string& text);

    // ---- record ----
    // The newest frames (at most recordLimit), oldest first.
    std::vector<GameFrame> frames() const;
    // Frames recorded since the start, also those the record dropped.
    std::uint64_t frameCount() const;
    // The newest connections (at most recordLimit), oldest first.
    std::vector<GameConnection> connections() const;
    // The newest log lines (at most logLimit), oldest first.
    std::vector<std::string> log() const;
    // How many kept log lines contain the text.
    std::size_t logCount(const std::string& text) const;
    bool waitForLog(const std::string& text, std::chrono::milliseconds timeout) const;
    // Waits until some frame matches; false when the timeout passed first.
    bool waitForFrame(const std::function<bool(const GameFrame&)>& match, std::chrono::milliseconds timeout) const;
    // Waits until count connections were made since the start.
    bool waitForConnections(std::size_t count, std::chrono::milliseconds timeout) const;
    // The room the player sits in ("" when none).
    std::string roomOf(const std::string& pid) const;
    // The checksums of the room's turns, oldest first (the newest recordLimit turns).
    std::vector<TurnChecksums> checksums(const std::string& roomId) const;
    // The coin formation a room of that mode and room card plays (bit n: coin n), as the client
    // reads it from the player load: 8191 when the data names none.
    static std::int64_t FormationOf(const nlohmann::json& playerLoad, const std::string& modeId,
                                    const std::string& roomCardId);

    // A frame of the given direction, type and pid (empty pid: any).
    static std::function<bool(const GameFrame&)> Is(GameFrame::Direction direction, const std::string& type,
                                                    const std::string& pid = "");

  private:
    struct Session;
    struct Room;
    struct State;
    std::shared_ptr<State> state_;
    DevServer& server_;
};

}  // namespace devserver
