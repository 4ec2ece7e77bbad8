// The stand-in realtime game server (tools/devserver/GameServer.h). Everything but the record runs
// on the DevServer's I/O thread; the record is guarded for the tests that read it.
#include "tools/devserver/GameServer.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <future>
#include <random>
#include <set>

namespace devserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using json = nlohmann::json;

namespace {

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string randomHex(std::size_t digits) {
    static thread_local std::random_device device;
    static const char* hex = "0123456789abcdef";
    std::uniform_int_distribution<int> digit(0, 15);
    std::string text;
    for (std::size_t i = 0; i < digits; ++i) text += hex[digit(device)];
    return text;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i] == '+' ? ' ' : text[i];
    }
    return out;
}

std::map<std::string, std::string> parseQuery(const std::string& query) {
    std::map<std::string, std::string> params;
    std::size_t start = 0;
    while (start < query.size()) {
        auto amp = query.find('&', start);
        std::string pair = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        auto eq = pair.find('=');
        if (!pair.empty()) params[percentDecode(pair.substr(0, eq))] = eq == std::string::npos ? "" : percentDecode(pair.substr(eq + 1));
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return params;
}

std::vector<std::string> basesOf(const std::string& type) {
    static const std::set<std::string> bzRoom = {"SGameStateMessage", "SIssueInput", "SCoinChecksumFailure",
                                                 "STurnReject",       "SEmoji",      "SVoiceChat",
                                                 "STextChat"};
    static const std::set<std::string> room = {"SJoinRoomAckMg", "SRoomLeaveMg",           "SGameStartMg",
                                               "SGameEndMg",     "SReconnectMg",           "SBGFGEvent",
                                               "SPlayerConnectionIssue", "SPlayerReconnected"};
    if (bzRoom.count(type)) return {type, "BZSrMsg", "ServerRoomMessage", "ServerMessage"};
    if (type == "SBrinzelReconnectMg") return {type, "SReconnectMg", "ServerRoomMessage", "ServerMessage"};
    if (room.count(type)) return {type, "ServerRoomMessage", "ServerMessage"};
    return {type, "ServerMessage"};
}

}  // namespace

struct GameServer::Session : std::enable_shared_from_this<Session> {
    struct Out {
        std::string text;
        std::uint16_t closeAfter = 0;  // a close code to send once this frame is out
    };
    std::shared_ptr<State> state;
    std::uint64_t id = 0;
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    std::deque<Out> out;
    bool writing = false;
    bool closed = false;
    bool authenticated = false;
    std::string pid;

    Session(std::shared_ptr<State> s, asio::ip::tcp::socket socket) : state(std::move(s)), ws(std::move(socket)) {}
};

struct GameServer::Room {
    std::string id;
    std::string modeId;
    std::string roomCode;
    std::map<std::string, std::string> labels;
    std::int64_t bet = 0;
    std::size_t capacity = 2;
    std::vector<std::string> pids;  // join order
    bool started = false;
    bool finished = false;
    bool expired = false;
    std::int32_t turnCntr = 0;
    std::size_t turnIndex = 0;
    json state = json::object();
    json lastStrike = json::object();
    // Rematch of this (finished) room.
    std::string rematchRoomId;
    std::vector<std::string> rematchJoined;
    bool rematchRejected = false;
};

struct GameServer::State : std::enable_shared_from_this<State> {
    DevServer& server;
    BackendPlayerStore& players;
    GameServerOptions options;
    std::int64_t seq = 0;
    std::uint64_t nextConnection = 1;
    std::uint64_t nextRoom = 1;
    std::map<std::uint64_t, std::shared_ptr<Session>> sessions;
    std::map<std::string, std::shared_ptr<Session>> sessionOf;  // pid -> current session
    std::map<std::string, std::string> heldTokens;              // authtoken -> pid
    std::map<std::string, std::string> tokenOf;                 // pid -> authtoken
    std::map<std::string, std::shared_ptr<Room>> rooms;
    std::map<std::string, std::string> roomOf;  // pid -> room id
    std::optional<std::string> refuseNext;
    std::chrono::milliseconds delay{0};
    bool gone = false;

    mutable std::mutex recordMutex;
    mutable std::condition_variable recordChanged;
    std::vector<GameFrame> frames;
    std::vector<GameConnection> connections;

    State(DevServer& s, BackendPlayerStore& p, GameServerOptions o) : server(s), players(p), options(std::move(o)) {}

