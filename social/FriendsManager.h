// The SDK friends manager: made on first use, hands the SDK's Friends events (friend lists,
// challenges, online-status changes, friend requests) to its listeners through the SDK event hub,
// and carries the backend friend calls the views make (fetch, send a request, remove) over the
// user manager's friend operations. The friends feature adds its peer-channel traffic and the
// online-status monitor on top.
// Below it, the game-side `FriendsManager`: a class of statics holding the challenge the player
// accepted, the one accepted from a tapped push, the incoming challenges, friends' online flags and
// pictures, and the entry points the event hub routes friend events and pushes to. This first form
// keeps the state and records what arrives, and the game-side friend map (pid -> friend record)
// the friends page fills and the profile card reads; the friend-challenge protocol and its views
// come with the friends feature.
// Depends on sdk/TWObservable.h, sdk/TWSDKServices.h, sdk/PlayerFriendsResponse.h, engine/Task.h,
// social/FriendMessages.h and engine/Sprite.h.
//
// Thread safety: TW::FriendsManager's GetInstance and AddListener from any thread; listeners may be
// called on the peer channel's thread. The game-side statics: main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/Sprite.h"
#include "engine/Task.h"
#include "sdk/PlayerFriendsResponse.h"
#include "sdk/TWObservable.h"
#include "sdk/TWSDKServices.h"
#include "social/FriendMessages.h"

namespace TW {

class FriendsManager final : public FriendsService {
  public:
    // Made on the first call.
    static FriendsManager& GetInstance();

    // Registers the listener for Friends events (TWObservableType::Friends).
    void AddListener(const TWListener& listener) override;

    // The backend friend calls: the player's friend lists and open requests after the call, or
    // null when nobody is logged in or no reply came (the failure is logged, never thrown).
    // Main thread.
    engine::Task<std::shared_ptr<PlayerFriendsResponse>> fetchFriends();
    engine::Task<std::shared_ptr<PlayerFriendsResponse>> sendFriendRequest(std::string pid);
    engine::Task<std::shared_ptr<PlayerFriendsResponse>> removeFriend(std::string pid);
    // Answers the friend request pid sent this player.
    engine::Task<std::shared_ptr<PlayerFriendsResponse>> acceptFriendRequest(std::string pid);
    engine::Task<std::shared_ptr<PlayerFriendsResponse>> cancelFriendRequest(std::string pid);

    static void Reset();

  private:
    static engine::Task<std::shared_ptr<PlayerFriendsResponse>> Call(std::string method, std::string pid);
};

}  // namespace TW

// A challenge this player accepted: the challenger and the room code.
struct AcceptedChallenge {
    std::string pid;
    std::string roomCode;
    // The mode the room code names; empty where the accepting path did not derive it.
    std::string modeId;
    bool operator==(const AcceptedChallenge&) const = default;
};

// The game's record of one friend.
struct FriendInfo {
    std::string pid;
    std::string name;
    // A friend from the social network (not one added in the game).
    bool isFbFriend = false;
    bool isOnline = false;
    bool operator==(const FriendInfo&) const = default;
};

// A friend-request push tapped before the lobby was ready.
struct FriendRequestNotif {
    std::string type;
    std::string pid;
    std::string receiverPid;
    std::string friendName;
    bool operator==(const FriendRequestNotif&) const = default;
};

class FriendsManager {
  public:
    static inline std::optional<AcceptedChallenge> acceptedChallenge;
    static inline std::optional<AcceptedChallenge> pnAcceptedChallenge;
    static inline std::optional<FriendRequestNotif> friendRequestNotif;
    static inline bool isJoiningFbRoom = false;
    static inline bool isChallengeGoingOn = false;
    static inline std::deque<Challenge> allChallenges;
    // pid -> online, as the last status changes said.
    static inline std::map<std::string, bool> friendsOnline;
    static inline std::map<std::string, std::shared_ptr<const engine::Sprite>> fbpictures;
    // The game-side friend map, pid -> record, as the friends page last loaded it.
    static inline std::map<std::string, FriendInfo> friendsData;
    // The outgoing challenge the friends tab prepared (an empty type: none); room selection fills
    // the code and the mode.
    static inline std::string CHALLENGE_PENDING_TYPE;
    static inline std::string CHALLENGE_PID;
    static inline std::string CHALLENGE_ROOM_CODE;
    static inline std::string CHALLENGE_MODE_ID;

    // True when the pid is a friend the last status changes marked online.
    static bool IsPlayerOnline(const std::string& pid);

    // True while a challenge accepted from a tapped push waits for the lobby.
    static bool IsPnAcceptedChallengePending();
    // Accepts a challenge for the room code in the mode. When the wallet covers the room's entry fee
    // the challenge becomes the accepted one, the hub's challenge timer starts (settings
    // "Friend_Challenge_Config": "challenge_wait_time", "challenge_wait_ui_time") and the confirm goes
    // to the challenger; otherwise the insufficient-coins popup shows the coins missing and nothing
    // is sent. A code of no known room accepts nothing. Earlier incoming challenges and the
    // push-accepted one are dropped in every case.
    static void OnChallengeAccept(const std::string& pid, const std::string& roomCode, const std::string& modeId);
    static bool IsFriendRequestNotifPending();
    static void ClearFriendRequestNotif();
    // The challenger did not answer in time: the accepted challenge is over.
    static void OnChallengeFailed(const std::string& senderPid, const std::string& roomCode);
    static void OnChallengeMessage(const ChallengeMsg& message);
    static void OnFriendNotifPnInteraction(const std::string& type, const std::string& pid,
                                           const std::string& receiverPid, const std::string& friendName);
    // Queues the challenge.
    static void OnIncomingChallenge(const Challenge& challenge);
    // Empties the queue of incoming challenges and clears the challenge-in-progress flag (a match
    // starts, so no earlier challenge is still answered).
    static void ResetAllIncomingChallenge();
    // Drops the pending outgoing challenge's type and pid; its room code and mode stay.
    static void ResetChallenge();
    // Sends the pending challenge for the room code: an offline friend gets a push through the game
    // method "sendChallengePN" (not awaited); an online friend a peer message on the friends
    // channel. Without a pending pid only the warning "No Challenge PID found!!!".
    static void SendChallenge(const std::string& roomCode);
    // The pushes "sendChallengePN" was asked for (tests and the friends feature look at it).
    static inline std::int32_t challengePushRequests = 0;
    // The challenges handed to the friends channel; its peer message comes with the friends feature.
    static inline std::deque<std::pair<std::string, Challenge>> outgoingPeerChallenges;
    // The challenge answers (to pid) handed to the friends channel, as the challenges above.
    static inline std::deque<std::pair<std::string, ChallengeMsg>> outgoingChallengeMessages;
    // A tapped challenge push: in the lobby or game scene it becomes the accepted challenge; before
    // the lobby it is kept as the push-accepted challenge until the lobby's queue takes it.
    static void OnPnInteraction(const std::string& pid, const std::string& roomCode);
    static void UpdateFriendStatus(const std::map<std::string, bool>& changedStatus);
    // Keeps the first picture stored for a pid.
    static void AddFbPicture(const std::string& pid, std::shared_ptr<const engine::Sprite> picture);

    // The cached friend of that pid, or none.
    static std::optional<FriendInfo> GetFriendData(const std::string& pid);
    static void RemoveFriend(const std::string& pid);
    static void ClearCachedData();
    static std::int32_t GetAllFriendCount();

    // A fresh process's values (tests).
    static void ResetState();
};
