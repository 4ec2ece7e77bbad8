// A server configuration document whose own fields nobody reads yet: its version, and the whole
// document kept as sent, so that writing the record (a packaged default handed to the configuration
// cache, a cached copy) loses nothing. A record declares itself one with
//     struct LeaderboardConfig : TW::ServerConfigDocument {};
//     BRINZEL_SERVER_CONFIG_DOCUMENT(LeaderboardConfig)   // at global scope
// Depends on the platform JSON record helper and sdk/ServerConfig.h.
#pragma once

#include "platform/json/JsonRecord.h"
#include "sdk/ServerConfig.h"

namespace TW {

struct ServerConfigDocument : ServerConfig {
    // The document as sent (an object), version included; null for a new record.
    platform::json::Json body;
};

}  // namespace TW

namespace platform::json {

// Reading takes the version from the document and keeps the document; writing gives the kept
// document with the record's current version.
template <class T>
struct ServerConfigDocumentCodec {
    static bool read(const Json& j, T& out, detail::ReadContext& ctx) {
        if (j.is_null()) {
            out = T{};
            return true;
        }
        if (!j.is_object()) return ctx.wrongType("an object", j);
        TW::ServerConfig version;
        if (!Codec<TW::ServerConfig>::read(j, version, ctx)) return false;
        out.version = version.version;
        out.body = j;
        return true;
    }
    static Json write(const T& v) {
        Json document = v.body.is_object() ? v.body : Json::object();
        document["version"] = v.version;
        return document;
    }
};

}  // namespace platform::json

#define BRINZEL_SERVER_CONFIG_DOCUMENT(Type) \
    template <>                              \
    struct platform::json::Codec<Type> : platform::json::ServerConfigDocumentCodec<Type> {};
