// The envelope steps, the bases cache and the per-class JSON hooks of the wire records.
#include "realtime/Message.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "engine/Time.h"

namespace mg::common {

namespace {

// Stamps the envelope of each new record and gives each record class its type description, JSON
// hooks and copy function. The constructor is handed the description of the class being made, then
// takes the time, a sequence number and the ancestor names from BasesOf. BasesOf follows the
// parent links set up by MG_RECORD_DEFINE and keeps each result in a map that is only touched
// under basesMutex. Received JSON passes through readKeepingSeq, so a frame may replace the
// envelope except for seq.
std::shared_mutex basesMutex;
std::unordered_map<std::string, std::vector<std::string>>& basesCache() {
    static std::unordered_map<std::string, std::vector<std::string>> cache;
    return cache;
}

}  // namespace

const TypeInfo& Message::Type() {
    static const TypeInfo info{"Message", nullptr};
    return info;
}

// The description is a parameter because Info(), called while this base constructor runs, would
// still resolve to Message. srcValue must not be null, since it is assigned to a string.
Message::Message(const TypeInfo& info, const char* srcValue, std::string gameIdValue) {
    sendTime = engine::Time::UtcNowMilliseconds();
    src = srcValue;
    gameId = std::move(gameIdValue);
    // fetch_add yields the value before the addition, so the first record gets 0 and two threads
    // cannot get the same number.
    seq = currentSeq.fetch_add(1);
    type = info.name;
    bases = BasesOf(info);
}

namespace {

// A received record keeps the local sequence number it was given when it was made.
template <class T>
platform::Status readKeepingSeq(const Json& json, T& record) {
    // seq is in the field list, so reading overwrites it. With a local 41 and a frame carrying 7
    // the record ends with 41, also when the read fails.
    const std::int64_t local = record.seq;
    auto status = platform::json::readInto(json, record);
    record.seq = local;
    return status;
}

}  // namespace

std::vector<std::string> Message::BasesOf(const TypeInfo& info) {
    {
        // The vector is copied out while the shared lock is held. The block ends before the unique
        // lock is requested, since asking for it with the shared one still held would deadlock.
        std::shared_lock lock(basesMutex);
        auto it = basesCache().find(info.name);
        if (it != basesCache().end()) return it->second;
    }
    std::vector<std::string> chain;
    // For CIssueInput this collects CIssueInput, BZClTurnMsg, BZClMsg, ClientRoomMessage and
    // ClientMessage, then stops at Message. For Message itself the result is empty.
    for (const TypeInfo* t = &info; t && chain.size() < 10; t = t->parent) {
        std::string_view name = t->name;
        if (name == "Message" || name == "Object") break;
        chain.emplace_back(name);
    }
    std::unique_lock lock(basesMutex);
    // If another thread stored the same name meanwhile, emplace leaves that entry in place and
    // returns it; both chains come from the same links, so they are equal.
    return basesCache().emplace(info.name, std::move(chain)).first->second;
}

Json Message::ToJson() const { return platform::json::toJson(*this); }
platform::Status Message::ReadJson(const Json& json) { return readKeepingSeq(json, *this); }
std::shared_ptr<Message> Message::Clone() const { return std::make_shared<Message>(*this); }

// The class name is turned into text here and ends up in type and bases, so renaming a class
// changes what is sent. Clone uses the copy constructor and therefore takes no new sequence
// number.
#define MG_RECORD_DEFINE(Self, Parent)                                                              \
    const TypeInfo& Self::Type() {                                                                 \
        static const TypeInfo info{#Self, &Parent::Type()};                                         \
        return info;                                                                               \
    }                                                                                              \
    Json Self::ToJson() const { return platform::json::toJson(*this); }                            \
    platform::Status Self::ReadJson(const Json& json) { return readKeepingSeq(json, *this); }          \
    std::shared_ptr<Message> Self::Clone() const { return std::make_shared<Self>(*this); }

// The second argument must be the direct C++ base: bases is built from these links, not from the
// inheritance itself.
MG_RECORD_DEFINE(ClientMessage, Message)
MG_RECORD_DEFINE(ClientRoomMessage, ClientMessage)
MG_RECORD_DEFINE(BZClMsg, ClientRoomMessage)
MG_RECORD_DEFINE(BZClTurnMsg, BZClMsg)
MG_RECORD_DEFINE(ServerMessage, Message)
MG_RECORD_DEFINE(ServerRoomMessage, ServerMessage)
MG_RECORD_DEFINE(BZSrMsg, ServerRoomMessage)
MG_RECORD_DEFINE(UDPMessage, Message)
MG_RECORD_DEFINE(CJoinRoomMg, ClientMessage)
MG_RECORD_DEFINE(CRejectRematch, ClientMessage)
MG_RECORD_DEFINE(CLeaveRoomMg, ClientRoomMessage)
MG_RECORD_DEFINE(CGetReconnectMg, ClientRoomMessage)
MG_RECORD_DEFINE(CIssueInput, BZClTurnMsg)
MG_RECORD_DEFINE(CCoinChecksum, BZClTurnMsg)
MG_RECORD_DEFINE(CEmoji, BZClMsg)
MG_RECORD_DEFINE(CTextChat, BZClMsg)
MG_RECORD_DEFINE(CVoiceChat, BZClMsg)
MG_RECORD_DEFINE(CPingMg, ClientMessage)
MG_RECORD_DEFINE(CBGFGEvent, ClientRoomMessage)
MG_RECORD_DEFINE(SAuthSuccess, ServerMessage)
MG_RECORD_DEFINE(SAuthFail, ServerMessage)
MG_RECORD_DEFINE(SBetAccept, ServerMessage)
MG_RECORD_DEFINE(SBetReject, ServerMessage)
MG_RECORD_DEFINE(SRematchRequestMg, ServerMessage)
MG_RECORD_DEFINE(SRejectRematch, ServerMessage)
MG_RECORD_DEFINE(SKickPlayerMg, ServerMessage)
MG_RECORD_DEFINE(SPongMg, ServerMessage)
MG_RECORD_DEFINE(SUnSupportedClient, ServerMessage)
MG_RECORD_DEFINE(SGenericMessageReq, ServerMessage)
MG_RECORD_DEFINE(SJoinRoomAckMg, ServerRoomMessage)
MG_RECORD_DEFINE(SRoomLeaveMg, ServerRoomMessage)
MG_RECORD_DEFINE(SGameStartMg, ServerRoomMessage)
MG_RECORD_DEFINE(SGameEndMg, ServerRoomMessage)
MG_RECORD_DEFINE(SReconnectMg, ServerRoomMessage)
MG_RECORD_DEFINE(SBrinzelReconnectMg, SReconnectMg)
MG_RECORD_DEFINE(SBGFGEvent, ServerRoomMessage)
MG_RECORD_DEFINE(SPlayerConnectionIssue, ServerRoomMessage)
MG_RECORD_DEFINE(SPlayerReconnected, ServerRoomMessage)
MG_RECORD_DEFINE(SGameStateMessage, BZSrMsg)
MG_RECORD_DEFINE(SIssueInput, BZSrMsg)
MG_RECORD_DEFINE(SCoinChecksumFailure, BZSrMsg)
MG_RECORD_DEFINE(STurnReject, BZSrMsg)
MG_RECORD_DEFINE(SEmoji, BZSrMsg)
MG_RECORD_DEFINE(SVoiceChat, BZSrMsg)
MG_RECORD_DEFINE(STextChat, BZSrMsg)

}  // namespace mg::common
