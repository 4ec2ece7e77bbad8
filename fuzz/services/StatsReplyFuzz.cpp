// Reads arbitrary bytes as the statistics server's reply: any body gives an answer (a success only
// for a JSON object whose "success" is true), never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/StatsHttp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    bool success = TW::StatsReplySucceeded(body);
    // A success needs at least {"success":true}.
    if (success && size < 16) __builtin_trap();
    return 0;
}
