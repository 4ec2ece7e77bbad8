// The stand-in realtime game server: WebSocket sessions on every path under a prefix ("/gs",
// "/gs/brinzel-3") of a DevServer, speaking the game-server records as JSON text frames.
//
// Authentication from the connect URL (percent-decoded): pid and accessToken are checked against
// the stand-in backend's token store; success answers SAuthSuccess with a fresh authtoken and the
// server id "brinzel-N" (N from the path's server id, else the configured number); a refused token
// answers SAuthFail and closes. A URL with an authtoken reconnects (isReconnect true): a held one
// re-attaches the player to the seat it kept; an unknown one (for instance after a restart) still
// authenticates, and its room then answers as expired.
// Rooms: "default" joins are paired by mode and the "roomCardId" label, private codes by exact
// code, a finished room's id asks for its rematch. Bets above the player's coins are refused (-1);
// a rematch after a rejection is refused (-2), and a player already waiting for a refused rematch
// gets -3 (refunded). Join acknowledgements go to the joiner first. A full room (2 players, 4 in
// mode "4") starts with SGameStartMg and the first SGameStateMessage. Inputs, emoji, text and voice
// are relayed to the others; leaving tells the others; CGetReconnectMg answers SBrinzelReconnectMg.
// Every frame in and out is recorded, with every connection's path and query.
//
// Knobs for tests: drop a player's socket, stop reading one (pings go unanswered), refuse the next
// authentication, delay outgoing frames, kick a player, expire held seats, send a raw frame, end a
// room's game. Stopping and restarting on the same port is done by making a new DevServer and
// GameServer on that port (state is not kept, like a restarted process).
//
// Thread safety: sessions run on the DevServer's I/O thread; every public operation may be called
// from any other thread and waits (bounded) for the I/O thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <condition_variable>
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
    std::chrono::milliseconds turnTime{20000};
};

struct GameFrame {
    enum class Direction { In, Out } direction = Direction::In;
    std::uint64_t connection = 0;
    std::string pid;  // after authentication
    std::string text;
    nlohmann::json json;  // parsed, null when not JSON
};

struct GameConnection {
    std::uint64_t id = 0;
    std::string path;   // "/gs/brinzel-3"
    std::string query;  // raw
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

    // ---- record ----
    std::vector<GameFrame> frames() const;
    std::vector<GameConnection> connections() const;
    // Waits until some frame matches; false when the timeout passed first.
    bool waitForFrame(const std::function<bool(const GameFrame&)>& match, std::chrono::milliseconds timeout) const;
    bool waitForConnections(std::size_t count, std::chrono::milliseconds timeout) const;
    // The room the player sits in ("" when none).
    std::string roomOf(const std::string& pid) const;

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
