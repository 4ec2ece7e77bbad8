// Depth-checked JSON parsing for the record mapping (platform/json/JsonRecord.h).
#include "platform/json/JsonRecord.h"

namespace platform::json {

// Stops early once the limit is passed, so a hostile document costs no more than a scan.
bool nestedDeeperThan(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

Result<Json> parse(std::string_view text, const ReadOptions& options) {
    if (nestedDeeperThan(text, options.maxDepth))
        return Result<Json>::failure(JsonError::TooDeep,
                                     "malformed JSON: nested deeper than " + std::to_string(options.maxDepth));
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        // nlohmann ends its text with "; last read: '...'", a piece of the input that may hold a
        // credential; these texts reach logs and crash reports, so only the position and kind stay.
        std::string what = e.what();
        auto start = what.find("parse error");
        what = start == std::string::npos ? std::string("parse error") : what.substr(start);
        if (auto quote = what.find("; last read"); quote != std::string::npos) what.resize(quote);
        return Result<Json>::failure(JsonError::Malformed, "malformed JSON: " + what);
    }
}

}  // namespace platform::json
