// The friends manager's entry. See FriendsManager.h.
#include "social/FriendsManager.h"

#include <mutex>

#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "frame/Counter.h"
#include "frame/GameModeConfig.h"
#include "frame/GlobalObserver.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "online/RoomCard.h"
#include "online/RoomShortage.h"
#include "platform/Singleton.h"
#include "platform/json/JsonRecord.h"
#include "sdk/ConfigFile.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"

namespace TW {

namespace {
platform::Singleton<FriendsManager>& Holder() {
    static platform::Singleton<FriendsManager> holder("TW::FriendsManager");
    return holder;
}
}  // namespace

// The factory is handed to the holder, which runs it when there is no manager yet. Callers get a
// reference and share one object instead of owning it.
FriendsManager& FriendsManager::GetInstance() {
    return Holder().get([] { return std::make_shared<FriendsManager>(); });
}

void FriendsManager::AddListener(const TWListener& listener) {
    // The listener goes into the shared event hub under the Friends type, and this object keeps no
    // list of its own.
    TWObservable::Instance().RegisterListener(listener, TWObservableType::Friends);
}

engine::Task<std::shared_ptr<PlayerFriendsResponse>> FriendsManager::fetchFriends() {
    return Call("BremFetchFriends", "");
}

engine::Task<std::shared_ptr<PlayerFriendsResponse>> FriendsManager::sendFriendRequest(std::string pid) {
    return Call("BremAddFriend", std::move(pid));
}

engine::Task<std::shared_ptr<PlayerFriendsResponse>> FriendsManager::removeFriend(std::string pid) {
    return Call("BremRemoveFriend", std::move(pid));
}

engine::Task<std::shared_ptr<PlayerFriendsResponse>> FriendsManager::acceptFriendRequest(std::string pid) {
    return Call("BremAcceptFriend", std::move(pid));
}

engine::Task<std::shared_ptr<PlayerFriendsResponse>> FriendsManager::cancelFriendRequest(std::string pid) {
    return Call("BremCancelFriendRequest", std::move(pid));
}

// The shared path of the five friend calls, which differ just in method name and pid; fetchFriends
// passes an empty pid. Both strings are taken by value so that the coroutine owns them while it is
// suspended, whatever becomes of the caller's arguments.
engine::Task<std::shared_ptr<PlayerFriendsResponse>> FriendsManager::Call(std::string method, std::string pid) {
    std::shared_ptr<PlayerFriendsResponse> response;
    try {
        auto call = UserManager::SharedController()->callBremMethod(method, pid);
        // The await stays inside the try block, so an exception raised while waiting is handled
        // like one from starting the call: response is still null and is what the caller receives.
        response = co_await call;
    } catch (const std::exception& error) {
        // The views treat every failure alike: no reply.
        TWLogger::error("Friends", method + " failed: " + error.what());
    }
    co_return response;
}

void FriendsManager::Reset() { Holder().reset(); }

}  // namespace TW

// From here on the members belong to the global FriendsManager, the class of statics, and no
// longer to TW::FriendsManager above.
bool FriendsManager::IsPnAcceptedChallengePending() { return pnAcceptedChallenge.has_value(); }

namespace {

// Seconds of a challenge setting; an unreadable value is reported and the default taken.
double ChallengeSeconds(const std::string& key, double fallback) {
    try {
        // The fallback also serves as the default text, cut to a whole number: 5 becomes "5" and
        // is parsed back to 5, while 2.5 would become "2". std::stod throws on text that does not
        // start with a number, which leads to the catch below; "7s" still reads as 7.
        return std::stod(TW::ConfigFile::getInstance().Value("Friend_Challenge_Config", key,
                                                             std::to_string(static_cast<int>(fallback))));
    } catch (const std::exception& e) {
        clog::error(e, "Friend_Challenge_Config " + key);
        return fallback;
    }
}

}  // namespace

