// Reads arbitrary bytes as the "gameStartPhysicsContext" of a room start: the result is a context
// or none, never an exception; a context read back from its own JSON is the same context.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/CarromGameStartContext.h"
#include "platform/json/JsonRecord.h"
#include "sdk/JsonConvert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mg::common::SGameStartMg start;
    start.roomId = "room-1";
    start.gameStartInfo.gameData[CarromGameStartContext::kGameDataKey] =
        std::string(reinterpret_cast<const char*>(data), size);
    const auto context = CarromGameStartContext::FromGameStart(start);
    if (!context) return 0;
    mg::common::SGameStartMg again;
    again.gameStartInfo.gameData[CarromGameStartContext::kGameDataKey] =
        TW::Utils::JsonConvert::SerializeObject(*context);
    const auto reread = CarromGameStartContext::FromGameStart(again);
    if (!reread) std::abort();
    if (TW::Utils::JsonConvert::SerializeObject(*reread) != TW::Utils::JsonConvert::SerializeObject(*context))
        std::abort();
    return 0;
}
