// TW::WormHoleMessage: the base of every message carried by the peer channel: the channel it
// belongs to (ch) and its full type name (ty), set by the concrete class at construction; the
// receiver decodes by ty through WormHoleConfig::whSerde(). The realtime layer's own messages are
// mg::common::StrkAttrWHMsg (a striker input for peers) and mg::common::TextChatTypeIndicationMsg
// (the room chat's typing indication).
// Thread safety: messages are values; Serialize and Deserialize may run on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/json/JsonRecord.h"
#include "realtime/Message.h"
#include "realtime/WormHoleConfig.h"

namespace TW {

class WormHoleMessage {
  public:
    WormHoleMessage() = default;
    virtual ~WormHoleMessage() = default;

    std::string ch;
    std::string ty;

    // The JSON text of the message (its concrete type's fields, "ty" its registered name).
    std::string Serialize() const;
    // Decodes by "ty"; throws TW::JSONSerDeError for text that is not a known message.
    static std::unique_ptr<WormHoleMessage> Deserialize(std::string_view messageData);

    // The player the message says it comes from, for messages that carry one; the receiver drops a
    // message whose claim differs from the member the datagram was verified to come from.
    virtual const std::string* ClaimedSender() const { return nullptr; }

  protected:
    explicit WormHoleMessage(std::string type) : ty(std::move(type)) {}
};
BRINZEL_JSON_RECORD(WormHoleMessage, ch, ty)

}  // namespace TW

namespace mg::common {

class StrkAttrWHMsg : public TW::WormHoleMessage {
  public:
    static constexpr const char* kType = "mg.common.StrkAttrWHMsg";
    StrkAttrWHMsg() : WormHoleMessage(kType) {}
    StrkAttrWHMsg(StrikeAttribute attribute, std::int32_t turnCounter)
        : WormHoleMessage(kType), attr(std::move(attribute)), turnCntr(turnCounter) {}
    StrikeAttribute attr;
    std::int32_t turnCntr = -1;
};
BRINZEL_JSON_RECORD_DERIVED(StrkAttrWHMsg, TW::WormHoleMessage, attr, turnCntr)

class TextChatTypeIndicationMsg : public TW::WormHoleMessage {
  public:
    static constexpr const char* kType = "mg.common.TextChatTypeIndicationMsg";
    TextChatTypeIndicationMsg() : WormHoleMessage(kType) {}
    std::string msgType;
    std::string senderPid;
    const std::string* ClaimedSender() const override { return &senderPid; }
};
BRINZEL_JSON_RECORD_DERIVED(TextChatTypeIndicationMsg, TW::WormHoleMessage, msgType, senderPid)

}  // namespace mg::common
