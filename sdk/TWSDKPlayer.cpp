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
        // The integer reading keeps its range and exactness checks: a fractional or huge number is
        // not an expiry.
        std::int64_t millis = 0;
        if (!Codec<std::int64_t>::read(j, millis, ctx)) return false;
        out.text = std::to_string(millis);
        return true;
    }
    return ctx.wrongType("a text or a number", j);
}

}  // namespace platform::json