    void record(GameFrame frame) {
        {
            std::lock_guard lock(recordMutex);
            frames.push_back(std::move(frame));
        }
        recordChanged.notify_all();
    }
    void recordConnection(const GameConnection& connection) {
        {
            std::lock_guard lock(recordMutex);
            connections.push_back(connection);
        }
        recordChanged.notify_all();
    }
    void updateConnection(std::uint64_t id, const std::function<void(GameConnection&)>& change) {
        {
            std::lock_guard lock(recordMutex);
            for (auto& c : connections)
                if (c.id == id) change(c);
        }
        recordChanged.notify_all();
    }

    json envelope(const std::string& type, json fields) {
        json frame = {{"type", type}, {"src", "S"}, {"gameId", options.gameId}, {"bases", basesOf(type)},
                      {"sendTime", nowMs()}, {"seq", seq++}};
        for (auto it = fields.begin(); it != fields.end(); ++it) frame[it.key()] = it.value();
        return frame;
    }

    // ---- sending ----
    void write(const std::shared_ptr<Session>& session) {
        if (session->writing || session->closed || session->out.empty()) return;
        session->writing = true;
        auto& front = session->out.front();
        session->ws.text(true);
        session->ws.async_write(asio::buffer(front.text), [self = shared_from_this(), session](beast::error_code ec,
                                                                                               std::size_t) {
            session->writing = false;
            if (session->out.empty()) return;
            const std::uint16_t closeCode = session->out.front().closeAfter;
            session->out.pop_front();
            if (ec) {
                self->drop(session);
                return;
            }
            if (closeCode) {
                session->out.clear();
                session->ws.async_close(websocket::close_reason(static_cast<websocket::close_code>(closeCode)),
                                        [session](beast::error_code) {});
                return;
            }
            self->write(session);
        });
    }
    void enqueue(const std::shared_ptr<Session>& session, const json& frame, std::uint16_t closeAfter = 0) {
        if (!session || session->closed) return;
        const std::string text = frame.dump();
        record({GameFrame::Direction::Out, session->id, session->pid, text, frame});
        auto push = [self = shared_from_this(), session, text, closeAfter] {
            if (session->closed) return;
            session->out.push_back({text, closeAfter});
            self->write(session);
        };
        if (delay.count() > 0) {
            auto timer = std::make_shared<asio::steady_timer>(server.context(), delay);
            timer->async_wait([timer, push](beast::error_code ec) {
                if (!ec) push();
            });
        } else {
            push();
        }
    }
    void sendTo(const std::string& pid, const json& frame, std::uint16_t closeAfter = 0) {
        auto it = sessionOf.find(pid);
        if (it != sessionOf.end()) enqueue(it->second, frame, closeAfter);
    }
    void sendToRoom(const Room& room, const json& frame, const std::string& except = "") {
        for (const auto& pid : room.pids)
            if (pid != except) sendTo(pid, frame);
    }

    void drop(const std::shared_ptr<Session>& session) {
        if (session->closed) return;
        session->closed = true;
        beast::error_code ignored;
        beast::get_lowest_layer(session->ws).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(session->ws).socket().close(ignored);
        ended(session);
    }
    void ended(const std::shared_ptr<Session>& session) {
        session->closed = true;
        sessions.erase(session->id);
        auto it = sessionOf.find(session->pid);
        if (it != sessionOf.end() && it->second == session) sessionOf.erase(it);  // the seat stays held
        updateConnection(session->id, [](GameConnection& c) { c.open = false; });
    }

    // ---- players ----
    std::int64_t coinsOf(const std::string& pid) {
        if (options.coinsOf) return options.coinsOf(pid);
        if (auto player = players.find(pid)) {
            const auto& p = player->profile;
            if (p.is_object() && p.contains("economy") && p["economy"].is_object() &&
                p["economy"].value("coins", json()).is_number_integer())
                return p["economy"]["coins"].get<std::int64_t>();
        }
        return options.defaultCoins;
    }
    json displayInfo(const std::string& pid) {
        std::string name = "Player " + pid;
        if (auto player = players.find(pid))
            if (player->profile.is_object() && player->profile.value("name", json()).is_string())
                name = player->profile["name"].get<std::string>();
        return {{"pid", pid}, {"name", name}, {"mgChips", coinsOf(pid)}, {"gameData", {{"level", "1"}, {"fbPicUrl", ""}}}};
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
        session->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        session->ws.async_accept(request, [self = shared_from_this(), session, connection](beast::error_code ec) {
            if (ec) {
                self->ended(session);
                return;
            }
            self->authenticate(session, connection);
            self->read(session);
        });
    }

