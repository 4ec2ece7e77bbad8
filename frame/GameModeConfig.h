// `GameModeConfig`: the table of game modes and their rooms, built from the login reply's
// "gameModes" at every login. One table is live at a time; a table that cannot be built (a repeated
// or missing id) leaves the earlier one live. Depends on frame/CarromPlayerLoadResponse.h.
//
// Thread safety: main thread only. Lookups return copies, so a table replaced by the next login
// never leaves a caller holding into the old one.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/CarromPlayerLoadResponse.h"

class GameModeConfig {
  public:
    using RoomMap = std::map<std::string, RoomConfig>;

    // The reply's modes in reply order (the lobby's room lists walk them in this order).
    std::vector<ModeConfig> gameModes;
    // Mode id -> room id -> room.
    std::map<std::string, RoomMap> roomConfigMap;

    // Builds a table from the reply's modes and makes it the live one. Throws std::invalid_argument
    // when the array, a mode's id, its rooms or a room's id is absent, or an id repeats; the earlier
    // table then stays live.
    static std::shared_ptr<GameModeConfig> init(const std::optional<std::vector<ModeConfig>>& modes);
    // The live table; null before the first login.
    static std::shared_ptr<GameModeConfig> getInstance();

    std::optional<RoomConfig> GetRoomConfig(const std::string& modeId, const std::string& roomTypeId) const;
    std::optional<RoomMap> GetModeConfig(const std::string& modeId) const;
    bool DoesRoomConfigExist(const std::string& modeId, const std::string& roomTypeId) const;
    // The number of rooms of a mode; 0 for an unknown mode.
    std::size_t RoomCount(const std::string& modeId) const;

    // No live table, as in a fresh process (tests).
    static void Reset();

    explicit GameModeConfig(const std::vector<ModeConfig>& modes);

  private:
    static inline std::shared_ptr<GameModeConfig> instance;
};
