// The friends events the SDK raises besides the friend lists: the peer messages between friends
// (an incoming challenge, the challenge's confirm and room answers, a friend request) and the
// online-status changes of a monitor pass. On the wire each peer message is one JSON object with
// its type name; enumerations go as integers. Depends on platform/json.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/json/JsonRecord.h"

struct Challenge {
    std::string senderPid;
    std::string roomCode;
    std::string message;
    bool operator==(const Challenge&) const = default;
};
BRINZEL_JSON_RECORD(Challenge, senderPid, roomCode, message)

struct ChallengeMsg {
    enum class MSG_TYPE : std::int32_t { CONFIRM = 0, ROOM_AVAILABLE = 1, ROOM_FILLED = 2 };
    std::string senderPid;
    std::string roomCode;
    MSG_TYPE msgtype = MSG_TYPE::CONFIRM;
    bool operator==(const ChallengeMsg&) const = default;
};
BRINZEL_JSON_RECORD(ChallengeMsg, senderPid, roomCode, msgtype)

struct FriendRequestMsg {
    enum class MSG_TYPE : std::int32_t { SEND = 0, ACCEPT = 1, REJECT = 2 };
    std::string senderPid;
    MSG_TYPE msgtype = MSG_TYPE::SEND;
    bool operator==(const FriendRequestMsg&) const = default;
};
BRINZEL_JSON_RECORD(FriendRequestMsg, senderPid, msgtype)

namespace TW {

// The friends whose online flag changed in one monitor pass (true = now online).
struct OnlineStatusChangeMessage {
    std::map<std::string, bool> changedStatus;
    bool operator==(const OnlineStatusChangeMessage&) const = default;
};
BRINZEL_JSON_RECORD(OnlineStatusChangeMessage, changedStatus)

}  // namespace TW
