// Peer messages and their one serialiser. See WormHoleMessage.h.
#include "realtime/WormHoleMessage.h"

namespace TW {

const JSONSerDe<WormHoleMessage>& WormHoleConfig::whSerde() {
    // Registered here rather than by static initialisers, which a static library may leave out.
    static const JSONSerDe<WormHoleMessage> serde = [] {
        JSONSerDe<WormHoleMessage>::Register<mg::common::StrkAttrWHMsg>(mg::common::StrkAttrWHMsg::kType);
        JSONSerDe<WormHoleMessage>::Register<mg::common::TextChatTypeIndicationMsg>(
            mg::common::TextChatTypeIndicationMsg::kType);
        return JSONSerDe<WormHoleMessage>("ty");
    }();
    return serde;
}

std::string WormHoleMessage::Serialize() const { return WormHoleConfig::whSerde().Serialize(*this); }

std::unique_ptr<WormHoleMessage> WormHoleMessage::Deserialize(std::string_view messageData) {
    return WormHoleConfig::whSerde().DeSerialize(messageData);
}

}  // namespace TW
