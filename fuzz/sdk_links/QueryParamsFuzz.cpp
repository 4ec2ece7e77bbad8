// Splits arbitrary bytes as a link query: every key and value is a piece of the input, and a key
// never holds "&" or "=" (a value may hold "=").
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sdk/URIHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [key, value] : TW::URIHandler::ParseQueryParams(text)) {
        if (key.find_first_of("&=") != std::string::npos) std::abort();
        if (value.find('&') != std::string::npos) std::abort();
        if (text.find(key) == std::string_view::npos || text.find(value) == std::string_view::npos) std::abort();
    }
    return 0;
}
