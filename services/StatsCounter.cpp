// The counter row's text. See StatsCounter.h.
#include "services/StatsCounter.h"

#include <charconv>

#include "services/GlobalVariables.h"

namespace TW {

namespace {
// Builds a row's text by appending straight into the caller's string; the form that returns a
// string wraps the appending one, so both give the same text.
template <class Int>
void AppendNumber(std::string& out, Int value) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars has room
    // for either number of a row and its error result can go unread.
    char buffer[24];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}
}  // namespace

std::string StatsCounter::serialize() const {
    std::string text;
    serializeTo(text);
    return text;
}

void StatsCounter::serializeTo(std::string& out) const {
    constexpr char sep = GlobalVariables::STATS_FIELD_SEPARATOR;
    out += counter;
    out += sep;
    AppendNumber(out, count);
    for (const std::string* field : {&kingdom, &phylum, &classs, &family, &genus}) {
        out += sep;
        out += *field;
    }
    out += sep;
    AppendNumber(out, timestamp);
    for (const std::string* field : {&country, &city, &isp, &clientversion, &sessionid}) {
        out += sep;
        out += *field;
    }
}

}  // namespace TW
