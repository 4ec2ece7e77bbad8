// The conversions of the login methods' JSON values into the level-mode and Lucky Shot records.
#include <stdexcept>
#include <string>

#include "frame/Globals.h"
#include "frame/PlayerExtentionData.h"
#include "levels/LuckyShotData.h"
#include "levels/PlayerCacheData.h"
#include "sdk/JsonConvert.h"

namespace {

// A JSON null comes back as a null pointer, while a value that cannot be read as T throws, with
// the name passed in and the converter's description in the message. Callers can therefore tell
// absent data from malformed data.
template <class T>
std::shared_ptr<T> Convert(const platform::json::Json& value, const char* what) {
    if (value.is_null()) return nullptr;
    auto converted = platform::json::fromJson<T>(value, TW::Utils::JsonConvert::kReadOptions);
    if (!converted)
        throw std::runtime_error(std::string("Unable to read ") + what + ": " +
                                 TW::Utils::JsonConvert::DescribeError(converted));
    // Reached only once the conversion has succeeded; the value is moved out of the result into
    // the shared object.
    return std::make_shared<T>(std::move(converted).value());
}

}  // namespace

// Converts again on each call, so two calls yield two separate records and a change to one does
// not show in the other.
std::shared_ptr<PlayerCacheData> Globals::getPlayerCacheData(const PlayerExtentionData& extension) {
    return Convert<PlayerCacheData>(extension.data, "PlayerCacheData");
}

std::shared_ptr<LuckyShotBoardConfig> Globals::getLuckyShotBoardConfig(const LuckyShotData& data) {
    return Convert<LuckyShotBoardConfig>(data.boardConfig, "LuckyShotBoardConfig");
}

std::shared_ptr<LuckyShotFreeShotConfig> Globals::getLuckyShotFreeShotConfig(const LuckyShotData& data) {
    return Convert<LuckyShotFreeShotConfig>(data.freeShotConfig, "LuckyShotFreeShotConfig");
}

std::shared_ptr<LuckyShotPaidShotConfig> Globals::getLuckyShotPaidShotConfig(const LuckyShotData& data) {
    return Convert<LuckyShotPaidShotConfig>(data.paidShotConfig, "LuckyShotPaidShotConfig");
}
