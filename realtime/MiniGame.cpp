// The realtime client of one game id. See MiniGame.h.
#include "realtime/MiniGame.h"

#include "engine/Time.h"
#include "platform/json/JsonRecord.h"
#include "platform/device/CrashReporter.h"
#include "sdk/TWLogger.h"
#include "sdk/TWSDK.h"
#include "sdk/Utility.h"

namespace mg {

using namespace mg::common;

namespace {

// Drives one game's connection: it opens or replaces the socket, sends join, leave and rematch
// records, and routes received records to the game handler or the current room.
// ConnectIfNotConnected has to come before any send, because SendMessage drops records while there
// is no socket. A room context is created in handleJoinAck, when the server acknowledges this
// player's own join, and LeaveCurrentGame ends it. Room changes go through setRoomContext, which
// also keeps a locked copy of the room id for other threads.
const char* kModule = "Minigames";

std::string labelsText(const std::map<std::string, std::string>& labels) { return platform::json::toText(labels); }

// Tags later crash reports with the room; without a crash reporter it does nothing.
void setCrashRoomKey(const std::string& value) {
    if (auto reporter = TWLogger::GetCrashReporter()) reporter->setCustomKey("roomId", value);
}

}  // namespace

MiniGame::MiniGame(std::string id, std::shared_ptr<IGameHandler> handler, std::shared_ptr<IContainerBridge> bridge)
    : gameId(std::move(id)), gameHandler(std::move(handler)), containerBridge(std::move(bridge)) {}

MiniGame::~MiniGame() {
    // The connections' listeners call back into this object: they go first.
    closing_.clear();
    mgSocket.reset();
}

// The peer channel delivers through the same queue: one queue keeps game-server records and peer
// messages in the order they arrived, under the one per-frame cap.
void MiniGame::HandOffToMainThread(std::function<void()> action) { TW::TWSDK::EnqueueOnMainThread(std::move(action)); }

std::int32_t MiniGame::elapsed() const {
    return static_cast<std::int32_t>(engine::Time::UtcNowMilliseconds() - connectStartTime);
}

// Each statistic takes the elapsed time and the room id at the moment of the call.
// LeaveCurrentGame therefore counts before it clears the room, so that its entry still names the
// room being left.
void MiniGame::count(const std::string& kingdom, const std::string& classs, const std::string& family,
                     const std::string& genus) {
    TW::Utility::sendStats("debug", elapsed(), kingdom, getRoomIdIfAvailable(), classs, family, genus);
}

std::string MiniGame::GetPid() { return containerBridge->GetPid(); }

std::string MiniGame::getRoomIdIfAvailable() const {
    return currentGameRoomContext ? currentGameRoomContext->roomId : "RoomNA";
}

std::string MiniGame::getRoomIdForStats() const {
    std::lock_guard lock(roomIdMutex_);
    return roomIdForStats_;
}

// The id is copied under the lock so that other threads read a plain string and never touch the
// shared pointer, which belongs to the main thread. Assigning currentGameRoomContext directly
// would leave that copy stale.
void MiniGame::setRoomContext(std::shared_ptr<sdk::GameRoomContext> context) {
    currentGameRoomContext = std::move(context);
    std::lock_guard lock(roomIdMutex_);
    roomIdForStats_ = currentGameRoomContext ? currentGameRoomContext->roomId : "RoomNA";
}

// Without a socket one is made, with a socket for the same server id it is reused, and with one
// for another id it is closed first. For example, with a socket for server 7, a request for 7
// keeps it, while a request for 9 leaves the room, disconnects and makes a new one.
void MiniGame::ConnectIfNotConnected(std::int32_t serverHashId) {
    TWLogger::info(kModule, "twl-game-client - mgsdk - Connecting to Minigame, if not already");
    auto makeSocket = [&] {
        auto socket = std::make_shared<sdk::MGSocket>(*this, serverHashId, webSocketSettings);
        socket->Start();
        mgSocket = socket;
    };
    if (!mgSocket) {
        makeSocket();
    } else if (mgSocket->requestedServerHashId() != serverHashId) {
        TWLogger::info(kModule, "Disconnecting previous, Previous Socket " +
                                    std::to_string(mgSocket->requestedServerHashId()) +
                                    " is different from requested server id " + std::to_string(serverHashId));
        Disconnect();
        makeSocket();
    }
    // Restarted on every call, even when the socket is reused, so elapsed() measures from the
    // latest request.
    connectStartTime = engine::Time::UtcNowMilliseconds();
    const bool opened = mgSocket->connect();
    // When connect() returns false, the handler is given the last stored authentication at once.
    // Before a first SAuthSuccess there is none to give, and the handler hears nothing here.
    if (!opened && lastAuthSuccessMsg) gameHandler->OnConnect(*lastAuthSuccessMsg);
}

void MiniGame::Disconnect() {
    if (!mgSocket) return;
    // Must come before the socket is moved away: leaving sends records through mgSocket, and
    // SendMessage would drop them afterwards.
    LeaveCurrentGame("Disconnect");
    // The member is emptied before disconnect() runs, so a callback made from inside it already
    // finds no connection, and both SendMessage and OnMessage return at once.
    auto socket = std::move(mgSocket);
    mgSocket.reset();
    socket->disconnect();
    // Kept until its close handshake ends, so the close frame goes out.
    closing_.push_back(std::move(socket));
}

void MiniGame::StartGame(std::int64_t betAmt, const std::string& modeId,
                         const std::map<std::string, std::string>& labels, const std::string& roomCode,
                         const std::string& roomJoinSpecLabel) {
    // handleJoinAck creates a context only when none is set, so the old room has to go before the
    // new join is acknowledged.
    if (currentGameRoomContext) LeaveCurrentGame("StartGame");
    count("MiniGame.StartGame", std::to_string(betAmt) + "-" + modeId + "-" + roomCode, labelsText(labels));
    CJoinRoomMg join;
    join.gameId = gameId;
    join.srcPid = GetPid();
    join.betAmt = betAmt;
    join.labels = labels;
    join.roomJoinSpec = roomJoinSpecLabel;
    join.modeId = modeId;
    join.roomCode = roomCode;
    // An empty rematch id marks a plain join; RemetchCurrentroom is the one that fills it.
    join.rematchRoomId.reset();
    SendMessage(join);
}

// Joins again with the current room's id as both the room code and the rematch id. It needs a
// current room, so it has to be called before LeaveCurrentGame; otherwise it logs an error and
// sends nothing.
void MiniGame::RemetchCurrentroom(std::int64_t betAmt, const std::string& modeId,
                                  const std::map<std::string, std::string>& labels) {
    if (!currentGameRoomContext) {
        TWLogger::error("Minigame", "twl-game-client - !!! -> n o current room for rematch");
        return;
    }
    count("MiniGame.RemetchCurrentroom", std::to_string(betAmt) + "-" + modeId, labelsText(labels));
    CJoinRoomMg join;
    join.gameId = gameId;
    join.srcPid = GetPid();
    join.betAmt = betAmt;
    join.labels = labels;
    join.roomJoinSpec = "";
    join.modeId = modeId;
    join.roomCode = currentGameRoomContext->roomId;
    join.rematchRoomId = currentGameRoomContext->roomId;
    // The join was filled in first because leaving clears the context that the room id comes from.
    // It is sent last, so that any leave records go out before it.
    LeaveCurrentGame("RemetchCurrentroom");
    SendMessage(join);
}

// Tells the server only about an unfinished room; a finished one is just forgotten locally. It may
// be called without a room, and then only counts the call and resets the room ids to "RoomNA".
void MiniGame::LeaveCurrentGame(const std::string& reason) {
    count("MiniGame.LeaveCurrentGame", reason);
    if (currentGameRoomContext && !currentGameRoomContext->IsFinished()) {
        // The local copy keeps the room alive through LeaveRoom, even if that call leads to the
        // member being replaced.
        auto context = currentGameRoomContext;
        context->LeaveRoom();
        CRejectRematch reject;
        reject.gameId = gameId;
        reject.srcPid = GetPid();
        reject.oldRoomId = context->roomId;
        SendMessage(reject);
    }
    setCrashRoomKey("RoomNA");
    setRoomContext(nullptr);
}

// Unlike LeaveCurrentGame, this keeps the room context, so later records for the room are still
// delivered to it.
void MiniGame::RejectRematchForCurrentRoom() {
    count("MiniGame.RejectRematchForCurrentRoom");
    if (currentGameRoomContext) {
        CRejectRematch reject;
        reject.gameId = gameId;
        reject.srcPid = GetPid();
        reject.oldRoomId = currentGameRoomContext->roomId;
        SendMessage(reject);
    } else {
        TWLogger::info(kModule, "twl-game-client -> No currentGameRoomContext, to reject rematch : ");
    }
}

void MiniGame::SendMessage(const Message& message) {
    if (!mgSocket) return;
    // Records built by the room context and the client name this client's game and player.
    if (auto* client = dynamic_cast<const ClientMessage*>(&message); client && (client->gameId.empty() || client->srcPid.empty())) {
        // The caller's record is const, so the blanks are filled in a clone. Fields that are
        // already set stay: a record with a srcPid but no gameId gets only the gameId.
        auto copy = std::static_pointer_cast<ClientMessage>(message.Clone());
        if (copy->gameId.empty()) copy->gameId = gameId;
        if (copy->srcPid.empty()) copy->srcPid = GetPid();
        mgSocket->SendMessage(*copy);
        return;
    }
    mgSocket->SendMessage(message);
}

void MiniGame::SimulateBadDisconnect(std::int32_t delayMs) {
    if (!mgSocket) return;
    // Set before the close, so that the delay is already in place when the lost connection is
    // noticed.
    mgSocket->connectionGaurd().DelayReconnectionForSimulation(delayMs);
    mgSocket->ws().Close(platform::WebSocketClient::kAbnormalClosure);
}

void MiniGame::handleJoinAck(const std::shared_ptr<SJoinRoomAckMg>& ack) {
    // Only this player's own ack opens a room, and only when none is current. Another player's
    // ack, or a repeated one of our own, goes to the existing room.
    if (ack->pid == GetPid() && !currentGameRoomContext)
        setRoomContext(std::make_shared<sdk::GameRoomContext>(*this, ack->roomId, gameHandler->CreateGameRoom()));
    // Reached when another player's ack arrives while no room is current; it is counted and
    // dropped.
    if (!currentGameRoomContext) {
        TW::Utility::sendStats("debug", 1, "MiniGame.UnEx.RoomMissing.1", ack->roomId, ack->type, "", "");
        return;
    }
    setCrashRoomKey(ack->roomId);
    // Stored before the room handles the ack, so that code called from there already sees the new
    // room info.
    currentGameRoomContext->roomInfo = ack->roomInfo;
    auto context = currentGameRoomContext;
    context->HandleServerRoomMessage(ack);
}

// Dispatches by record type, and the first matching branch wins. A null from skips the check for
// the connection, but a current socket is still required.
void MiniGame::OnMessage(const std::shared_ptr<Message>& message, const sdk::MGSocket* from) {
    // Records of a connection that was closed or replaced meanwhile are dropped.
    if (!mgSocket || (from && mgSocket.get() != from)) return;
    if (auto auth = std::dynamic_pointer_cast<SAuthSuccess>(message)) {
        count("MiniGame.SAuthSuccess", auth->isReconnect ? "True" : "False");
        if (auth->isReconnect) {
            gameHandler->OnReConnect(*auth);
            // After a reconnect the room context still exists here, so the server is asked about
            // that room and told whether its game had started. The stored lastAuthSuccessMsg stays
            // as it was.
            if (currentGameRoomContext) {
                CGetReconnectMg ask;
                ask.gameId = gameId;
                ask.srcPid = GetPid();
                ask.roomId = currentGameRoomContext->roomId;
                ask.roomStarted = currentGameRoomContext->gameStarted;
                SendMessage(ask);
            }
        } else {
            lastAuthSuccessMsg = auth;
            gameHandler->OnConnect(*auth);
        }
    } else if (auto fail = std::dynamic_pointer_cast<SAuthFail>(message)) {
        count("MiniGame.SAuthFail", fail->message);
        // One re-login at a time: the watchdog retries every 2 s while the server refuses.
        if (reloadingToken_->exchange(true)) {
            TWLogger::info(kModule, "twl-game-client - mgsdk - Access token reload already running");
            return;
        }
        // The flag is cleared whether or not a token arrives, so a later SAuthFail can start
        // another reload after a failed one.
        auto flag = reloadingToken_;
        containerBridge->ReloadAccessToken([flag](std::optional<std::string>) { flag->store(false); });
    } else if (auto accept = std::dynamic_pointer_cast<SBetAccept>(message)) {
        count("MiniGame.SBetAccept", std::to_string(accept->betAmt), std::to_string(accept->currentAmoutInHand));
        gameHandler->OnBetAccept(*accept);
    } else if (auto reject = std::dynamic_pointer_cast<SBetReject>(message)) {
        count("MiniGame.SBetReject", std::to_string(reject->betAmt), reject->errMsg, std::to_string(reject->errorCode));
        gameHandler->OnBetReject(*reject);
    } else if (auto ack = std::dynamic_pointer_cast<SJoinRoomAckMg>(message)) {
        // A join ack can also be passed on as a room message, so this test has to stay ahead of
        // the ServerRoomMessage branch, which drops records while no room is set and would never
        // create one.
        count("MiniGame.SJoinRoomAckMg");
        handleJoinAck(ack);
    } else if (auto rematch = std::dynamic_pointer_cast<SRematchRequestMg>(message)) {
        gameHandler->OnRematchRequest(*rematch);
    } else if (auto rejectRematch = std::dynamic_pointer_cast<SRejectRematch>(message)) {
        gameHandler->OnRematchReject(*rejectRematch);
    } else if (auto kick = std::dynamic_pointer_cast<SKickPlayerMg>(message)) {
        gameHandler->OnKickPlayer(*kick);
    } else if (auto room = std::dynamic_pointer_cast<ServerRoomMessage>(message)) {
        if (currentGameRoomContext) {
            // Held locally because handling the record may end in LeaveCurrentGame, which releases
            // the member.
            auto context = currentGameRoomContext;
            context->HandleServerRoomMessage(room);
        } else {
            // Records that still arrive after the room was left end up here: they are counted and
            // dropped.
            TW::Utility::sendStats("debug", 1, "MiniGame.UnEx.RoomMissing.1", room->roomId, room->type, "", "");
        }
    } else {
        TWLogger::error(kModule, "twl-game-client - !!! -> UnHandled : " + message->FullName());
    }
}

}  // namespace mg
