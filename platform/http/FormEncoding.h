// The application/x-www-form-urlencoded form of fields, both ways. Encoding keeps letters, digits
// and "-._~" and writes every other byte as "%XX" (upper-case hex); decoding takes "+" for a space
// and "%XX" for its byte, and keeps a "%" that two hex digits do not follow as it is.
// Depends on the standard library only.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace platform {

// The text with every byte but letters, digits and "-._~" percent-encoded.
std::string PercentEncode(std::string_view text);
// "field=value" with the value percent-encoded; the field is written as it is.
std::string FormEncode(std::string_view field, std::string_view value);
// The text with "+" as a space and each "%XX" as its byte.
std::string FormDecode(std::string_view text);
// The decoded fields of "a=1&b=2": a pair without "=" has the empty value, empty pairs are
// skipped, and of a field given twice the last value holds.
std::map<std::string, std::string> FormFields(std::string_view body);

}  // namespace platform
