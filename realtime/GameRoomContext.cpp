// The joined room's state and record routing. See GameRoomContext.h.
#include "realtime/GameRoomContext.h"

#include <set>

#include "realtime/MiniGame.h"
#include "platform/device/CrashReporter.h"
#include "realtime/MgExceptions.h"
#include "sdk/TWLogger.h"

namespace mg::sdk {

using namespace mg::common;

// Keeps the joined room's roster and progress flags, and turns each server record into the
// matching IGameRoom callback. HandleServerRoomMessage drops records of other rooms, then branches
// on the record's concrete type. Start and join records both go through addPlayers, which compares
// the new list with currentPlayers to find who is new. With a null gameRoom the state is still
// updated and only the callbacks are skipped.
GameRoomContext::GameRoomContext(MiniGame& owner, std::string id, std::shared_ptr<IGameRoom> room)
    : game(owner), roomId(std::move(id)), gameRoom(std::move(room)), currentRoomAvTalkChannel(roomId) {}

// isFinished is set before the callback, so game code that asks during OnPlayerLeave already sees
// a finished room. resultsAvailable is untouched: only an SGameEndMg sets it.
void GameRoomContext::LeaveRoom() {
    isFinished = true;
    // Empty until a player list has named our own pid; then the callback is skipped, but the
    // server is still told.
    if (currentPlayerDisplayInfo && gameRoom) gameRoom->OnPlayerLeave(*currentPlayerDisplayInfo, nullptr);
    CLeaveRoomMg leave;
    leave.roomId = roomId;
    game.SendMessage(leave);
}

// Replaces the whole roster. A pid missing from the new list drops out without an OnPlayerLeave.
void GameRoomContext::addPlayers(const std::vector<PlayerDisplayInfo>& listed) {
    // The map cannot hold two entries of one pid: the later entry is kept, at its own place.
    std::vector<PlayerDisplayInfo> players;
    std::set<std::string> seen;
    // Walking backwards meets the later duplicate first, and inserting at the front restores the
    // order: [A1, B, A2] becomes [B, A2].
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
        if (!seen.insert(it->pid).second) {
            TWLogger::warn("Minigames", "twl-game-client - mgsdk - Player list of room " + roomId + " names " + it->pid +
                                            " twice; keeping the later entry");
            continue;
        }
        players.insert(players.begin(), *it);
    }
    std::map<std::string, PlayerDisplayInfo> next;
    for (const auto& p : players) next[p.pid] = p;
    const std::string own = game.GetPid();
    // currentPlayers must still be the old roster here: with A present and [A, B] listed, only B
    // is announced.
    for (const auto& p : players) {
        if (p.pid == own) currentPlayerDisplayInfo = p;
        if (!currentPlayers.count(p.pid) && gameRoom) gameRoom->OnPlayerJoin(p, players);
    }
    currentPlayers = std::move(next);
}

void GameRoomContext::HandleServerRoomMessage(const std::shared_ptr<ServerRoomMessage>& message) {
    if (message->roomId != roomId) {
        const std::string name = message->FullName();
        if (auto reporter = TWLogger::GetCrashReporter())
            reporter->recordException("CrashInfoException",
                                      CrashInfoException(" Ignoring message Got a message for room " + message->roomId +
                                                         " current room " + roomId + ", message: " + name)
                                          .what());
        TWLogger::warn("Minigames", "Ignoring message Got a message for " + message->roomId +
                                        "; but currentRoom : " + roomId + ", message: " + name);
        return;
    }
    if (auto start = std::dynamic_pointer_cast<SGameStartMg>(message)) {
        // A repeated start is dropped whole, roster included.
        if (gameStarted) return;
        addPlayers(start->playerDisplayInfo);
        // Set after the joins are announced and before OnRoomStart, which therefore sees a started
        // room.
        gameStarted = true;
        if (gameRoom) gameRoom->OnRoomStart(*this, *start);
    } else if (auto ack = std::dynamic_pointer_cast<SJoinRoomAckMg>(message)) {
        if (ack->isSelf) currentPlayerAvlTalkKeys = ack->avTalkKeys;
        addPlayers(ack->playerDisplayInfo);
    } else if (auto end = std::dynamic_pointer_cast<SGameEndMg>(message)) {
        resultsAvailable = true;
        isFinished = true;
        if (gameRoom) gameRoom->OnRoomEnd(*end);
    } else if (auto leave = std::dynamic_pointer_cast<SRoomLeaveMg>(message)) {
        auto it = currentPlayers.find(leave->pid);
        if (it == currentPlayers.end()) return;
        // Copied first, because erase destroys the entry the iterator points to.
        PlayerDisplayInfo player = it->second;
        currentPlayers.erase(it);
        if (gameRoom) gameRoom->OnPlayerLeave(player, nullptr);
    } else if (auto reconnect = std::dynamic_pointer_cast<SReconnectMg>(message)) {
        if (gameRoom) gameRoom->OnReconnectStateReset(*reconnect);
    } else if (gameRoom) {
        gameRoom->OnRoomMessage(*message);
    } else if (auto reporter = TWLogger::GetCrashReporter()) {
        // Reached only by record types without a branch of their own.
        reporter->recordException(
            "CrashInfoException",
            CrashInfoException("No Game room present and server message came for room " + roomId).what());
    }
}

}  // namespace mg::sdk
