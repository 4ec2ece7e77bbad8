// The game-server frame codec. See SerDe.h.
#include "realtime/SerDe.h"

#include "sdk/JsonConvert.h"

namespace mg::sdk {

using namespace mg::common;

namespace {

// Turns records into JSON text and text frames back into records. The "type" of a frame is looked
// up in the connection's cache, then in the registry; the factory found there makes an empty
// record, which reads its own fields. Decoding failures surface as MgUnExpectedError.
template <class T>
std::shared_ptr<Message> make() {
    return std::make_shared<T>();
}

// The fold expression runs one emplace for each listed type, keyed by its full name.
template <class... T>
std::unordered_map<std::string, SerDe::Factory> registryOf() {
    std::unordered_map<std::string, SerDe::Factory> map;
    ((map.emplace(T::Type().fullName(), &make<T>)), ...);
    return map;
}

}  // namespace

SerDe::SerDe(std::optional<std::string> additionalNamespace) : additionalNamespace_(std::move(additionalNamespace)) {}

// Built once, on the first call. A new record type has to be added to this list, or its frames are
// refused as unknown.
const std::unordered_map<std::string, SerDe::Factory>& SerDe::Registry() {
    static const auto registry =
        registryOf<CJoinRoomMg, CRejectRematch, CLeaveRoomMg, CGetReconnectMg, CIssueInput, CCoinChecksum, CEmoji,
                   CTextChat, CVoiceChat, CPingMg, CBGFGEvent, SAuthSuccess, SAuthFail, SBetAccept, SBetReject,
                   SRematchRequestMg, SRejectRematch, SKickPlayerMg, SPongMg, SUnSupportedClient, SGenericMessageReq,
                   SJoinRoomAckMg, SRoomLeaveMg, SGameStartMg, SGameEndMg, SReconnectMg, SBrinzelReconnectMg,
                   SBGFGEvent, SPlayerConnectionIssue, SPlayerReconnected, SGameStateMessage, SIssueInput,
                   SCoinChecksumFailure, STurnReject, SEmoji, SVoiceChat, STextChat>();
    return registry;
}

std::vector<std::string> SerDe::KnownTypes() {
    std::vector<std::string> names;
    for (const auto& [name, factory] : Registry()) names.push_back(name);
    return names;
}

std::string SerDe::Serialize(const Message& record) {
    // Writes compact text on one line. Invalid UTF-8 is replaced by the replacement character,
    // where the library's default would throw.
    return record.ToJson().dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::shared_ptr<Message> SerDe::Deserialize(std::string_view text) {
    auto parsed = platform::json::parse(text);
    if (!parsed) throw MgUnExpectedError(TW::Utils::JsonConvert::DescribeError(parsed.error()));
    return DeserializeValue(*parsed);
}

std::shared_ptr<Message> SerDe::DeserializeValue(const Json& value) {
    if (!value.is_object()) throw MgUnExpectedError("Expected a JSON object, got " + std::string(value.type_name()));
    auto typeKey = value.find("type");
    if (typeKey == value.end() || !typeKey->is_string()) throw MgUnExpectedError("No text \"type\" in the message");
    const std::string& name = typeKey->get_ref<const std::string&>();

    Factory factory = nullptr;
    if (auto cached = cache_.find(name); cached != cache_.end()) {
        factory = cached->second;
    } else {
        const auto& registry = Registry();
        // The wire sends short names: "SPongMg" is looked up as "mg.common.SPongMg", and under the
        // additional namespace only if that fails.
        auto found = registry.find("mg.common." + name);
        if (found == registry.end() && additionalNamespace_ && !additionalNamespace_->empty())
            found = registry.find(*additionalNamespace_ + "." + name);
        if (found == registry.end()) throw MgUnExpectedError(" No type available for " + name);
        factory = found->second;
        // Only resolved names are stored, so unknown names from the wire cannot make the cache
        // grow.
        cache_.emplace(name, factory);
    }
    auto record = factory();
    // If reading fails, the half-filled record is released by the throw and never reaches the
    // caller.
    auto status = record->ReadJson(value);
    if (!status) throw MgUnExpectedError(status.error());
    return record;
}

}  // namespace mg::sdk