// Clears older challenges, resolves the room, then either accepts or reports the missing coins.
// The arguments are references and are read after the clearing, so they must not point into
// allChallenges or pnAcceptedChallenge; pass copies of such strings.
void FriendsManager::OnChallengeAccept(const std::string& pid, const std::string& roomCode, const std::string& modeId) {
    ResetAllIncomingChallenge();
    pnAcceptedChallenge.reset();
    isJoiningFbRoom = true;
    const auto room = Globals::GetRoomIDFromRoomCode(roomCode, modeId);
    auto table = GameModeConfig::getInstance();
    // The order of the tests matters: room is dereferenced only once it is known to hold a value,
    // and table only once it is known not to be null.
    if (!room || !table || !table->DoesRoomConfigExist(modeId, *room)) {
        // A code of no room we know has no fee to check: showing a shortage of nothing, or telling
        // the challenger we come, would both be wrong.
        clog::error("Challenge room not found : " + roomCode);
        // Takes back the flag raised above, since no room is going to be joined.
        isJoiningFbRoom = false;
        return;
    }
    if (RoomCard::CanSpendFromMyWallet(modeId, *room)) {
        clog::log("Accepted challenge");
        // Replaces any challenge accepted before. Unlike OnPnInteraction, this path knows the mode
        // and stores it too.
        acceptedChallenge = AcceptedChallenge{pid, roomCode, modeId};
        const double waitTime = ChallengeSeconds("challenge_wait_time", 5);
        const double waitUiTime = ChallengeSeconds("challenge_wait_ui_time", 2);
        // Without a hub no timer runs, but the challenge stays accepted and the confirm is still
        // queued.
        if (auto* hub = GlobalObserver::GetInstance()) hub->StartChallengeTimer(waitTime, waitUiTime);
        outgoingChallengeMessages.emplace_back(
            pid, ChallengeMsg{Globals::getPlayerPID(), roomCode, ChallengeMsg::MSG_TYPE::CONFIRM});
        return;
    }
    Globals::insufficientPopUpRoomID = *room;
    Globals::insufficientPopUpModeID = modeId;
    // The last part of the stat joins mode and room: mode "m1" with room "3" is reported as
    // "m1_3".
    Globals::sendStats(Counter::popup, 1, "insufficient_coins_popup", Globals::GetModeName(), modeId + "_" + *room,
                       "show", SceneName::room_screen);
    ShowCoinShortage(RoomCard::GetMissingCoinAmount(modeId, *room));
}

bool FriendsManager::IsFriendRequestNotifPending() { return friendRequestNotif.has_value(); }

void FriendsManager::ClearFriendRequestNotif() { friendRequestNotif.reset(); }

void FriendsManager::OnChallengeFailed(const std::string& senderPid, const std::string& roomCode) {
    engine::Log::Info("bz-client : Challenge failed : " + senderPid + " : " + roomCode);
    isJoiningFbRoom = false;
}

void FriendsManager::OnChallengeMessage(const ChallengeMsg& message) {
    engine::Log::Info("bz-client : Challenge message : " + message.senderPid + " : " + message.roomCode + " : " +
                      std::to_string(static_cast<int>(message.msgtype)));
}

void FriendsManager::OnFriendNotifPnInteraction(const std::string& type, const std::string& pid,
                                                const std::string& receiverPid, const std::string& friendName) {
    // There is one slot, so a second tapped push replaces the first until ClearFriendRequestNotif
    // empties it.
    friendRequestNotif = FriendRequestNotif{type, pid, receiverPid, friendName};
}

// Challenges are kept in order of arrival, and a repeated one is queued again, since nothing here
// compares them.
void FriendsManager::OnIncomingChallenge(const Challenge& challenge) { allChallenges.push_back(challenge); }

void FriendsManager::ResetAllIncomingChallenge() {
    allChallenges.clear();
    isChallengeGoingOn = false;
}

void FriendsManager::ResetChallenge() {
    CHALLENGE_PENDING_TYPE.clear();
    CHALLENGE_PID.clear();
}

