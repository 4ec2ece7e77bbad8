// Generic JSON reading with the SDK's settings. See JsonConvert.h.
#include "sdk/JsonConvert.h"

namespace TW::Utils {

platform::json::Json JsonConvert::DeserializeObject(std::string_view text) {
    auto parsed = platform::json::parse(text, kReadOptions);
    if (!parsed) throw TWException("Unable to read JSON: " + DescribeError(parsed));
    return std::move(parsed).value();
}

std::string JsonConvert::DescribeError(platform::ErrorKind kind, const std::string& error) {
    // Field errors of the record helper name a path, a type and at most a number, never a text;
    // parse errors quote the input after "last read:". Keep the position, drop the rest.
    if (kind.is(platform::json::JsonError::TooDeep)) return "malformed JSON: nested too deep";
    if (!kind.is(platform::json::JsonError::Malformed)) return error;
    const std::string marker = "parse error at ";
    auto at = error.find(marker);
    if (at == std::string::npos) return "malformed JSON";
    auto end = error.find(':', at);
    return "malformed JSON: " + error.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace TW::Utils