    void authenticate(const std::shared_ptr<Session>& session, const GameConnection& connection) {
        auto param = [&](const std::string& key) -> std::optional<std::string> {
            auto it = connection.params.find(key);
            if (it == connection.params.end()) return std::nullopt;
            return it->second;
        };
        const std::string pid = param("pid").value_or("");
        const std::string accessToken = param("accessToken").value_or("");
        session->pid = pid;
        auto refuse = [&](const std::string& message) {
            enqueue(session, envelope("SAuthFail", {{"pid", pid}, {"message", message}}),
                    static_cast<std::uint16_t>(websocket::close_code::policy_error));
        };
        if (refuseNext) {
            std::string message = *refuseNext;
            refuseNext.reset();
            refuse(message);
            return;
        }
        if (pid.empty() || players.check(pid, accessToken) != TokenCheck::Accepted) {
            refuse("Invalid access token");
            return;
        }
        bool isReconnect = false;
        if (auto held = param("authtoken")) {
            isReconnect = true;
            auto known = heldTokens.find(*held);
            if (known != heldTokens.end() && known->second != pid) isReconnect = false;  // another player's
            if (known != heldTokens.end()) heldTokens.erase(known);
        }
        // A player has one socket: an older one still open is closed.
        if (auto old = sessionOf.find(pid); old != sessionOf.end() && old->second != session) {
            auto previous = old->second;
            sessionOf.erase(old);
            drop(previous);
        }
        if (auto oldToken = tokenOf.find(pid); oldToken != tokenOf.end()) heldTokens.erase(oldToken->second);
        const std::string token = randomHex(32);
        heldTokens[token] = pid;
        tokenOf[pid] = token;
        session->authenticated = true;
        sessionOf[pid] = session;
        updateConnection(session->id, [](GameConnection& c) { c.authenticated = true; });

        std::string serverId = options.gameId + "-" + std::to_string(options.serverNumber);
        const std::string& path = connection.path;
        if (path.size() > options.pathPrefix.size() + 1) serverId = percentDecode(path.substr(options.pathPrefix.size() + 1));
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

    void read(const std::shared_ptr<Session>& session) {
        session->ws.async_read(session->buffer, [self = shared_from_this(), session](beast::error_code ec, std::size_t) {
            if (session->closed) return;
            if (ec) {
                self->ended(session);
                return;
            }
            std::string text = beast::buffers_to_string(session->buffer.data());
            session->buffer.consume(session->buffer.size());
            json frame = json::parse(text, nullptr, false);
            self->record({GameFrame::Direction::In, session->id, session->pid, text,
                          frame.is_discarded() ? json() : frame});
            if (session->authenticated && frame.is_object()) {
                try {
                    self->handle(session->pid, frame);
                } catch (const std::exception&) {
                    // A frame of the wrong shape is ignored, as a server would.
                }
            }
            if (!session->closed) self->read(session);
        });
    }

    // ---- records ----
    void handle(const std::string& pid, const json& frame) {
        const std::string type = frame.value("type", "");
        if (type == "CJoinRoomMg") return join(pid, frame);
        if (type == "CLeaveRoomMg") return leave(pid, frame.value("roomId", ""));
        if (type == "CRejectRematch") return rejectRematch(pid, frame.value("oldRoomId", ""));
        if (type == "CGetReconnectMg") return reconnect(pid, frame.value("roomId", ""));
        auto room = roomFor(pid, frame.value("roomId", ""));
        if (!room) return;
        if (type == "CIssueInput") return input(pid, *room, frame);
        if (type == "CCoinChecksum") return checksum(pid, *room, frame);
        if (type == "CEmoji") return sendToRoom(*room, envelope("SEmoji", {{"roomId", room->id}, {"emoji", frame}}), pid);
        if (type == "CTextChat")
            return sendToRoom(*room,
                              envelope("STextChat", {{"roomId", room->id}, {"textChat", frame}, {"isAbuseReturn", false}}),
                              pid);
        if (type == "CVoiceChat")
            return sendToRoom(*room, envelope("SVoiceChat", {{"roomId", room->id}, {"voiceChatMsg", frame}}), pid);
    }

    std::shared_ptr<Room> roomFor(const std::string& pid, const std::string& roomId) {
        auto it = rooms.find(roomId);
        if (it == rooms.end()) return nullptr;
        const auto& pids = it->second->pids;
        if (std::find(pids.begin(), pids.end(), pid) == pids.end()) return nullptr;
        return it->second;
    }

    void betReject(const std::string& pid, std::int64_t bet, std::int32_t code, const std::string& message) {
        sendTo(pid, envelope("SBetReject", {{"pid", pid}, {"betAmt", bet}, {"errorCode", code}, {"errMsg", message}}));
    }

    void join(const std::string& pid, const json& frame) {
        const std::int64_t bet = frame.value("betAmt", std::int64_t{0});
        const std::string modeId = frame.value("modeId", "");
        const std::string roomCode = frame.value("roomCode", "");
        std::map<std::string, std::string> labels;
        if (frame.contains("labels") && frame["labels"].is_object())
            for (auto it = frame["labels"].begin(); it != frame["labels"].end(); ++it)
                if (it.value().is_string()) labels[it.key()] = it.value().get<std::string>();

        // A finished room's id asks for its rematch.
        if (auto old = rooms.find(roomCode); old != rooms.end() && old->second->finished) {
            auto& previous = *old->second;
            if (previous.rematchRejected) return betReject(pid, bet, -2, "Rematch room not available");
            if (bet > coinsOf(pid)) return betReject(pid, bet, -1, "Insufficient coins");
            sendTo(pid, envelope("SBetAccept", {{"pid", pid}, {"betAmt", bet}, {"currentAmoutInHand", coinsOf(pid) - bet}}));
            if (previous.rematchRoomId.empty()) previous.rematchRoomId = "room-" + std::to_string(nextRoom++);
            if (std::find(previous.rematchJoined.begin(), previous.rematchJoined.end(), pid) == previous.rematchJoined.end())
                previous.rematchJoined.push_back(pid);
            json request = envelope("SRematchRequestMg",
                                    {{"pid", pid}, {"oldRoomId", previous.id}, {"newRoomId", previous.rematchRoomId}});
            for (const auto& member : previous.pids) sendTo(member, request);
            if (previous.rematchJoined.size() >= previous.pids.size()) {
                auto next = std::make_shared<Room>();
                next->id = previous.rematchRoomId;
                next->modeId = previous.modeId;
                next->roomCode = previous.roomCode;
                next->labels = previous.labels;
                next->bet = bet;
                next->capacity = previous.capacity;
                rooms[next->id] = next;
                for (const auto& member : previous.rematchJoined) seat(*next, member);
            }
            return;
        }
        if (bet > coinsOf(pid)) return betReject(pid, bet, -1, "Insufficient coins");
        sendTo(pid, envelope("SBetAccept", {{"pid", pid}, {"betAmt", bet}, {"currentAmoutInHand", coinsOf(pid) - bet}}));

        std::shared_ptr<Room> target;
        const std::string card = labels.count("roomCardId") ? labels["roomCardId"] : "";
        for (auto& [id, room] : rooms) {
            if (room->started || room->finished || room->pids.size() >= room->capacity) continue;
            if (roomCode == "default" ? (room->roomCode == "default" && room->modeId == modeId &&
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
            target->capacity = modeId == "4" ? 4 : 2;
            rooms[target->id] = target;
        }
        seat(*target, pid);
    }

    void seat(Room& room, const std::string& pid) {
        if (auto previous = roomOf.find(pid); previous != roomOf.end() && previous->second != room.id) {
            if (auto old = rooms.find(previous->second); old != rooms.end()) {
                auto& pids = old->second->pids;
                if (!old->second->finished) pids.erase(std::remove(pids.begin(), pids.end(), pid), pids.end());
            }
        }
        room.pids.push_back(pid);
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
        // The joiner's own acknowledgement first: it makes the joiner's room.
        sendTo(pid, ack(true));
        sendToRoom(room, ack(false), pid);
        if (room.pids.size() >= room.capacity) start(room);
    }

    json gameState(Room& room, bool first) {
        json players = json::array();
        for (std::size_t i = 0; i < room.pids.size(); ++i)
            players.push_back({{"pid", room.pids[i]},
                               {"myturn", i == room.turnIndex},
                               {"mycoins", json::array()},
                               {"score", 0},
                               {"redPotted", 0},
                               {"returnCoinsToBoard", json::array()},
                               {"flags", 0}});
        json coins = json::array();
        for (int c = 0; c <= 18; ++c) coins.push_back("c" + std::to_string(c));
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
        return state;
    }

    void start(Room& room) {
        room.started = true;
        room.turnCntr = 1;
        room.turnIndex = 0;
        json context = {{"solverVersion", 1}, {"playerSpecificInfo", json::object()}};
        sendToRoom(room, envelope("SGameStartMg", {{"roomId", room.id},
                                                   {"playerDisplayInfo", playerArray(room)},
                                                   {"gameStartInfo", {{"gameData", {{"gameStartPhysicsContext", context.dump()}}}}}}));
        sendToRoom(room, envelope("SGameStateMessage", {{"roomId", room.id}, {"state", gameState(room, true)}}));
    }

    void input(const std::string& pid, Room& room, const json& frame) {
        if (!room.started || room.finished) return;
        auto reject = [&](int reason) {
            sendTo(pid, envelope("STurnReject", {{"roomId", room.id}, {"gameState", room.state}, {"reason", reason}}));
        };
        if (room.pids[room.turnIndex] != pid) return reject(2);
        if (frame.value("turnCntr", -1) != room.turnCntr) return reject(0);
        room.lastStrike = frame.value("attribute", json::object());
        sendToRoom(room,
                   envelope("SIssueInput",
                            {{"roomId", room.id}, {"attribute", room.lastStrike}, {"turnCntr", room.turnCntr}, {"pid", pid}}),
                   pid);
    }

    void checksum(const std::string& pid, Room& room, const json& frame) {
        if (!room.started || room.finished || room.pids[room.turnIndex] != pid) return;
        if (frame.value("turnCntr", -1) != room.turnCntr) return;
        room.turnCntr += 1;
        room.turnIndex = (room.turnIndex + 1) % room.pids.size();
        room.state["lastValidChecksum"] = frame.value("checksum", "CARROM_OKEY");
        if (frame.contains("coininfo")) room.state["coininfo"] = frame["coininfo"];
        sendToRoom(room, envelope("SGameStateMessage", {{"roomId", room.id}, {"state", gameState(room, false)}}));
    }

    void finish(Room& room, const std::string& winner) {
        if (room.finished) return;
        room.finished = true;
        json positions = json::array();
        std::vector<std::string> order = {winner};
        for (const auto& pid : room.pids)
            if (pid != winner) order.push_back(pid);
        int pos = 1;
        for (const auto& pid : order)
            positions.push_back({{"pos", pos},
                                 {"player", displayInfo(pid)},
                                 {"winnings", pid == winner ? room.bet * 2 : 0},
                                 {"xp", pid == winner ? 20 : 5},
                                 {"level", 1},
                                 {"levelUpBonus", 0},
                                 {"chestRewardType", pid == winner ? "SILVER" : ""}}),
                ++pos;
        sendToRoom(room, envelope("SGameEndMg", {{"roomId", room.id}, {"result", {{"playerPositions", positions}}}}));
    }

    void leave(const std::string& pid, const std::string& roomId) {
        auto room = roomFor(pid, roomId);
        if (!room || room->finished) return;
        auto& pids = room->pids;
        pids.erase(std::remove(pids.begin(), pids.end(), pid), pids.end());
        roomOf.erase(pid);
        sendToRoom(*room, envelope("SRoomLeaveMg", {{"roomId", room->id}, {"pid", pid}}));
        if (room->started && !pids.empty()) {
            if (room->turnIndex >= pids.size()) room->turnIndex = 0;
            finish(*room, pids.front());
        }
        if (pids.empty()) rooms.erase(roomId);
    }

    void rejectRematch(const std::string& pid, const std::string& oldRoomId) {
        auto it = rooms.find(oldRoomId);
        if (it == rooms.end()) return;
        auto& room = *it->second;
        room.rematchRejected = true;
        json reject = envelope("SRejectRematch", {{"pid", pid}, {"oldRoomId", oldRoomId}});
        for (const auto& member : room.pids)
            if (member != pid) sendTo(member, reject);
        for (const auto& waiting : room.rematchJoined)
            if (waiting != pid) betReject(waiting, room.bet, -3, "Rematch room not available, bet refunded");
        room.rematchJoined.clear();
    }

    void reconnect(const std::string& pid, const std::string& roomId) {
        auto it = rooms.find(roomId);
        const bool known = it != rooms.end() && std::find(it->second->pids.begin(), it->second->pids.end(), pid) !=
                                                    it->second->pids.end();
        const bool expired = !known || it->second->expired || it->second->finished;
        json state = known ? it->second->state : json::object();
        json strike = known ? it->second->lastStrike : json::object();
        sendTo(pid, envelope("SBrinzelReconnectMg", {{"roomId", roomId},
                                                     {"srcPid", pid},
                                                     {"roomExpired", expired},
                                                     {"gameState", state},
                                                     {"lastStrikeAttr", strike}}));
    }
};

GameServer::GameServer(DevServer& server, BackendPlayerStore& players, GameServerOptions options)
    : state_(std::make_shared<State>(server, players, std::move(options))), server_(server) {
    std::weak_ptr<State> weak = state_;
    server.upgradePrefixRoute(
        state_->options.pathPrefix,
        [weak](asio::ip::tcp::socket socket, beast::http::request<beast::http::string_body> request, beast::flat_buffer) {
            auto state = weak.lock();
            if (!state || state->gone) {
                beast::error_code ignored;
                socket.close(ignored);
                return;
            }
            auto session = std::make_shared<Session>(state, std::move(socket));
            session->id = state->nextConnection++;
            state->sessions[session->id] = session;
            GameConnection connection;
            connection.id = session->id;
            std::string target(request.target());
            auto q = target.find('?');
            connection.path = target.substr(0, q);
            connection.query = q == std::string::npos ? "" : target.substr(q + 1);
            connection.params = parseQuery(connection.query);
            state->recordConnection(connection);
            state->accept(session, std::move(request), connection);
        });
    server.onStop([weak] {
        if (auto state = weak.lock()) {
            state->gone = true;
            auto sessions = state->sessions;
            for (auto& [id, session] : sessions) state->drop(session);
        }
    });
}

namespace {

// Runs the action on the server's I/O thread and waits (bounded); directly when it is not running.
void onIo(DevServer& server, std::function<void()> action) {
    if (server.context().stopped()) {
        action();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    asio::post(server.context(), [action, done] {
        action();
        done->set_value();
    });
    finished.wait_for(std::chrono::seconds(10));
}

}  // namespace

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
        if (auto it = state->sessionOf.find(pid); it != state->sessionOf.end()) state->drop(it->second);
    });
}

void GameServer::stopReading(const std::string& pid) {
    auto state = state_;
    onIo(server_, [state, pid] {
        auto it = state->sessionOf.find(pid);
        if (it == state->sessionOf.end()) return;
        auto session = it->second;
        // Cancelling the pending read leaves the socket open and answers no more pings.
        session->closed = true;
        beast::get_lowest_layer(session->ws).cancel();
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
        state->sendTo(pid, state->envelope("SKickPlayerMg", {{"pid", pid}}),
                      static_cast<std::uint16_t>(websocket::close_code::normal));
    });
}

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
    onIo(server_, [state, pid, frame] { state->sendTo(pid, frame); });
}

void GameServer::endGame(const std::string& roomId, const std::string& winnerPid) {
    auto state = state_;
    onIo(server_, [state, roomId, winnerPid] {
        if (auto it = state->rooms.find(roomId); it != state->rooms.end()) state->finish(*it->second, winnerPid);
    });
}

std::vector<GameFrame> GameServer::frames() const {
    std::lock_guard lock(state_->recordMutex);
    return state_->frames;
}

std::vector<GameConnection> GameServer::connections() const {
    std::lock_guard lock(state_->recordMutex);
    return state_->connections;
}

bool GameServer::waitForFrame(const std::function<bool(const GameFrame&)>& match,
                              std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->recordMutex);
    return state_->recordChanged.wait_for(lock, timeout, [&] {
        return std::any_of(state_->frames.begin(), state_->frames.end(), match);
    });
}

bool GameServer::waitForConnections(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->recordMutex);
    return state_->recordChanged.wait_for(lock, timeout, [&] { return state_->connections.size() >= count; });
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
    return [=](const GameFrame& frame) {
        return frame.direction == direction && frame.json.is_object() && frame.json.value("type", "") == type &&
               (pid.empty() || frame.pid == pid);
    };
}

}  // namespace devserver
