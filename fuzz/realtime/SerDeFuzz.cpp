// Decodes arbitrary text as a game-server frame: it either gives a whole record, whose JSON can be
// written again and decodes to the same type, or fails with the decoder's error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "realtime/SerDe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static mg::sdk::SerDe serde;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto record = serde.Deserialize(text);
        const std::string again = mg::sdk::SerDe::Serialize(*record);
        auto back = serde.Deserialize(again);
        if (back->type != record->type) __builtin_trap();
    } catch (const mg::sdk::MgUnExpectedError&) {
    }
    return 0;
}
