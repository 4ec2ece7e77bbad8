// The health of a game-server connection as the game hears of it.
#pragma once

namespace mg::sdk {

enum class HeartBeatStatus { CONNECTED = 0, NOT_CONNECTED = 1, ERROR_ONSEND = 2 };

}  // namespace mg::sdk