// Picks the route by the friend's last known online flag: a queued peer message or a push.
// CHALLENGE_PID must have been set beforehand, and it is still set afterwards; ResetChallenge is
// what drops it.
void FriendsManager::SendChallenge(const std::string& roomCode) {
    if (CHALLENGE_PID.empty()) {
        clog::warn("No Challenge PID found!!!");
        return;
    }
    isJoiningFbRoom = true;
    // A pid that no status change has mentioned counts as offline and therefore gets the push.
    if (IsPlayerOnline(CHALLENGE_PID)) {
        Challenge challenge;
        challenge.senderPid = Globals::getPlayerPID();
        challenge.roomCode = roomCode;
        outgoingPeerChallenges.emplace_back(CHALLENGE_PID, std::move(challenge));
        clog::log("Challenge Send");
        return;
    }
    auto manager = TW::TWSDK::GetUserMgr();
    // Without a user manager no push is requested and the counter below stays as it was.
    if (!manager) return;
    try {
        // For player "p1" challenging "p7" to room "1234", sendToPidList is ["p7"] and message
        // holds pnType "challenge_pn", playerId "p1" and roomId "1234".
        platform::json::Json payload = {
            {"sendToPidList", platform::json::Json::array({CHALLENGE_PID})},
            {"message", {{"pnType", "challenge_pn"}, {"playerId", Globals::getPlayerPID()}, {"roomId", roomCode}}}};
        auto call = manager->callGameMethod("sendChallengePN", std::move(payload));
        (void)call;
        // Reached only when callGameMethod returned without throwing, so this counts requests made
        // and says nothing about delivery.
        ++challengePushRequests;
        clog::log("Challenge: PN Send");
    } catch (const std::exception& e) {
        clog::error(e, " Exception");
    }
}

void FriendsManager::OnPnInteraction(const std::string& pid, const std::string& roomCode) {
    const std::string& scene = engine::SceneManager::GetActiveSceneName();
    if (scene == "lobbyScene" || scene == "gameScene") {
        // Reached the game: the challenge is taken now.
        acceptedChallenge = AcceptedChallenge{pid, roomCode};
        isJoiningFbRoom = true;
        return;
    }
    // Before the lobby (start-up, login): kept for the lobby's pending-action queue.
    pnAcceptedChallenge = AcceptedChallenge{pid, roomCode};
}

void FriendsManager::UpdateFriendStatus(const std::map<std::string, bool>& changedStatus) {
    // Merges instead of replacing: with a and b online, a change of {b: false} turns b off and
    // leaves a online. Pids missing from the change keep their last flag.
    for (const auto& [pid, online] : changedStatus) friendsOnline[pid] = online;
}

void FriendsManager::AddFbPicture(const std::string& pid, std::shared_ptr<const engine::Sprite> picture) {
    // emplace does nothing when the pid already has an entry. That holds for a null picture as
    // well: once stored, it blocks later ones for that pid until the map is cleared.
    fbpictures.emplace(pid, std::move(picture));
}

bool FriendsManager::IsPlayerOnline(const std::string& pid) {
    // find is used so that asking about an unknown pid does not add an entry for it.
    auto it = friendsOnline.find(pid);
    return it != friendsOnline.end() && it->second;
}

std::optional<FriendInfo> FriendsManager::GetFriendData(const std::string& pid) {
    const auto found = friendsData.find(pid);
    if (found == friendsData.end()) return std::nullopt;
    // The caller gets a copy, which stays usable after RemoveFriend or ClearCachedData and does
    // not change the stored record when edited.
    return found->second;
}

// An unknown pid is ignored. The friend's online flag and picture live in their own maps and stay
// there.
void FriendsManager::RemoveFriend(const std::string& pid) { friendsData.erase(pid); }

// Empties the friend records alone; online flags, pictures and challenges are untouched.
void FriendsManager::ClearCachedData() { friendsData.clear(); }

std::int32_t FriendsManager::GetAllFriendCount() { return static_cast<std::int32_t>(friendsData.size()); }

// The statics live as long as the process, so each one has to be put back by hand. A static added
// to the class needs its line here too, or its value carries over from one test to the next.
void FriendsManager::ResetState() {
    CHALLENGE_PENDING_TYPE.clear();
    CHALLENGE_PID.clear();
    CHALLENGE_ROOM_CODE.clear();
    CHALLENGE_MODE_ID.clear();
    acceptedChallenge.reset();
    pnAcceptedChallenge.reset();
    friendRequestNotif.reset();
    isJoiningFbRoom = false;
    isChallengeGoingOn = false;
    challengePushRequests = 0;
    outgoingPeerChallenges.clear();
    outgoingChallengeMessages.clear();
    allChallenges.clear();
    friendsOnline.clear();
    fbpictures.clear();
    friendsData.clear();
}
