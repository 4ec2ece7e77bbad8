// Parses arbitrary bytes as a notification's key and value pairs: null or pairs without "&" or "="
// in them, never a crash or an exception.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sdk/TWLogger.h"
#include "sdk/TWSDK.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool configured = [] {
        TWLogger::Init(4);  // fatal only: the parser's lines would drown the run
        return true;
    }();
    (void)configured;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto pairs = TW::TWSDK::ParseURIString(text);
    if (text.empty() && pairs) std::abort();
    if (pairs) {
        for (const auto& [key, value] : *pairs)
            if (key.find_first_of("&=") != std::string::npos || value.find_first_of("&=") != std::string::npos)
                std::abort();
    }
    return 0;
}
