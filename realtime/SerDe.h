// mg::sdk::SerDe: the game-server frame codec. Serialize writes a record's JSON text; Deserialize
// turns one text frame into the record its "type" names, from a closed registry that holds exactly
// the client and server records of mg::common (a name the wire sends can pick nothing else), with
// a per-connection cache of resolved names. Depends on realtime/Message.h.
//
// Thread safety: one SerDe belongs to one connection and is used on its receiving thread; Get and
// Serialize are stateless.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "realtime/Message.h"
#include "realtime/MgExceptions.h"

namespace mg::sdk {

class SerDe {
  public:
    using Factory = std::shared_ptr<mg::common::Message> (*)();

    // additionalNamespace: the game handler's messagesNamespace; consulted after "mg.common.".
    explicit SerDe(std::optional<std::string> additionalNamespace = std::nullopt);

    // The record's JSON text, written with the SDK's JSON settings.
    static std::string Serialize(const mg::common::Message& record);
    // The decoded record; MgUnExpectedError when the text is not a JSON object, has no text "type",
    // names no known record, or does not convert. Never a partial record.
    std::shared_ptr<mg::common::Message> Deserialize(std::string_view text);
    // The same for an already parsed value (the decoder's step after parsing).
    std::shared_ptr<mg::common::Message> DeserializeValue(const mg::common::Json& value);

    // A value that must be a JSON object, converted into a T; MgUnExpectedError otherwise.
    template <class T>
    static T Get(const mg::common::Json* value) {
        if (!value || !value->is_object()) throw MgUnExpectedError("Expected a JSON object");
        T record{};
        auto status = record.ReadJson(*value);
        if (!status) throw MgUnExpectedError(status.error());
        return record;
    }
    template <class T>
    static T Get(const mg::common::Json& value) {
        return Get<T>(&value);
    }

    // The full names of the registry ("mg.common.CJoinRoomMg", ...).
    static std::vector<std::string> KnownTypes();

  private:
    static const std::unordered_map<std::string, Factory>& Registry();

    std::optional<std::string> additionalNamespace_;
    std::unordered_map<std::string, Factory> cache_;
};

}  // namespace mg::sdk
