/*
 * Reads the context in two steps, parsing the text and then converting it to the record, and
 * returns a value only when both succeed; a missing key returns none silently, while either
 * failure is logged.
 */
#include "online/CarromGameStartContext.h"

#include "frame/clog.h"
#include "sdk/JsonConvert.h"

std::optional<CarromGameStartContext> CarromGameStartContext::FromGameStart(const mg::common::SGameStartMg& start) {
    const auto& data = start.gameStartInfo.gameData;
    auto it = data.find(kGameDataKey);
    if (it == data.end()) return std::nullopt;
    auto parsed = platform::json::parse(it->second, TW::Utils::JsonConvert::kReadOptions);
    // Text that is valid JSON but not an object, such as a list or a bare number, is also turned
    // away before the conversion.
    if (!parsed || !parsed->is_object()) {
        clog::error("gameStartPhysicsContext of room " + start.roomId +
                    " is not a JSON object; playing with the "
                    "default equipment");
        return std::nullopt;
    }
    auto context = platform::json::fromJson<CarromGameStartContext>(*parsed, TW::Utils::JsonConvert::kReadOptions);
    if (!context) {
        clog::error("gameStartPhysicsContext of room " + start.roomId + " does not read (" +
                    TW::Utils::JsonConvert::DescribeError(context) + "); playing with the default equipment");
        return std::nullopt;
    }
    return std::move(context).value();
}
