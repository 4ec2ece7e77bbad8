// The token expiry's two JSON forms. See TWSDKPlayer.h.
#include "sdk/TWSDKPlayer.h"

#include <charconv>

namespace TW {

std::optional<std::int64_t> ExpiryTime::millis() const {
    if (!text || text->empty()) return std::nullopt;
    std::int64_t value = 0;
    const char* begin = text->data();
    const char* end = begin + text->size();
    auto [last, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || last != end) return std::nullopt;
    return value;
}

}  // namespace TW

namespace platform::json {

bool Codec<TW::ExpiryTime>::read(const Json& j, TW::ExpiryTime& out, detail::ReadContext& ctx) {
    if (j.is_null()) {
        out.text.reset();
        return true;
    }
    if (j.is_string()) {
        out.text = j.get<std::string>();
        return true;
    }
    if (j.is_number()) {
        // A whole number, however written, becomes its integer text, so that millis() reads it.
        std::int64_t millis = 0;
        detail::ReadContext probe(ctx.options);
        out.text = Codec<std::int64_t>::read(j, millis, probe) ? std::to_string(millis) : j.dump();
        return true;
    }
    return ctx.wrongType("a text or a number", j);
}

}  // namespace platform::json
