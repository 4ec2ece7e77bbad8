/*
 * Checks the login reply's modes, indexes their rooms by mode id and room id, and holds the
 * resulting table for the rest of the game. The constructor does the checking and throws at the
 * first bad entry; init publishes a table once it is complete, and the lookups search the mode
 * first and the room second.
 */
#include "frame/GameModeConfig.h"

#include <stdexcept>

GameModeConfig::GameModeConfig(const std::vector<ModeConfig>& modes) : gameModes(modes) {
    for (const ModeConfig& mode : modes) {
        if (!mode.modeId) throw std::invalid_argument("A game mode without modeId");
        if (!mode.rooms) throw std::invalid_argument("Game mode " + *mode.modeId + " has no rooms");
        // The mode gets an empty room map first, which the inner loop fills through this iterator.
        // A repeated mode id shows up as added being false.
        auto [rooms, added] = roomConfigMap.try_emplace(*mode.modeId);
        if (!added) throw std::invalid_argument("An item with the same key has already been added. Key: " + *mode.modeId);
        for (const RoomConfig& room : *mode.rooms) {
            if (!room.roomid) throw std::invalid_argument("A room of mode " + *mode.modeId + " without roomid");
            // Room ids need to be unique within their mode; two modes may each have a room "1".
            if (!rooms->second.try_emplace(*room.roomid, room).second) {
                throw std::invalid_argument("An item with the same key has already been added. Key: " + *room.roomid);
            }
        }
    }
}

std::shared_ptr<GameModeConfig> GameModeConfig::init(const std::optional<std::vector<ModeConfig>>& modes) {
    if (!modes) throw std::invalid_argument("The reply has no gameModes");
    auto table = std::make_shared<GameModeConfig>(*modes);
    // Code that still holds the earlier table keeps it alive through its own shared_ptr.
    instance = table;
    return table;
}

std::shared_ptr<GameModeConfig> GameModeConfig::getInstance() { return instance; }

std::optional<RoomConfig> GameModeConfig::GetRoomConfig(const std::string& modeId,
                                                        const std::string& roomTypeId) const {
    auto mode = roomConfigMap.find(modeId);
    if (mode == roomConfigMap.end()) return std::nullopt;
    auto room = mode->second.find(roomTypeId);
    if (room == mode->second.end()) return std::nullopt;
    return room->second;
}

// An unknown mode gives nullopt, while a known mode with an empty room list gives an empty map.
// RoomCount returns 0 for both.
std::optional<GameModeConfig::RoomMap> GameModeConfig::GetModeConfig(const std::string& modeId) const {
    auto mode = roomConfigMap.find(modeId);
    if (mode == roomConfigMap.end()) return std::nullopt;
    return mode->second;
}

bool GameModeConfig::DoesRoomConfigExist(const std::string& modeId, const std::string& roomTypeId) const {
    auto mode = roomConfigMap.find(modeId);
    return mode != roomConfigMap.end() && mode->second.contains(roomTypeId);
}

std::size_t GameModeConfig::RoomCount(const std::string& modeId) const {
    auto mode = roomConfigMap.find(modeId);
    return mode == roomConfigMap.end() ? 0 : mode->second.size();
}

void GameModeConfig::Reset() { instance.reset(); }
